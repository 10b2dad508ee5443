#pragma once
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace VornStage {

// One line of a host script (lines end in LF, CR LF or CR):
//   call <command> [<argument text>]   a host command (the rest of the line is its argument)
//   focus true|false                   the application gains or loses focus
//   frames N                           run N frames
//   wait <notification> [frames]       run frames until the host receives that notification
//                                      (default bound 600 frames)
//   # ...                              a comment; blank lines are skipped too
struct ScriptStep {
    enum class Kind { Call, Focus, Frames, Wait };
    Kind kind = Kind::Frames;
    std::string name;                // command or notification
    std::optional<std::string> text;  // call argument; nullopt for a command without one
    bool focus = false;
    int count = 0;                   // frames, or the wait's bound
    int line = 0;
};

class ScriptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr int kDefaultWaitFrames = 600;
// Far above any real script; a stream without end stops here.
inline constexpr std::size_t kMaxHostScriptBytes = 16u << 20;

// Throws ScriptError("line N: ...") for a line it cannot read.
std::vector<ScriptStep> ParseHostScript(std::string_view text);

// The text of the script file `path`, or of standard input for "-", at most kMaxHostScriptBytes.
// Throws std::runtime_error naming the option and the path.
std::string ReadHostScript(const std::string& path);

}  // namespace VornStage
