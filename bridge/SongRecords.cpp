/*
 * Builds the one-line text forms of a pitch bend and a note, and defines the fixed lyric table
 * that the header only declares.
 */
#include "bridge/SongRecords.h"

#include "framework/TextForm.h"

namespace Corvalo {

std::string PitchBend::ToString() const {
    std::string out = "time: ";
    VornSys::Base::AppendText(out, time);
    out += " , pitch: ";
    VornSys::Base::AppendText(out, pitch);
    return out;
}

std::string Note::ToString() const {
    std::string out = "word: ";
    out += grapheme;
    out += "  , start: ";
    VornSys::Base::AppendText(out, start_time);
    out += " , end: ";
    VornSys::Base::AppendText(out, end_time);
    return out;
}

// The size 11 is repeated from the declaration; with fewer strings it would still compile and end
// in empty ones.
const std::array<std::string, 11> EasterEggLyrics::rasterEggLyricList = {
    "\u661f\u5149\u95ea", "\u6708\u5149\u8c23", "\u98ce\u4e2d\u6b4c", "\u6625\u6c34\u6d41", "\u591c\u8272\u6e29",
    "\u68a6\u91cc\u82b1", "\u4e91\u4e0a\u884c", "\u6d77\u8fb9\u98ce", "\u96ea\u4e2d\u5531", "\u706f\u706b\u6696",
    "\u5fc3\u4e2d\u66f2",
};

}  // namespace Corvalo
