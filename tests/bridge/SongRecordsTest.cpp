/*
 * Pins how song records travel between JSON, memory and display text. JSON is read through
 * StreamTools into two generations of the beat record, which differ in the type of a shared field,
 * and default or filled records are written back to exact strings. The remaining tests fix the
 * ToString forms and the numbers behind the enumerations. The float values compared with == are
 * ones binary floats hold exactly, such as 0.25 and 120.5.
 */
#include <gtest/gtest.h>

#include <string>

#include "bridge/AppErrorCode.h"
#include "bridge/SongRecords.h"
#include "bridge/UploadErrorInfo.h"
#include "framework/StreamTools.h"
#include "support/LogCapture.h"

namespace {

using namespace Corvalo;
using VornSys::Tools::StreamTools;

TEST(SongRecords, VersionsReadTheirOwnFieldTypes) {
    auto v1 = StreamTools::DeserializeObject<JUVOBeatInfo>(
        R"({"song_info":{"first_beat_offset":3,"bpm":120.5,"scale":[1,2]},
            "notes":[{"grapheme":"la","start_time":1.5,"end_time":2.0,"phone":["l","a"]}],
            "role_info":{"name":"Ann","role_id":9007199254740993}})");
    ASSERT_TRUE(v1);
    EXPECT_EQ(v1->song_info.first_beat_offset, 3);
    EXPECT_EQ(v1->song_info.bpm, 120.5f);
    // The text has no bgm_info, so the member keeps its default empty list instead of failing the
    // read.
    EXPECT_TRUE(v1->bgm_info.tracks.empty());
    ASSERT_EQ(v1->notes.size(), 1u);
    EXPECT_TRUE(v1->notes[0].pitchBends.empty());
    // 2.0 - 1.5 = 0.5.
    EXPECT_EQ(v1->notes[0].GetLength(), 0.5f);
    EXPECT_EQ(v1->notes[0].GetPosition(0), 0.0f);
    EXPECT_EQ(v1->notes[0].GetPosition(2), 3.0f);
    // 9007199254740993 is 2^53 + 1, which a double cannot hold; an id read by way of a double
    // would end in 992.
    EXPECT_EQ(v1->role_info.role_id, 9007199254740993LL);

    VornTest::LogCapture log;
    // The offset is a whole number in this version, so 0.5 fails the whole record; the V2 record
    // below takes the same value.
    EXPECT_FALSE(StreamTools::DeserializeObject<JUVOBeatInfo>(R"({"song_info":{"first_beat_offset":0.5}})"));
    auto v2 = StreamTools::DeserializeObject<JUVOBeatInfoV2>(
        R"({"song_info":{"first_beat_offset":0.5},"version":2,"timestamp":1700000000000,
            "tracks":[{"AI_SVS_mode":true,"br_notes":[{"pitch":60}]}],"bgm_info":{"tracks":[{"pan":-0.5}]}})");
    ASSERT_TRUE(v2);
    EXPECT_EQ(v2->song_info.first_beat_offset, 0.5f);
    EXPECT_EQ(v2->timestamp, 1700000000000LL);
    ASSERT_EQ(v2->tracks.size(), 1u);
    EXPECT_TRUE(v2->tracks[0].AI_SVS_mode);
    EXPECT_EQ(v2->tracks[0].br_notes.at(0).pitch, 60);
    EXPECT_EQ(v2->bgm_info.tracks.at(0).pan, -0.5f);
}

TEST(SongRecords, WrittenInDeclarationOrder) {
    RoleInfo role;
    role.name = "Ann";
    EXPECT_EQ(StreamTools::SerializeObject(role), R"({"name":"Ann","role_id":0})");
    // The constructor takes pitch first, then time. JSON writes the whole number as 2.0, while
    // ToString below gives plain 2.
    EXPECT_EQ(StreamTools::SerializeObject(PitchBend(2, 0.25f)), R"({"pitch":2.0,"time":0.25})");
    // Strings that were never set are written as null, not left out.
    EXPECT_EQ(StreamTools::SerializeObject(UploadErrorInfo()), R"({"resource_url":null,"network":null,"reason":null})");
    JuvoLyricInfo lyrics;
    auto back = StreamTools::DeserializeObject<JuvoLyricInfo>(StreamTools::SerializeObject(lyrics));
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->lyrics.empty());
}

TEST(SongRecords, TextForms) {
    const PitchBend bend(2, 0.25f);
    EXPECT_EQ(bend.time, 0.25);
    EXPECT_EQ(bend.ToString(), "time: 0.25 , pitch: 2");
    EXPECT_EQ(PitchBend(100000, 250000).ToString(), "time: 250000 , pitch: 100000");
    // Small values switch to exponent form with a two-digit exponent, while 1e7 is still written
    // out in full.
    EXPECT_EQ(PitchBend(1e-5f, 1e7f).ToString(), "time: 10000000 , pitch: 1E-05");
    Note note;
    note.start_time = 1.5f;
    note.end_time = 2;
    // One space before the word and two after it remain when the word is empty, which makes three
    // in a row.
    EXPECT_EQ(note.ToString(), "word:   , start: 1.5 , end: 2");
    note.grapheme = "la";
    EXPECT_EQ(note.ToString(), "word: la  , start: 1.5 , end: 2");
}

TEST(SongRecords, EnumerationValues) {
    EXPECT_EQ(static_cast<int>(AppErrorCode::Success), -1);
    EXPECT_EQ(static_cast<int>(AppErrorCode::ServerError), 404);
    EXPECT_EQ(static_cast<int>(AppErrorCode::SamplerError), 405);
    EXPECT_EQ(ToString(AppErrorCode::JuvoFileParseFaile), "JuvoFileParseFaile");
    // No enumerator has the value 1, so the text falls back to the number.
    EXPECT_EQ(ToString(static_cast<AppErrorCode>(1)), "1");
    EXPECT_EQ(ToString(SceneType::CustomAvatarScene), "CustomAvatarScene");
    EXPECT_EQ(static_cast<int>(CharTone::G_3), 68);
    EXPECT_EQ(static_cast<int>(CharTone::C5), 84);
    EXPECT_EQ(static_cast<int>(AudioTone::G_5), 8);
    // size() counts bytes, not characters.
    for (const std::string& text : EasterEggLyrics::rasterEggLyricList) EXPECT_EQ(text.size(), 9u) << text;
}

}  // namespace
