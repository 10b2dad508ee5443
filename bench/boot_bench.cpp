// Time from process start to the start scene: `vornstage run` as a child, stopped when the start
// scene's logic reports unityLoadComplete, on loopback. Online: version query, package update and a
// download of every bundle into a fresh folder (including the boot's fixed 0.5 s pause before the
// downloader is made). Offline: no network, the built-in copy.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>
#include <nlohmann/json.hpp>

namespace fs = std::filesystem;

namespace {

// Owns a fresh temporary folder for one benchmark and deletes it with its contents at the end.
struct Folder {
    fs::path path;
    Folder() {
        std::string pattern = (fs::temp_directory_path() / "vorn-boot-bench-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so it needs the string's own writable
        // buffer, and pattern then holds the real path.
        if (!mkdtemp(pattern.data())) std::abort();
        path = pattern;
    }
    ~Folder() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

class LoopbackServer {
public:
    LoopbackServer() {
        server_.set_mount_point("/1.2.0/Android", std::string(VORN_SAMPLE_DIR) + "/server");
        // Binding comes before Base() and before the thread starts: the system picks a free port
        // here, and the base address is built from it.
        port_ = server_.bind_to_any_port("127.0.0.1");
        std::string base = Base();
        // The handler holds its own copy of the base address, which sends the child back to this
        // same server for its resources.
        server_.Get("/api/cv/version/unity/version", [base](const httplib::Request&, httplib::Response& res) {
            nlohmann::json a;
            a["data"]["unity_version"] = {{"index_file", "Manifest_DefaultPackage_1.0.0"}, {"resource_base_url", base}};
            a["data"]["scene_version"] = nlohmann::json::array();
            a["error"] = "";
            res.set_content(a.dump(), "application/json");
        });
        // listen_after_bind blocks until the server is stopped, so it gets its own thread; the
        // destructor therefore calls stop before join.
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~LoopbackServer() {
        server_.stop();
        thread_.join();
    }
    std::string Base() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

// Starts the child and reads its stdout until the notification; returns the seconds it took.
double BootOnce(const fs::path& config, const fs::path& script, const fs::path& out) {
    int fds[2];
    if (pipe(fds) != 0) std::abort();
    // Taken before fork, so creating the process and loading the program count as part of the
    // boot.
    auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 2);
        // Only the parent reads from the pipe; the child keeps just the writing side, now also its
        // stdout.
        close(fds[0]);
        std::string program = VORNSTAGE_PATH;
        // A rate of 0 runs frames back to back, so the measured time holds no waiting for the next
        // frame.
        std::vector<std::string> args = {program, "run", "--config", config.string(), "--host-script", script.string(),
                                         "--fps", "0", "--out", out.string()};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        // Reached only if execv failed. _exit leaves the parent's copied stdio buffers and exit
        // handlers alone; the parent then reads end of file and returns -1.
        _exit(127);
    }
    // While the parent held its own writing end open, read would never report end of file and the
    // loop below would hang.
    close(fds[1]);
    std::string seen;
    char buffer[4096];
    double seconds = -1;
    for (;;) {
        ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n <= 0) break;
        seen.append(buffer, static_cast<size_t>(n));
        // The search runs over everything read so far, since one read may end in the middle of the
        // name. The test for a negative value keeps the first time found; reading then goes on
        // until the child closes its output, so it can't block on a full pipe, and its shutdown
        // isn't timed.
        if (seconds < 0 && seen.find("\"unityLoadComplete\"") != std::string::npos)
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return seconds;
}

void Boot(benchmark::State& state, bool online) {
    Folder folder;
    LoopbackServer server;
    fs::path streaming = folder.path / "streaming";
    fs::create_directories(streaming);
    // Online the streaming folder stays empty, so there is no built-in copy to boot from; offline
    // the sample's contents are copied into it.
    if (!online) fs::copy(std::string(VORN_SAMPLE_DIR) + "/streaming", streaming, fs::copy_options::recursive);
    nlohmann::json config;
    config["appInfo"] = {"bench", "1.0.0", "bench", "1.2.0", server.Base()};
    config["reachability"] = online ? 2 : 0;
    config["paths"] = {{"streaming", streaming.string()}, {"data", folder.path.string()}};
    config["keys"] = {{"publicKeyFile", std::string(VORN_SAMPLE_DIR) + "/keys/sample.pub"}};
    // The temporary stream closes at the end of the statement, so the file is complete before any
    // child opens it.
    std::ofstream(folder.path / "config.json") << config.dump();
    std::ofstream(folder.path / "script.txt") << "wait unityLoadComplete 100000000\n";
    for (auto _ : state) {
        fs::path out = folder.path / "out";
        std::error_code ec;
        // Removes what the previous iteration stored, so each boot starts from an empty output
        // folder. This falls outside the measured time.
        fs::remove_all(out, ec);
        double seconds = BootOnce(folder.path / "config.json", folder.path / "script.txt", out);
        if (seconds < 0) {
            state.SkipWithError("the stage did not report unityLoadComplete");
            break;
        }
        // Reports the time BootOnce took itself, in seconds: 0.8 shows as 800 ms. It works
        // together with UseManualTime in the registrations below.
        state.SetIterationTime(seconds);
    }
}

void BM_BootOnlineWithDownloads(benchmark::State& state) { Boot(state, true); }
void BM_BootOffline(benchmark::State& state) { Boot(state, false); }

}  // namespace

// The iteration counts are fixed, so the library doesn't choose its own number of child processes
// to start.
BENCHMARK(BM_BootOnlineWithDownloads)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_BootOffline)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK_MAIN();
