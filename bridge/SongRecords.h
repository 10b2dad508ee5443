/*
 * Plain data records for two song layouts and for lyrics, nested by value so that a root record
 * owns everything below it. JUVOBeatInfo is the root of version 1, JUVOBeatInfoV2 of version 2 and
 * JuvoLyricInfo of the lyrics; Note and RoleInfo are shared between the song versions, so a change
 * to either affects both. Numbers start at zero, flags at false, and texts and lists empty. Two
 * enumerations at the end give notes two unrelated numberings.
 */
#pragma once
// Song files (version 1 with one singer, version 2 with singer tracks), lyric files and the note
// enumerations the loaded stage logic reads them with. JSON keys are the field names.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Export.h"
#include "framework/JsonRecord.h"

namespace Corvalo {

struct VORN_SYS_API PitchBend {
    float pitch = 0;
    double time = 0;

    // Needed because the constructor below suppresses the implicit default one, and a list of
    // bends is filled from default-made elements.
    PitchBend() = default;
    // Takes the time as float although the field is double, so a time passed this way is first
    // rounded to float precision.
    PitchBend(float pitch, float time) : pitch(pitch), time(time) {}
    // "time: <time> , pitch: <pitch>"
    std::string ToString() const;
    // Since the keys are the field names, renaming a field also changes the key it has in song
    // files.
    VORN_JSON_RECORD(PitchBend, pitch, time)
};

struct VORN_SYS_API Note {
    std::vector<PitchBend> pitchBends;
    std::vector<std::string> phone;
    float start_time = 0;
    std::int32_t grapheme_count = 0;
    std::string type;
    std::int32_t identifier = 0;
    std::int32_t grapheme_index = 0;
    bool isGraphemeLanguageMatch = false;
    std::string language;
    std::string grapheme;
    float end_time = 0;
    std::int32_t pitch = 0;
    bool br = false;

