/*
 * Turns the text of a host script into a list of steps and reads that text from a file or standard
 * input. ReadHostScript fetches the bytes under a size limit, and ParseHostScript cuts them into
 * lines, trims each and picks the step kind from its first word. The first line that does not fit
 * throws, so a caller gets the full list or none. Each step keeps its line number, which lets a
 * wait that times out later still name its line.
 */
#include "apps/vornstage/HostScript.h"

#include <charconv>
#include <limits>
#include <iostream>

#include "apps/vornstage/BoundedRead.h"

namespace VornStage {
namespace {

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// The first word and the rest after one separating blank (kept as it is).
std::pair<std::string_view, std::string_view> SplitWord(std::string_view s) {
    // "load  a" splits into "load" and " a": one blank goes and further ones stay, so a call's
    // argument can begin with blanks.
    std::size_t cut = s.find_first_of(" \t");
    if (cut == std::string_view::npos) return {s, {}};
    std::string_view rest = s.substr(cut + 1);
    return {s.substr(0, cut), rest};
}

// from_chars takes a minus sign but no plus sign and no leading blank, which is why callers trim
// first. An empty word fails as an invalid argument.
int ParseCount(std::string_view word, int line, int min) {
    int value = 0;
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    // Only a well-formed positive number that overflows int gets this message; "-99999999999"
    // falls through to the minimum check's message. An empty word has another error code, so
    // front() is not reached for it.
    if (ec == std::errc::result_out_of_range && end == word.data() + word.size() && word.front() != '-')
        throw ScriptError("line " + std::to_string(line) + ": \"" + std::string(word) + "\" is too large (at most " +
                          std::to_string(std::numeric_limits<int>::max()) + ")");
    // The end check refuses trailing text: "12x" and "10 20" both parse a number but stop early.
    if (ec != std::errc() || end != word.data() + word.size() || value < min)
        throw ScriptError("line " + std::to_string(line) + ": expected a number of at least " + std::to_string(min) +
                          ", got \"" + std::string(word) + "\"");
    return value;
}

}  // namespace

std::vector<ScriptStep> ParseHostScript(std::string_view text) {
    std::vector<ScriptStep> steps;
    int lineNo = 0;
    // The lineNo test lets an empty script enter once, where the blank line ends the loop and no
    // steps come back.
    while (!text.empty() || lineNo == 0) {
        ++lineNo;
        // LF, CR LF and CR each end a line.
        std::size_t nl = text.find_first_of("\r\n");
        std::string_view raw = text.substr(0, nl);
        if (nl == std::string_view::npos) {
            text = {};
        } else {
            std::size_t next = nl + 1;
            // CR LF counts as one line end, so in "a", CR LF, CR LF, "b" the last line is number
            // 3, not 5.
            if (text[nl] == '\r' && next < text.size() && text[next] == '\n') ++next;
            text = text.substr(next);
        }
        std::string_view line = Trim(raw);
        if (line.empty() || line.front() == '#') {
            if (text.empty()) break;
            continue;
        }
        auto [word, rest] = SplitWord(line);
        ScriptStep step;
        step.line = lineNo;
        auto fail = [&](const std::string& what) { throw ScriptError("line " + std::to_string(lineNo) + ": " + what); };
        if (word == "call") {
            step.kind = ScriptStep::Kind::Call;
            auto [command, argument] = SplitWord(Trim(rest));
            // The line is already trimmed, so "call x" and "call x " both leave the argument empty
            // and step.text unset.
            if (command.empty()) fail("call needs a command");
            step.name = std::string(command);
            if (!argument.empty()) step.text = std::string(argument);
        } else if (word == "focus") {
            step.kind = ScriptStep::Kind::Focus;
            std::string_view v = Trim(rest);
            if (v == "true") step.focus = true;
            else if (v == "false") step.focus = false;
            else fail("focus takes true or false");
        } else if (word == "frames") {
            step.kind = ScriptStep::Kind::Frames;
            step.count = ParseCount(Trim(rest), lineNo, 0);
        } else if (word == "wait") {
            step.kind = ScriptStep::Kind::Wait;
            auto [name, bound] = SplitWord(Trim(rest));
            if (name.empty()) fail("wait needs a notification name");
            step.name = std::string(name);
            bound = Trim(bound);
            // A bound must be at least 1, while "frames 0" is accepted and runs nothing.
            step.count = bound.empty() ? kDefaultWaitFrames : ParseCount(bound, lineNo, 1);
        } else {
            fail("unknown step \"" + std::string(word) + "\"");
        }
        steps.push_back(std::move(step));
        if (text.empty()) break;
    }
    return steps;
}

std::string ReadHostScript(const std::string& path) {
    std::string text;
    const bool standardInput = path == "-";
    ReadResult result = standardInput ? ReadBounded(std::cin, kMaxHostScriptBytes, text)
                                      : ReadBounded(path, kMaxHostScriptBytes, text);
    const std::string named = "--host-script " + path + (standardInput ? " (standard input)" : "");
    switch (result) {
        case ReadResult::Ok: return text;
        case ReadResult::Folder: throw std::runtime_error(named + ": is a folder");
        case ReadResult::TooLarge:
            throw std::runtime_error(named + ": larger than " + std::to_string(kMaxHostScriptBytes) + " bytes");
        // An unreadable source leaves the switch for the general message below.
        case ReadResult::Unreadable: break;
    }
    throw std::runtime_error("cannot read host script " + path);
}

}  // namespace VornStage
