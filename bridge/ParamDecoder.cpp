#include "bridge/ParamDecoder.h"

#include <simdjson.h>

#include <algorithm>

#include "engine/core/AsciiCase.h"

namespace Corvalo {
namespace {

// Well below the full reader's nesting cap, so that any text the cap refuses is left to it.
constexpr std::size_t kMaxDepth = 64;
constexpr std::size_t kInitialCapacity = 4096;

}  // namespace

// simdjson reads up to SIMDJSON_PADDING bytes past the end of its input: the text is copied into
// a padded buffer that keeps its capacity.
struct ParamDecoder::Parser {
    simdjson::dom::parser dom;
    std::string padded;
};

ParamDecoder::ParamDecoder() : parser_(std::make_unique<Parser>()) {
    if (parser_->dom.allocate(kInitialCapacity, kMaxDepth) != simdjson::SUCCESS) throw std::bad_alloc();
    items_.reserve(8);
}

ParamDecoder::~ParamDecoder() = default;

bool ParamDecoder::DecodeInPlace(std::string_view text) noexcept {
    try {
        Parser& p = *parser_;
        if (text.size() > p.dom.capacity() &&
            p.dom.allocate(std::max(text.size(), 2 * p.dom.capacity()), kMaxDepth) != simdjson::SUCCESS)
            return false;
        if (p.padded.size() < text.size() + simdjson::SIMDJSON_PADDING)
            p.padded.resize(std::max(text.size(), 2 * p.padded.size()) + simdjson::SIMDJSON_PADDING);
        std::copy(text.begin(), text.end(), p.padded.begin());

        simdjson::dom::element root;
        if (p.dom.parse(p.padded.data(), text.size(), false).get(root) != simdjson::SUCCESS) return false;
        simdjson::dom::object object;
        if (root.get_object().get(object) != simdjson::SUCCESS) return false;

        // The reader applies every key that matches, in order: with two of them the outcome
        // depends on how it keeps duplicates, so it decides.
        simdjson::dom::element params;
        int matches = 0;
        for (const auto field : object) {
            if (!Engine::EqualsIgnoreCase(field.key, "Params")) continue;
            if (++matches > 1) return false;
            params = field.value;
        }
        items_.clear();
        adopted_.reset();
        if (matches == 0 || params.is_null()) {
            hasList_ = false;
            return true;
        }
        simdjson::dom::array list;
        if (params.get_array().get(list) != simdjson::SUCCESS) return false;

        using Kind = ParamItem::Kind;
        for (const simdjson::dom::element value : list) {
            ParamItem item;
            switch (value.type()) {
                case simdjson::dom::element_type::STRING:
                    item.kind = Kind::Text;
                    item.text = value.get_string().value_unsafe();
                    break;
                case simdjson::dom::element_type::INT64:
                    item.kind = Kind::Integer;
                    item.integer = value.get_int64().value_unsafe();
                    break;
                case simdjson::dom::element_type::UINT64:
                    item.kind = Kind::Unsigned;
                    item.unsignedInteger = value.get_uint64().value_unsafe();
                    break;
                case simdjson::dom::element_type::DOUBLE:
                    item.kind = Kind::Real;
                    item.real = value.get_double().value_unsafe();
                    break;
                case simdjson::dom::element_type::BOOL:
                    item.kind = Kind::Boolean;
                    item.boolean = value.get_bool().value_unsafe();
                    break;
                case simdjson::dom::element_type::NULL_VALUE:
                    break;
                default:
                    // A nested item's text form is the reader's JSON text of it.
                    items_.clear();
                    return false;
            }
            items_.push_back(item);
        }
        hasList_ = true;
        return true;
    } catch (...) {
        items_.clear();
        return false;
    }
}

void ParamDecoder::Adopt(std::optional<std::vector<VornSys::Tools::Json>> list) {
    items_.clear();
    adopted_ = std::move(list);
    hasList_ = adopted_.has_value();
    if (!adopted_) return;
    for (const VornSys::Tools::Json& item : *adopted_) items_.push_back(ParamItem::Of(item));
}

}  // namespace Corvalo
