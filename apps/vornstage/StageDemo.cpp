/*
 * Runs the whole stage against a small HTTP server inside the same process. RunDemo parses the
 * script, picks a root folder, starts DemoServer, builds a StageConfig in memory and hands both to
 * RunStage. The server answers the version request on one route and serves the package files from
 * a mount, and the port it gets is written into the application info so that the boot can find it.
 * The server must be up before that info is built and must outlive the run.
 */
#include "apps/vornstage/StageDemo.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "apps/vornstage/HostScript.h"
#include "apps/vornstage/StageRun.h"
#include "engine/core/Log.h"

namespace VornStage {
namespace {

namespace fs = std::filesystem;

// Used for the mount path, the version answer and the application info alike; the three have to
// agree, or the download addresses do not match the mounted folder.
constexpr const char* kStageVersion = "1.2.0";
constexpr const char* kManifestName = "Manifest_DefaultPackage_1.0.0";

// Binary mode keeps CR LF as it is, which the script parser accepts.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The version server and the content server in one, on a loopback port of its own.
class DemoServer {
public:
    explicit DemoServer(const std::string& serverFolder) {
        std::string mount = std::string("/") + kStageVersion + "/Android";
        // A missing folder is refused here, before a port is bound or the thread exists, so
        // throwing from the constructor leaves no thread to join.
        if (!server_.set_mount_point(mount, serverFolder))
            throw std::runtime_error("cannot serve " + serverFolder);
        // Binding is separate from listening so that the port is known for BaseUrl and connections
        // have a bound address before the thread runs.
        port_ = server_.bind_to_any_port("127.0.0.1");
        if (port_ <= 0) throw std::runtime_error("cannot listen on 127.0.0.1");
        std::string base = BaseUrl();
        // The address is captured by value, as the handler runs on the server's threads.
        server_.Get("/api/cv/version/unity/version", [base](const httplib::Request&, httplib::Response& res) {
            nlohmann::ordered_json answer;
            answer["data"]["unity_version"] = {{"version", kStageVersion},
                                               {"platform", "android"},
                                               {"index_file", kManifestName},
                                               {"resource_base_url", base},
                                               {"description", "sample package"}};
            answer["data"]["scene_version"] = nlohmann::ordered_json::array({{{"mark", "stage"}, {"version", "1"}}});
            answer["code"] = 200;
            answer["error"] = "";
            answer["timestamp"] = 0;
            res.set_content(answer.dump(), "application/json");
        });
        // listen_after_bind blocks until stop is called, hence a thread of its own.
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~DemoServer() {
        // stop comes first: it makes listen_after_bind return, and without it the join would wait
        // forever.
        server_.stop();
        if (thread_.joinable()) thread_.join();
    }
    std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

}  // namespace

DemoFiles DefaultDemoFiles() {
    DemoFiles f;
    f.serverFolder = std::string(VORNSTAGE_SAMPLE_DIR) + "/server";
    f.publicKeyFile = std::string(VORNSTAGE_SAMPLE_DIR) + "/keys/sample.pub";
    f.scriptFile = VORNSTAGE_DEMO_SCRIPT;
    return f;
}

int RunDemo(const DemoFiles& files, const std::optional<std::string>& out, double fps, std::FILE* stdoutFile) {
    // Parsed first, so a faulty script throws before a folder is made or a port opened.
    std::vector<ScriptStep> script = ParseHostScript(ReadText(files.scriptFile));
    fs::path root;
    bool temporary = !out;
    if (out) {
        root = fs::absolute(fs::path(*out));
        fs::create_directories(root);
    } else {
        std::string pattern = (fs::temp_directory_path() / "vornstage-demo-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so `pattern` holds the real folder name
        // afterwards.
        if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
        root = pattern;
    }
    int code = kExitUsage;
    {
        // The inner scope ends the server, and its thread, before the temporary folder is removed.
        DemoServer server(files.serverFolder);
        StageConfig config;
        config.appInfoReply =
            nlohmann::json{{"Params", {"vornstage-demo", "1.0.0", "demo", kStageVersion, server.BaseUrl()}}}.dump();
        // A fresh install without a built-in copy: everything comes from the server.
        config.streamingPath = (root / "streaming").string();
        fs::create_directories(config.streamingPath);
        config.dataPath = root.string();
        // Must lie in the "persistent" folder under the root, because options.out below makes
        // ApplySettings put the persistent path there.
        config.characterConfigPath = (root / "persistent" / "CustomAvatarData.json").string();
        config.reachability = 2;
        config.publicKeyFile = files.publicKeyFile;
        RunOptions options;
        options.script = std::move(script);
        options.hasScript = true;
        options.fps = fps;
        options.out = root.string();
        options.traceEvents = true;
        code = RunStage(config, options, stdoutFile);
    }
    if (temporary) {
        // The error code overload keeps a failed cleanup from replacing the run's exit code with
        // an exception.
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    return code;
}

}  // namespace VornStage
