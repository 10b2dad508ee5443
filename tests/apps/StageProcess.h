/*
 * Forks, points the child's stdin, stdout and stderr at files, replaces it with the program named
 * by the VORNSTAGE_PATH macro and waits for it to end. The output files are then read into a
 * StageResult, which parses stdout when asked. Files in place of pipes let the child write without
 * waiting for a reader. Their names are fixed, so runs at the same time need a folder each.
 */
#pragma once
// Runs the built vornstage program as a child (no shell) and collects its output.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace VornStageTest {

struct StageResult {
    // Stays -1 when fork fails or a signal ends the child; 127 is what the child returns when
    // execv fails.
    int code = -1;
    std::string out;
    std::string err;

    // stdout parsed, one JSON object per line; a line that is not JSON fails the parse (throws).
    std::vector<nlohmann::json> Lines() const {
        std::vector<nlohmann::json> lines;
        std::size_t start = 0;
        while (start < out.size()) {
            std::size_t nl = out.find('\n', start);
            // A last line without a line end runs to the end of the text.
            if (nl == std::string::npos) nl = out.size();
            if (nl > start) {
                const std::string line = out.substr(start, nl - start);
                try {
                    lines.push_back(nlohmann::json::parse(line));
                } catch (const std::exception& e) {
                    // Anything else on stdout breaks the one-object-per-line contract; name it.
                    throw std::runtime_error("stdout line is not a JSON object: " + line + " (" + e.what() + ")");
                }
            }
            start = nl + 1;
        }
        return lines;
    }
    std::vector<nlohmann::json> Calls(const std::string& name) const {
        std::vector<nlohmann::json> found;
        // The key is tested first because [] would add a missing one.
        for (auto& l : Lines())
            if (l.contains("call") && l["call"] == name) found.push_back(l);
        return found;
    }
};

inline std::string ReadText(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// `stdinFile` empty: the child's stdin is /dev/null. `environment`: NAME=value entries set in the child.
inline StageResult RunVornstage(const std::vector<std::string>& args, const std::filesystem::path& folder,
                                const std::string& stdinFile = {}, const std::vector<std::string>& environment = {}) {
    auto outPath = folder / "stdout.txt";
    auto errPath = folder / "stderr.txt";
    pid_t pid = fork();
    if (pid == 0) {
        int in = open(stdinFile.empty() ? "/dev/null" : stdinFile.c_str(), O_RDONLY);
        int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in >= 0) dup2(in, 0);
        if (out >= 0) dup2(out, 1);
        if (err >= 0) dup2(err, 2);
        for (const std::string& e : environment) {
            std::size_t eq = e.find('=');
            // The split is at the first '=', so A=b=c sets A to b=c.
            setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
        }
        std::vector<char*> argv;
        std::string program = VORNSTAGE_PATH;
        argv.push_back(program.data());
        // execv wants writable char pointers, hence the copy, which must not grow once its
        // pointers are taken.
        std::vector<std::string> copy = args;
        for (auto& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        // _exit skips the exit handlers and stream buffers inherited from the test program.
        _exit(127);
    }
    StageResult r;
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) r.code = WEXITSTATUS(status);
    r.out = ReadText(outPath);
    r.err = ReadText(errPath);
    return r;
}

}  // namespace VornStageTest
