/*
 * Checks a decoder that reads the Params list straight from a JSON text, or declines and lets the
 * caller pass in the list that the full reader produced. The first test sends each table row
 * through both readers, compares which way the decoder went, hands over the full reader's list
 * where it declined, and then compares items one by one. The second reuses one decoder for several
 * texts and looks for remains of the earlier list.
 */
#include <gtest/gtest.h>

#include <string>

#include "bridge/NativeMethodParams.h"
#include "bridge/ParamDecoder.h"
#include "framework/StreamTools.h"
#include "support/LogCapture.h"

namespace {

using Corvalo::NativeMethodParams;
using Corvalo::ParamDecoder;
using Corvalo::ParamItem;
using VornSys::Tools::StreamTools;

// A false flag does not mean bad JSON: nested lists inside Params are valid, yet they too are left
// to the full reader.
struct DecodeCase {
    std::string text;
    bool inPlace;  // decoded in place; otherwise left to the full reader
};

// Builds nested arrays, so Deep(2) gives [[]].
std::string Deep(int levels) { return std::string(levels, '[') + std::string(levels, ']'); }

const DecodeCase kCases[] = {
    {R"({"Params":[512.5,"1024.25"]})", true},
    {R"({"params":[1,2]})", true},
    {R"({"PARAMS":["a"],"other":{"x":[1,2,{"y":null}]}})", true},
    {R"( { "Params" : [ 1 , "two" ] } )", true},
    {R"({})", true},
    {R"({"Params":null})", true},
    {R"({"Params":[]})", true},
    {R"({"Params":[-0,-0.0,0.0,9223372036854775807,9223372036854775808,18446744073709551615,-9223372036854775808]})",
     true},
    {R"({"Params":[1e-400,0.1,1e308,2.5e-320,true,false,null,"\u00e9\u0000x","\ud83d\ude00","\"\\\/\b\f\n\r\t"]})",
     true},
    {R"({"Params":["日本"],"Other":"é"})", true},
    // The reader applies every key that matches; with two, it decides.
    {R"({"Params":[1],"params":[2]})", false},
    {R"({"Params":[1],"Params":[2]})", false},
    {R"({"Params":[[1,2],{"a":1}]})", false},
    {R"({"Params":[18446744073709551616]})", false},
    {R"({"Params":[1e400]})", false},
    {R"({"Params":5})", false},
    {R"({"Params":{"a":1}})", false},
    {R"(null)", false},
    {R"([1,2])", false},
    {R"("x")", false},
    {"", false},
    {"   ", false},
    {R"({"Params":[1]} x)", false},
    {R"({"Params":[1]}{})", false},
    {R"({"Params":[1]})" + std::string(1, '\0'), false},
    {R"({"Params":["x"]})" + std::string(1, '\0') + R"({"Params":["y"]})", false},
    {R"({"Params":[1],})", false},
    {R"({"Params":[01]})", false},
    {"{\"Params\":[\"a\tb\"]}", false},
    {"\xEF\xBB\xBF{\"Params\":[1]}", false},
    {R"({"Params":["\udc00"]})", false},
    {R"({"Params":["\ud800x"]})", false},
    {"{\"Params\":[\"\xC3\x28\"]}", false},
    {"{\"Params\":[1],\"deep\":" + Deep(100) + "}", false},
    {"{\"Params\":[1],\"deep\":" + Deep(200) + "}", false},
    {"{\"Params\":[1],\"deep\":" + Deep(20) + "}", true},
};

// In place or not, the list is the full reader's.
TEST(ParamDecoder, DecodesAsTheFullReaderDoes) {
    VornTest::LogCapture log;
    // One decoder serves all rows, so a list left over from one row would show up in the next.
    ParamDecoder decoder;
    for (const DecodeCase& c : kCases) {
        SCOPED_TRACE(c.text);
        const auto full = StreamTools::DeserializeObject<NativeMethodParams>(c.text);
        const bool inPlace = decoder.DecodeInPlace(c.text);
        EXPECT_EQ(inPlace, c.inPlace);
        // The full reader may have returned nothing at all; nullopt then leaves the decoder
        // without a list.
        if (!inPlace) decoder.Adopt(full ? full->Params : std::nullopt);
        ASSERT_EQ(decoder.HasList(), full && full->Params.has_value());
        if (!decoder.HasList()) continue;
        // Sizes must agree before the loop, which uses one index for both lists.
        ASSERT_EQ(decoder.Items().size(), full->Params->size());
        for (std::size_t i = 0; i < decoder.Items().size(); ++i)
            EXPECT_TRUE(decoder.Items()[i] == ParamItem::Of((*full->Params)[i])) << "item " << i;
    }
}

TEST(ParamDecoder, EachTextReplacesTheLastList) {
    ParamDecoder decoder;
    ASSERT_TRUE(decoder.DecodeInPlace(R"({"Params":["a","b","c"]})"));
    // One item after three: if the old items stayed, the size would be 3.
    ASSERT_TRUE(decoder.DecodeInPlace(R"({"Params":["longer than any small-string buffer"]})"));
    ASSERT_EQ(decoder.Items().size(), 1u);
    EXPECT_EQ(decoder.Items()[0].text, "longer than any small-string buffer");
    // Adopting nothing has to empty Items as well as clear HasList.
    decoder.Adopt(std::nullopt);
    EXPECT_FALSE(decoder.HasList());
    EXPECT_TRUE(decoder.Items().empty());
    const std::string big = "{\"Params\":[\"" + std::string(100000, 'x') + "\"]}";
    ASSERT_TRUE(decoder.DecodeInPlace(big));
    EXPECT_EQ(decoder.Items()[0].text.size(), 100000u);
}

}  // namespace
