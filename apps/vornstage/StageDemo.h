#pragma once
#include <cstdio>
#include <optional>
#include <string>

namespace VornStage {

// Where the demo finds the sample package and its host script.
struct DemoFiles {
    std::string serverFolder;   // the package's server tree
    std::string publicKeyFile;  // the key its manifests are signed with
    std::string scriptFile;     // the host script to play
};

// The built-in defaults (the build tree's sample package, the source tree's demo script).
DemoFiles DefaultDemoFiles();

// Serves the sample package and a version answer on 127.0.0.1, boots online into `out` (a fresh
// temporary folder, removed afterwards, when not given), plays the script. Exit code as RunStage.
int RunDemo(const DemoFiles& files, const std::optional<std::string>& out, double fps, std::FILE* stdoutFile);

}  // namespace VornStage
