/*
 * Pins down how records declared with VORN_JSON_RECORD turn into JSON text and back, from strings
 * and from files. Reading yields an optional, so an empty result stands for both "no value" and
 * failure; for the basic readers a captured log line tells the two apart. The tests fix key order
 * and matching, lossless conversion into each member type, the nesting limit, and the exact start
 * of log lines. Overloads taking converters or settings differ in what they log, so their failures
 * are checked separately.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include <optional>
#include <string>
#include <filesystem>
#include <fstream>

#include "support/LogCapture.h"
#include "support/DecimalCommaLocale.h"
#include "support/TempDir.h"
#include "framework/StreamTools.h"
#include "framework/StringIntDic.h"

using VornSys::Tools::Json;
using VornSys::Tools::StreamTools;

namespace {

// Stored as its number by default. The gap between 1 and 7 allows a test with a value that has no
// enumerator.
enum class Mode : std::int32_t { Off = 0, On = 1, Many = 7 };

struct Inner {
    std::string name;
    float scale = 1.0f;
    VORN_JSON_RECORD(Inner, name, scale)
};

// The pair shows both treatments of null: b accepts it as absent, while for a it fails the whole
// record.
struct Sample {
    std::int32_t a = 0;
    std::optional<std::string> b;
    VORN_JSON_RECORD(Sample, a, b)
};

// One member for each supported kind. The non-zero defaults of i32 and text make it visible
// whether an absent key left the member alone or cleared it.
struct Everything {
    bool flag = false;
    std::int32_t i32 = 5;
    std::int64_t i64 = 0;
    float f = 0;
    double d = 0;
    std::string text = "ctor";
    std::optional<std::string> maybe;
    Mode mode = Mode::Off;
    std::vector<std::int32_t> list;
    std::vector<Inner> inners;
    Inner inner;
    std::optional<Inner> nullableInner;
    Json any;
    VORN_JSON_RECORD(Everything, flag, i32, i64, f, d, text, maybe, mode, list, inners, inner, nullableInner, any)
};

// The list itself is optional, so a missing list is distinct from an empty one.
struct NativeMethodParams {
    std::optional<std::vector<Json>> Params;
    VORN_JSON_RECORD(NativeMethodParams, Params)
};

// A record cannot hold itself by value, so the link is an owning pointer, and null ends the chain.
struct Tree {
    std::int32_t v = 0;
    std::unique_ptr<Tree> next;
    VORN_JSON_RECORD(Tree, v, next)
};

struct Scores {
    Corvalo::StringIntDic byName;
    VORN_JSON_RECORD(Scores, byName)
};

}  // namespace

TEST(StreamToolsJson, WritesKeysInDeclarationOrderWithNulls) {
    EXPECT_EQ(StreamTools::SerializeObject(Sample{1, std::nullopt}), R"({"a":1,"b":null})");
    Everything e;
    e.flag = true;
    // One beyond 2^53 in magnitude, which a double cannot represent. Passing through a double
    // would change the last digit.
    e.i64 = -9007199254740993;
    // The float has to be printed in its own shortest form. Widened to double first, it would come
    // out as 0.10000000149011612.
    e.f = 0.1f;
    e.d = 0.1;
    e.mode = Mode::Many;
    e.list = {1, 2};
    e.inners = {Inner{"x", 2.5f}};
    e.any = Json::parse(R"([1,"two",{"3":null}])");
    EXPECT_EQ(StreamTools::SerializeObject(e),
              R"({"flag":true,"i32":5,"i64":-9007199254740993,"f":0.1,"d":0.1,"text":"ctor","maybe":null,"mode":7,)"
              R"("list":[1,2],"inners":[{"name":"x","scale":2.5}],"inner":{"name":"","scale":1.0},)"
              R"("nullableInner":null,"any":[1,"two",{"3":null}]})");
}

TEST(StreamToolsJson, RoundTripWhateverTheLocale) {
    // Held in an optional so that it covers both the write and the read, and can be ended before
    // the checks. Locale-dependent formatting would write 1.5 as "1,5", which is not a JSON
    // number.
    std::optional<VornTest::DecimalCommaLocale> comma(std::in_place);
    Everything e;
    e.f = 1.5f;
    e.d = -2.25e-8;
    e.maybe = "m";
    e.nullableInner = Inner{"n", 3};
    std::string text = StreamTools::SerializeObject(e);
    auto back = StreamTools::DeserializeObject<Everything>(text);
    comma.reset();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->f, 1.5f);
    EXPECT_EQ(back->d, -2.25e-8);
    EXPECT_EQ(back->maybe, "m");
    ASSERT_TRUE(back->nullableInner);
    EXPECT_EQ(back->nullableInner->scale, 3.0f);
    // Writing the result again also compares the members that were not checked one by one.
    EXPECT_EQ(StreamTools::SerializeObject(*back), text);
}

TEST(StreamToolsJson, ReadsParamsExactlyThenIgnoringCase) {
    // The last text also carries an unknown key, which is skipped without failing the record.
    for (const char* text : {R"({"Params":["a",2]})", R"({"params":["a",2]})", R"({"PARAMS":["a",2],"other":{}})"}) {
        auto p = StreamTools::DeserializeObject<NativeMethodParams>(text);
        ASSERT_TRUE(p && p->Params) << text;
        ASSERT_EQ(p->Params->size(), 2u);
        EXPECT_EQ((*p->Params)[0], "a");
        EXPECT_EQ((*p->Params)[1], 2);
    }
    // Absent or null list: a record whose list is absent.
    for (const char* text : {"{}", R"({"Params":null})", R"({"x":[1]})"}) {
        auto p = StreamTools::DeserializeObject<NativeMethodParams>(text);
        ASSERT_TRUE(p) << text;
        EXPECT_FALSE(p->Params) << text;
    }
}

TEST(StreamToolsJson, ExactKeyWinsOverCaseInsensitiveOne) {
    struct Two {
        std::int32_t value = 0;
        std::int32_t Value = 0;
        VORN_JSON_RECORD(Two, value, Value)
    };
    // Keys are applied in text order. "Value" and "value" each find their exact field, giving 2
    // and 1; "VALUE" has no exact field and falls to the first one declared, raising 1 to 3. Were
    // the keys sorted first, "VALUE" would be applied before "value" and the result would be 1.
    auto t = StreamTools::DeserializeObject<Two>(R"({"Value":2,"value":1,"VALUE":3})");
    ASSERT_TRUE(t);
    // "VALUE" matches the first field ignoring case, after "value" set it.
    EXPECT_EQ(t->value, 3);
    EXPECT_EQ(t->Value, 2);
}

TEST(StreamToolsJson, AbsentKeysKeepConstructorValues) {
    auto e = StreamTools::DeserializeObject<Everything>(R"({"flag":true})");
    ASSERT_TRUE(e);
    EXPECT_TRUE(e->flag);
    EXPECT_EQ(e->i32, 5);
    EXPECT_EQ(e->text, "ctor");
}

TEST(StreamToolsJson, NullResultsWithoutLogLine) {
    VornTest::LogCapture log;
    // Empty text, white space and a JSON null all mean that there is no value, which is not an
    // error.
    for (const char* text : {"", "   \n", "null", " null "})
        EXPECT_FALSE(StreamTools::DeserializeObject<Sample>(text).has_value()) << text;
    EXPECT_EQ(log.Count(), 0u);
}

TEST(StreamToolsJson, FailuresReturnNullAndLogOneLine) {
    // The rows go from text that does not parse, through a whole value of the wrong kind, to
    // single members. For example, 3000000000 exceeds the Int32 maximum of 2147483647, and 1.5
    // would lose its fraction.
    struct Case {
        const char* text;
        const char* errorPart;
    } cases[] = {
        {R"({"a":1)", "parse_error"},
        {R"({"a":1} x)", "parse_error"},
        {R"({"a":1}{})", "parse_error"},
        {"[1,2]", "Error converting value {array}"},
        {R"("text")", "Error converting value text"},
        {R"({"a":3000000000})", "to type 'Int32'. Path 'a'"},
        {R"({"a":1.5})", "Int32"},
        {R"({"a":"1x"})", "Int32"},
        {R"({"a":null})", "Int32"},
        {R"({"b":true})", "String"},
    };
    for (const Case& c : cases) {
        // A new capture for each row, so that the count of one belongs to this text alone.
        VornTest::LogCapture log;
        EXPECT_FALSE(StreamTools::DeserializeObject<Sample>(c.text).has_value()) << c.text;
        auto errors = log.Errors();
        ASSERT_EQ(errors.size(), 1u) << c.text;
        std::string head = std::string("DeserializeObject Error! ") + c.text + ", ";
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. The line repeats the input before the reason.
        EXPECT_EQ(errors[0].rfind(head, 0), 0u) << errors[0];
        EXPECT_NE(errors[0].find(c.errorPart), std::string::npos) << errors[0];
    }
}

// Only white space may follow the first value: a NUL byte is content like any other, wherever
// the text comes from.
TEST(StreamToolsJson, ANulByteAfterTheValueIsTrailingContent) {
    using namespace std::string_literals;
    // The s suffix keeps the full length. As a plain C string, the first text would end at its
    // zero byte and read as a valid record.
    const std::string texts[] = {
        "{\"a\":1}\0"s,
        "{\"a\":1}\0{\"a\":2}"s,
        "{\"a\":1} \n\0 "s,
        "{\"a\":1}\0\0\0"s,
        "\0{\"a\":1}"s,
        "{\"a\":1,\"b\":\"x\"}\0garbage"s,
    };
    VornTest::TempDir dir;
    const std::string path = dir / "rec.json";
    for (const std::string& text : texts) {
        SCOPED_TRACE(::testing::PrintToString(text));
        {
            // This capture ends with its block, so the later one counts the file reader's line by
            // itself.
            VornTest::LogCapture log;
            EXPECT_FALSE(StreamTools::DeserializeObject<Sample>(text).has_value());
            ASSERT_EQ(log.Errors().size(), 1u);
            // The log line carries the whole text, including what follows the zero byte.
            EXPECT_EQ(log.Errors()[0].rfind("DeserializeObject Error! " + text + ", ", 0), 0u) << log.Errors()[0];
        }
        EXPECT_FALSE(StreamTools::DeserializeObject<Sample>(text, VornSys::Tools::JsonConverters{}).has_value());
        EXPECT_FALSE(StreamTools::DeserializeObject<Sample>(text, VornSys::Tools::JsonSettings{}).has_value());

        // The file goes through its own reader, which must not cut the content at a zero byte
        // either.
        StreamTools::WriteFile(path, text);
        VornTest::LogCapture log;
        EXPECT_FALSE(StreamTools::DeserializeObjectFromFilePath<Sample>(path).has_value());
        ASSERT_EQ(log.Errors().size(), 1u);
        EXPECT_EQ(log.Errors()[0].rfind("DeserializeObjectFromFilePath error ", 0), 0u) << log.Errors()[0];
        EXPECT_FALSE(StreamTools::DeserializeObjectFromFilePath<Sample>(path, VornSys::Tools::JsonSettings{}));
    }

    // A plain value the same way, in both readers.
    VornTest::LogCapture log;
    EXPECT_FALSE(StreamTools::DeserializeObject<std::int32_t>("123\0"s).has_value());
    StreamTools::WriteFile(path, "123\0"s);
    EXPECT_FALSE(StreamTools::DeserializeObjectFromFilePath<std::int32_t>(path).has_value());
    // One line from the text reader and one from the file reader.
    EXPECT_EQ(log.Errors().size(), 2u);

    // White space alone after the value is fine.
    EXPECT_EQ(StreamTools::DeserializeObject<std::int32_t>("123 \r\n\t"s), 123);
    StreamTools::WriteFile(path, "{\"a\":7}\n"s);
    EXPECT_EQ(StreamTools::DeserializeObjectFromFilePath<Sample>(path)->a, 7);
}

TEST(StreamToolsJson, ValuesMustFitTheirMembers) {
    // Rows sit on both sides of each limit: 2147483647 fits i32 and 2147483648 does not, and 1e39
    // is beyond the largest float, about 3.4e38. A number such as 7.0 is whole and so fits an
    // integer. An enum needs only to fit its underlying type, so 3 passes without an enumerator.
    // Numbers in strings follow the same limits, with no surrounding space, hexadecimal form, nan
    // or inf.
    struct Case {
        const char* text;
        bool ok;
    } cases[] = {
        {R"({"i32":2147483647})", true},  {R"({"i32":-2147483648})", true}, {R"({"i32":2147483648})", false},
        {R"({"i32":-2147483649})", false}, {R"({"i32":7.0})", true},         {R"({"i32":1e300})", false},
        {R"({"i64":9223372036854775807})", true}, {R"({"i64":9223372036854775808})", false},
        {R"({"i64":9.3e18})", false},     {R"({"f":1e39})", false},          {R"({"f":3})", true},
        {R"({"flag":1})", false},         {R"({"mode":2147483648})", false}, {R"({"mode":3})", true},
        {R"({"list":[1,"x"]})", false},   {R"({"list":{}})", false},         {R"({"inner":[]})", false},
        {R"({"inners":[{"scale":"big"}]})", false}, {R"({"any":{"deep":[1,{}]}})", true},
        {R"({"text":null,"list":null,"inner":null})", true},
        // What converts without loss is taken; what does not fails the record.
        {R"({"i32":"12"})", true},        {R"({"i32":"7.0"})", true},        {R"({"i32":"1.5"})", false},
        {R"({"i32":"2147483648"})", false}, {R"({"i32":""})", false},        {R"({"i32":" 1"})", false},
        {R"({"i32":"0x10"})", false},     {R"({"i32":"+-5"})", false},       {R"({"i32":"--5"})", false},
        {R"({"d":"nan"})", false},        {R"({"d":"inf"})", false},         {R"({"f":"1e39"})", false},
        {R"({"text":true})", false},      {R"({"text":[1]})", false},        {R"({"flag":"true"})", false},
    };
    for (const Case& c : cases) {
        // Takes in the error lines of the rows that are meant to fail.
        VornTest::LogCapture log;
        EXPECT_EQ(StreamTools::DeserializeObject<Everything>(c.text).has_value(), c.ok) << c.text;
    }
    VornTest::LogCapture log;
    auto e = StreamTools::DeserializeObject<Everything>(R"({"inners":[{"scale":"big"}]})");
    ASSERT_EQ(log.Errors().size(), 1u);
    // The path names both the list index and the member inside the element, so the bad value can
    // be found in a long text.
    EXPECT_NE(log.Errors()[0].find("Path 'inners[0].scale'"), std::string::npos) << log.Errors()[0];
}

TEST(StreamToolsJson, NumbersAndNumericTextsConvertIntoTheirMembers) {
    // Each row checks a different member, so it brings its own predicate. Among the texts,
    // 18446744073709551615 is 2^64 - 1 and would be lost in a signed 64-bit integer, while
    // 100000.0 becomes "100000" because its fraction is zero.
    struct Case {
        const char* text;
        std::function<bool(const Everything&)> holds;
    };
    const Case cases[] = {
        {R"({"text":5})", [](const Everything& e) { return e.text == "5"; }},
        {R"({"text":-12})", [](const Everything& e) { return e.text == "-12"; }},
        {R"({"text":18446744073709551615})", [](const Everything& e) { return e.text == "18446744073709551615"; }},
        {R"({"text":1.5})", [](const Everything& e) { return e.text == "1.5"; }},
        {R"({"text":100000.0})", [](const Everything& e) { return e.text == "100000"; }},
        {R"({"maybe":7})", [](const Everything& e) { return e.maybe == "7"; }},
        {R"({"i32":"12"})", [](const Everything& e) { return e.i32 == 12; }},
        {R"({"i32":"-5"})", [](const Everything& e) { return e.i32 == -5; }},
        {R"({"i32":"+5"})", [](const Everything& e) { return e.i32 == 5; }},
        {R"({"i32":"7.0"})", [](const Everything& e) { return e.i32 == 7; }},
        {R"({"i64":"9223372036854775807"})", [](const Everything& e) { return e.i64 == INT64_MAX; }},
        {R"({"i64":1e3})", [](const Everything& e) { return e.i64 == 1000; }},
        {R"({"d":"2.5"})", [](const Everything& e) { return e.d == 2.5; }},
        {R"({"f":"0.1"})", [](const Everything& e) { return e.f == 0.1f; }},
        {R"({"list":["1",2]})", [](const Everything& e) { return e.list == std::vector<std::int32_t>{1, 2}; }},
    };
    for (const Case& c : cases) {
        VornTest::LogCapture log;
        auto e = StreamTools::DeserializeObject<Everything>(c.text);
        ASSERT_TRUE(e.has_value()) << c.text;
        EXPECT_TRUE(c.holds(*e)) << c.text;
        // A conversion that succeeds leaves no error line, even when the JSON type differs from
        // the member's.
        EXPECT_TRUE(log.Errors().empty()) << c.text;
    }
}

TEST(StreamToolsJson, DeepNestingIsRefusedNotFollowed) {
    // Following this many levels by recursion could exhaust the stack, so the depth has to be
    // refused before that happens.
    std::string deep = R"({"any":)" + std::string(100000, '[') + std::string(100000, ']') + "}";
    VornTest::LogCapture log;
    EXPECT_FALSE(StreamTools::DeserializeObject<Everything>(deep).has_value());
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_NE(log.Errors()[0].find("deeper than 128"), std::string::npos);
    // The outer object counts as a level: 1 + 126 = 127 is within the limit of 128.
    std::string ok = R"({"any":)" + std::string(126, '[') + std::string(126, ']') + "}";
    EXPECT_TRUE(StreamTools::DeserializeObject<Everything>(ok).has_value());
    // Here 1 + 128 = 129 levels, just over the limit.
    std::string over = R"({"any":)" + std::string(128, '[') + std::string(128, ']') + "}";
    EXPECT_FALSE(StreamTools::DeserializeObject<Everything>(over).has_value());
    // Brackets inside strings, also after an escaped quote, are text, not nesting.
    std::string quoted = R"({"any":"\")" + std::string(1000, '[') + R"("})";
    // The value begins with an escaped quote. If that quote were taken as the end of the string,
    // the 1000 brackets after it would count as nesting and the text would be refused.
    EXPECT_TRUE(StreamTools::DeserializeObject<Everything>(quoted).has_value());
}

TEST(StreamToolsJson, SelfReferencingRecords) {
    // Two levels are enough to show that reading allocates the inner record and that null stops
    // the chain.
    auto t = StreamTools::DeserializeObject<Tree>(R"({"v":1,"next":{"v":2,"next":null}})");
    ASSERT_TRUE(t && t->next);
    EXPECT_EQ(t->next->v, 2);
    EXPECT_EQ(StreamTools::SerializeObject(*t), R"({"v":1,"next":{"v":2,"next":null}})");
}

TEST(StreamToolsJson, StringIntDicFieldIsAnObjectOfIntegers) {
    Scores s;
    // Inserted before "a" but written after it, so the output follows key order and not insertion
    // order.
    s.byName["mira"] = 7;
    s.byName["a"] = -1;
    EXPECT_EQ(StreamTools::SerializeObject(s), R"({"byName":{"a":-1,"mira":7}})");
    EXPECT_EQ(StreamTools::SerializeObject(Scores{}), R"({"byName":{}})");
    struct Case {
        const char* text;
        bool ok;
        // Compared when the read succeeds; in the failing rows it has no effect.
        std::size_t size;
    } cases[] = {
        {R"({"byName":{"x":2147483647,"y":-2147483648,"z":3.0}})", true, 3},
        {R"({"byName":{}})", true, 0},
        {R"({"byName":null})", true, 0},
        {R"({"byName":{"x":2147483648}})", false, 0},
        {R"({"byName":{"x":"1"}})", true, 1},  // a numeric text converts
        {R"({"byName":{"x":"one"}})", false, 0},
        {R"({"byName":{"x":null}})", false, 0},
        {R"({"byName":[1]})", false, 0},
    };
    for (const Case& c : cases) {
        VornTest::LogCapture log;
        auto back = StreamTools::DeserializeObject<Scores>(c.text);
        // A null in place of the dictionary gives an empty one, but a null entry fails, because an
        // integer cannot be absent.
        ASSERT_EQ(back.has_value(), c.ok) << c.text;
        if (back) {
            EXPECT_EQ(back->byName.size(), c.size) << c.text;
        }
    }
    auto back = StreamTools::DeserializeObject<Scores>(R"({"byName":{"a":-1,"mira":7}})");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->byName, s.byName);
    VornTest::LogCapture log;
    EXPECT_FALSE(StreamTools::DeserializeObject<Scores>(R"({"byName":{"x":"one"}})"));
    ASSERT_EQ(log.Errors().size(), 1u);
    // The dictionary key takes the place of a member name in the path.
    EXPECT_NE(log.Errors()[0].find("Path 'byName.x'"), std::string::npos) << log.Errors()[0];
}

TEST(StreamToolsJson, NullTextPointerIsAnError) {
    VornTest::LogCapture log;
    // Unlike empty text, which gives no value silently, a null pointer is logged. The place for
    // the text in the log line stays empty, hence the space before the comma.
    const char* none = nullptr;
    EXPECT_FALSE(StreamTools::DeserializeObject<Sample>(none).has_value());
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_EQ(log.Errors()[0].rfind("DeserializeObject Error! , ", 0), 0u);
}

TEST(StreamToolsJson, FilePathForms) {
    VornTest::TempDir dir;
    std::string path = dir / "new/folder/rec.json";
    // Creates the missing folders. The longer record goes first so that the shorter one would
    // leave a visible tail if the file were not replaced whole.
    StreamTools::SerializeObject(path, Sample{12345678, "long text here"});
    StreamTools::SerializeObject(path, Sample{1, std::nullopt});
    // Read with a plain stream, so that the check does not depend on the class's own reader.
    std::ifstream in(path);
    std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(raw, R"({"a":1,"b":null})");

    VornTest::LogCapture log;
    auto back = StreamTools::DeserializeObjectFromFilePath<Sample>(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->a, 1);
    // A missing file and an empty one both give no value without a log line, so callers can treat
    // either as nothing saved yet.
    EXPECT_FALSE(StreamTools::DeserializeObjectFromFilePath<Sample>(dir / "missing.json"));
    StreamTools::WriteFile(dir / "empty.json", "");
    EXPECT_FALSE(StreamTools::DeserializeObjectFromFilePath<Sample>(dir / "empty.json"));
    EXPECT_EQ(log.Count(), 0u);

    StreamTools::WriteFile(dir / "bad.json", "{oops");
    EXPECT_FALSE(StreamTools::DeserializeObjectFromFilePath<Sample>(dir / "bad.json"));
    ASSERT_EQ(log.Errors().size(), 1u);
    // The basic form writes its own heading, then the type name of the exception.
    EXPECT_EQ(log.Errors()[0].rfind("DeserializeObjectFromFilePath error nlohmann::", 0), 0u) << log.Errors()[0];

    log.Clear();
    // Even an empty list selects the overload with converters, whose log line starts directly with
    // the exception type.
    VornSys::Tools::JsonConverters none;
    EXPECT_FALSE(StreamTools::DeserializeObjectFromFilePath<Sample>(dir / "bad.json", none));
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_EQ(log.Errors()[0].rfind("nlohmann::", 0), 0u) << log.Errors()[0];
    log.Clear();
    // The file form with settings logs nothing, and neither do the two text forms below. The empty
    // result is the caller's only sign of failure.
    EXPECT_FALSE(StreamTools::DeserializeObjectFromFilePath<Sample>(dir / "bad.json", VornSys::Tools::JsonSettings{}));
    EXPECT_FALSE(StreamTools::DeserializeObject<Sample>("{oops", none));
    EXPECT_FALSE(StreamTools::DeserializeObject<Sample>("{oops", VornSys::Tools::JsonSettings{}));
    EXPECT_EQ(log.Count(), 0u);
}

TEST(StreamToolsJson, WriteErrorsReachTheCaller) {
    // Writing has no empty result to return, so an error leaves as an exception instead of a log
    // line.
    EXPECT_THROW(StreamTools::SerializeObject(Sample{1, std::string("\xFF")}), std::exception);  // not UTF-8
}

namespace {
// Writes Mode as a name, reads it back.
class ModeAsName : public VornSys::Tools::JsonConverterFor<Mode> {
public:
    // Two names cover three enumerators: Many is written as "Off" and therefore reads back as Off.
    void Write(Json& out, const Mode& v) const override { out = v == Mode::On ? "On" : "Off"; }
    // A value that is not the string "On", a number included, compares unequal and gives Off
    // instead of an error.
    void Read(const Json& in, Mode& v) const override { v = in == "On" ? Mode::On : Mode::Off; }
};
}  // namespace

TEST(StreamToolsJson, ConvertersAndSettingsApplyToOneCall) {
    struct WithMode {
        Mode m = Mode::On;
        std::int32_t n = 1;
        VORN_JSON_RECORD(WithMode, m, n)
    };
    // Converters are passed with the call and not registered anywhere. The same record written
    // without them gives the number 1 again.
    VornSys::Tools::JsonConverters conv{std::make_shared<ModeAsName>()};
    EXPECT_EQ(StreamTools::SerializeObject(WithMode{}, conv), R"({"m":"On","n":1})");
    EXPECT_EQ(StreamTools::SerializeObject(WithMode{}), R"({"m":1,"n":1})");
    auto back = StreamTools::DeserializeObject<WithMode>(R"({"m":"On"})", conv);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->m, Mode::On);
    VornSys::Tools::JsonSettings settings;
    settings.Indented = true;
    // Affects the two reads below. An object holding a list is 2 levels and passes; a list within
    // that list makes 3 and is refused.
    settings.MaxDepth = 2;
    // Indenting uses two spaces per level and adds no line break at the end.
    EXPECT_EQ(StreamTools::SerializeObject(WithMode{}, settings), "{\n  \"m\": 1,\n  \"n\": 1\n}");
    EXPECT_TRUE(StreamTools::DeserializeObject<Everything>(R"({"list":[1]})", settings));
    EXPECT_FALSE(StreamTools::DeserializeObject<Everything>(R"({"any":[[1]]})", settings));
}
