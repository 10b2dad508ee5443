// Binary object files as a crash, another program or a hostile download may have left them.
// The first byte chooses the form: even, the rest is the payload of a record file (so mutations
// reach the fields); odd, the rest is a whole file, header included.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/BinaryRecord.h"
#include "framework/StringIntDic.h"

namespace {

enum class Kind : std::int16_t { A = 1, B = 2 };

struct Leaf {
    std::string Name;
    double Weight = 0;
    float Scale = 0;
    VORN_JSON_RECORD(Leaf, Name, Weight, Scale)
};

// Every kind of field the format has, and a reference to its own type.
struct Node {
    bool Flag = false;
    std::int8_t I8 = 0;
    std::uint16_t U16 = 0;
    std::int32_t I32 = 0;
    std::uint64_t U64 = 0;
    Kind Type = Kind::A;
    std::optional<std::string> Label;
    std::vector<Leaf> Leaves;
    std::vector<std::vector<std::int32_t>> Grid;
    Corvalo::StringIntDic Scores;
    VornSys::Tools::Json Extra;
    std::unique_ptr<Node> Next;
    std::optional<Leaf> Maybe;
    VORN_JSON_RECORD(Node, Flag, I8, U16, I32, U64, Type, Label, Leaves, Grid, Scores, Extra, Next, Maybe)
    VORN_BINARY_RECORD("Fuzz.Node", 1)
};

std::optional<Node> Read(const std::vector<std::uint8_t>& file) {
    try {
        return VornSys::Tools::FromBinary<Node>(file);
    } catch (const VornSys::Tools::BinaryFormatError&) {
        return std::nullopt;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    std::vector<std::uint8_t> rest(data + 1, data + size);
    std::vector<std::uint8_t> file =
        data[0] % 2 == 0 ? VornSys::Tools::BinaryDetail::Frame(Node::BinaryTypeKey, Node::BinaryVersion, rest) : rest;
    std::optional<Node> node = Read(file);
    if (!node) return 0;
    // What was read writes, and what that writes reads back to the same bytes.
    std::vector<std::uint8_t> written = VornSys::Tools::ToBinary(*node);
    std::optional<Node> again = Read(written);
    if (!again || VornSys::Tools::ToBinary(*again) != written) __builtin_trap();
    return 0;
}
