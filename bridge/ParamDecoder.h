#pragma once
#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/ParamConvert.h"
#include "engine/core/Export.h"
#include "framework/JsonRecord.h"

namespace Corvalo {

// The argument list of one host command, {"Params":[...]}, decoded in place: the items are views
// into the decoder's own storage, which it keeps from one text to the next, so a command in the
// steady state allocates nothing to decode. The bridge's own (exported for its tests).
//
// DecodeInPlace takes the texts it can decide exactly as the full JSON record reader would: a JSON
// object with at most one key that reads as "Params", whose value is null or an array of plain
// values. Everything else (malformed text, a text that is not an object, nested items, several
// such keys, deep nesting) is left to the full reader, whose result Adopt takes, so the outcome
// and every log line stay those of that reader.
class VORN_SYS_API ParamDecoder {
public:
    ParamDecoder();
    ~ParamDecoder();
    ParamDecoder(const ParamDecoder&) = delete;
    ParamDecoder& operator=(const ParamDecoder&) = delete;

    // False: the text is the full reader's to decide; hand its list to Adopt.
    bool DecodeInPlace(std::string_view text) noexcept;
    void Adopt(std::optional<std::vector<VornSys::Tools::Json>> list);

    // False when the text gave no list ("Params" absent or null, or a text the reader refused).
    bool HasList() const { return hasList_; }
    std::span<const ParamItem> Items() const { return items_; }

private:
    struct Parser;
    std::unique_ptr<Parser> parser_;
    std::vector<ParamItem> items_;
    std::optional<std::vector<VornSys::Tools::Json>> adopted_;
    bool hasList_ = false;
};

}  // namespace Corvalo