    // Plain difference without a clamp: start 1.5 and end 2.25 give 0.75, and an end before the
    // start gives a negative length.
    float GetLength() const { return end_time - start_time; }
    // Linear in the start time: a note starting at 2 with speed 3 lies at 6, and speed 0 puts the
    // notes together at 0.
    float GetPosition(float speed) const { return start_time * speed; }
    // "word: <grapheme>  , start: <start_time> , end: <end_time>"
    std::string ToString() const;
    VORN_JSON_RECORD(Note, pitchBends, phone, start_time, grapheme_count, type, identifier, grapheme_index,
                     isGraphemeLanguageMatch, language, grapheme, end_time, pitch, br)
};

struct VORN_SYS_API RoleInfo {
    std::string name;
    std::int64_t role_id = 0;
    VORN_JSON_RECORD(RoleInfo, name, role_id)
};

// ---- version 1 ----

struct VORN_SYS_API SongInfo {
    float start = 0;
    // A whole number in this version; SongInfoV2 holds it as a float.
    std::int32_t first_beat_offset = 0;
    std::vector<std::int32_t> scale;
    std::int32_t origin_duration = 0;
    std::string key;
    std::int32_t segment_of_beat = 0;
    std::vector<std::int32_t> operateScale;
    float bpm = 0;
    double duration = 0;
    std::int32_t beat_of_bar = 0;
    std::string name;
    std::int32_t origin_start = 0;
    VORN_JSON_RECORD(SongInfo, start, first_beat_offset, scale, origin_duration, key, segment_of_beat, operateScale,
                     bpm, duration, beat_of_bar, name, origin_start)
};

struct VORN_SYS_API Track {
    float bpm = 0;
    float end_time = 0;
    std::string file_md5;
    std::string file_name;
    std::string file_type;
    float position = 0;
    float start_time = 0;
    VORN_JSON_RECORD(Track, bpm, end_time, file_md5, file_name, file_type, position, start_time)
};

struct VORN_SYS_API BgmInfo {
    std::vector<Track> tracks;
    VORN_JSON_RECORD(BgmInfo, tracks)
};

struct VORN_SYS_API JuvoWorkSetting {
    float bgm_volume = 0;
    bool sampler_loop = false;
    float singer_volume = 0;
    VORN_JSON_RECORD(JuvoWorkSetting, bgm_volume, sampler_loop, singer_volume)
};

// One role and one note list serve the whole song. The audio tracks inside bgm_info and those in
// the top-level list are separate lists, and nothing here keeps them in step.
struct VORN_SYS_API JUVOBeatInfo {
    BgmInfo bgm_info;
    std::vector<Note> notes;
    RoleInfo role_info;
    JuvoWorkSetting setting;
    SongInfo song_info;
    std::vector<Track> tracks;
    VORN_JSON_RECORD(JUVOBeatInfo, bgm_info, notes, role_info, setting, song_info, tracks)
};

// ---- version 2 ----

struct VORN_SYS_API SongInfoV2 {
    float start = 0;
    // The one field whose type differs from SongInfo: an offset of 0.5 fits here but not in the
    // version 1 record.
    float first_beat_offset = 0;
    std::vector<std::int32_t> scale;
    std::int32_t origin_duration = 0;
    std::string key;
    std::int32_t segment_of_beat = 0;
    std::vector<std::int32_t> operateScale;
    float bpm = 0;
    double duration = 0;
    std::int32_t beat_of_bar = 0;
    std::string name;
    std::int32_t origin_start = 0;
    VORN_JSON_RECORD(SongInfoV2, start, first_beat_offset, scale, origin_duration, key, segment_of_beat, operateScale,
                     bpm, duration, beat_of_bar, name, origin_start)
};

// One singer's part, with its own notes, role and volume, where version 1 keeps a single set of
// these for the whole song. br_notes is a second Note list beside notes, so code that walks only
// one of them misses the other.
struct VORN_SYS_API TrackV2 {
    std::int32_t sound_effect = 0;
    float pan = 0;
    bool AI_SVS_mode = false;
    std::string lyric;
    bool solo = false;
    std::vector<Note> notes;
    std::string language;
    std::string mix_info;
    std::vector<Note> br_notes;
    RoleInfo role_info;
    bool mute = false;
    bool front = false;
    float singer_volume = 0;
    VORN_JSON_RECORD(TrackV2, sound_effect, pan, AI_SVS_mode, lyric, solo, notes, language, mix_info, br_notes,
                     role_info, mute, front, singer_volume)
};

struct VORN_SYS_API BgmInfoV2 {
    bool mute = false;
    float bgm_volume = 0;
    bool solo = false;
    // These are TrackV2 records, the type used for singers, and not the version 1 Track with its
    // file name and checksum fields.
    std::vector<TrackV2> tracks;
    VORN_JSON_RECORD(BgmInfoV2, mute, bgm_volume, solo, tracks)
};

struct VORN_SYS_API DebugInfo {
    std::string version;
    std::string recordType;
    std::string os;
    std::string device;
    std::string buildVersion;
    std::string platform;
    VORN_JSON_RECORD(DebugInfo, version, recordType, os, device, buildVersion, platform)
};

// The two volumes of the version 1 setting are elsewhere in this version: bgm_volume in BgmInfoV2
// and singer_volume in each TrackV2.
struct VORN_SYS_API JuvoWorkSettingV2 {
    bool sampler_loop = false;
    VORN_JSON_RECORD(JuvoWorkSettingV2, sampler_loop)
};

struct VORN_SYS_API JUVOBeatInfoV2 {
    std::vector<TrackV2> tracks;
    // Stored apart from the bpm inside song_info; the record does not make the two agree.
    float bpm = 0;
    BgmInfoV2 bgm_info;
    DebugInfo debug_info;
    // Stays 0 in a default-made record, so it does not say 2 merely because this is the version 2
    // type.
    std::int32_t version = 0;
    std::int64_t timestamp = 0;
    SongInfoV2 song_info;
    VORN_JSON_RECORD(JUVOBeatInfoV2, tracks, bpm, bgm_info, debug_info, version, timestamp, song_info)
};

// ---- lyrics ----

struct VORN_SYS_API JuvoLyricFold {
    float start_time = 0;
    float end_time = 0;
    bool display = false;
    std::string text;
    RoleInfo role_info;
    VORN_JSON_RECORD(JuvoLyricFold, start_time, end_time, display, text, role_info)
};

struct VORN_SYS_API JuvoLyric {
    float start_time = 0;
    float end_time = 0;
    bool display = false;
    std::string text;
    std::string origin;
    RoleInfo role_info;
    std::vector<std::string> roles;
    std::vector<std::string> role_tracks;
    std::vector<JuvoLyricFold> fold;
    VORN_JSON_RECORD(JuvoLyric, start_time, end_time, display, text, origin, role_info, roles, role_tracks, fold)
};

struct VORN_SYS_API JuvoLyricInfo {
    std::string songName;
    std::int32_t version = 0;
    bool isMultiTrack = false;
    std::vector<std::string> totalRoleNames;
    std::vector<JuvoLyric> lyrics;
    VORN_JSON_RECORD(JuvoLyricInfo, songName, version, isMultiTrack, totalRoleNames, lyrics)
};

// Carries a start time but no end time, unlike JuvoLyric.
struct VORN_SYS_API ShowMultiTrackLyric {
    float start_time = 0;
    std::string text;
    std::vector<std::string> roles;
    std::vector<std::string> role_tracks;
    VORN_JSON_RECORD(ShowMultiTrackLyric, start_time, text, roles, role_tracks)
};

// ---- note names ----

enum class AudioTone : std::int32_t { G_3 = 0, B3 = 1, D4 = 2, F4 = 3, G_4 = 4, B4 = 5, D5 = 6, F5 = 7, G_5 = 8 };

// Only the first name has a written value and the rest count up by one, a semitone each, so the
// same note an octave higher is 12 more: G3 is 67 and G4 is 79. Names shared with AudioTone have
// other values there (G_3 is 68 here, 0 there), so convert by name and not by a cast.
enum class CharTone : std::int32_t {
    G3 = 67, G_3, A3, A_3, B3, C4, C_4, D4, D_4, E4, F4, F_4, G4, G_4, A4, A_4, B4,
    C5, C_5, D5, D_5, E5, F5, F_5, G5, G_5, A5,
};
// Catches a name added to or dropped from the middle, which would shift the later values: 27 names
// from 67 end at 93.
static_assert(static_cast<int>(CharTone::A5) == 93);

struct VORN_SYS_API EasterEggLyrics {
    static const std::array<std::string, 11> rasterEggLyricList;
};

}  // namespace Corvalo
