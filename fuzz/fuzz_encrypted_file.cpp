// Encrypted module reader: the stream form over any bytes, read in chunks as small as one byte.
// Never crashes; an unmarked stream comes back unchanged and keeps its length; a marked stream is
// emptied, and whatever decrypts encrypts back to the very same bytes. The piece form that module
// loading uses agrees with it: it succeeds exactly when the stream form does, with the same bytes.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "startup/AESEncrypt.h"
#include "startup/PatchStream.h"

namespace {

using namespace VornSys::Patch::Encryption;

// Hands out at most `step` bytes per read.
class ChunkedStream : public MemoryStream {
public:
    ChunkedStream(std::vector<uint8_t> bytes, size_t step) : MemoryStream(std::move(bytes)), step_(step) {}
    size_t Read(std::span<uint8_t> buffer) override { return MemoryStream::Read(buffer.first(std::min(buffer.size(), step_))); }

private:
    size_t step_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    size_t step = 1 + data[0] % 7;
    std::vector<uint8_t> bytes(data + 1, data + size);
    const std::string_view key = "c2FtcGxlIGtleSB0ZXh0";
    bool marked = bytes.size() >= AESEncrypt::AES_HEAD.size() &&
                  std::memcmp(bytes.data(), AESEncrypt::AES_HEAD.data(), AESEncrypt::AES_HEAD.size()) == 0;
    ChunkedStream stream(bytes, step);
    auto result = AESEncrypt::Decrypt(stream, key);
    if (!marked) {
        if (!result || *result != bytes || stream.Length() != bytes.size()) std::abort();
        return 0;
    }
    if (stream.Length() != 0) std::abort();
    std::vector<uint8_t> pieces;
    bool whole = AESEncrypt::DecryptTo(std::span(bytes).subspan(10), key, [&](std::span<const uint8_t> piece) {
        pieces.insert(pieces.end(), piece.begin(), piece.end());
        return true;
    });
    if (whole != result.has_value() || (whole && pieces != *result)) std::abort();
    if (result) {
        auto again = AESEncrypt::Encrypt(*result, key);
        if (!again || again->size() != bytes.size() - 10 || std::memcmp(again->data(), bytes.data() + 10, again->size()) != 0)
            std::abort();
    }
    return 0;
}
