#include "engine/assets/SceneDescription.h"

namespace Engine::Assets {
namespace {
using Json = nlohmann::ordered_json;

Json ParseObject(std::string_view text) {
    // The parser ends its input at a NUL byte; JSON text never holds one (not even in a string), so
    // a text with one is refused rather than read up to it.
    if (text.find('\0') != std::string_view::npos) return Json();
    Json j = Json::parse(text.begin(), text.end(), nullptr, false);
    return j.is_object() ? j : Json();
}

bool IsInt32(const Json& j) {
    if (j.is_number_unsigned()) return j.get<uint64_t>() <= INT32_MAX;
    if (!j.is_number_integer()) return false;
    int64_t v = j.get<int64_t>();
    return v >= INT32_MIN && v <= INT32_MAX;
}
}  // namespace

std::string SceneDescription::ToJson() const {
    Json objs = Json::array();
    for (const auto& o : objects) {
        Json comps = Json::array();
        for (const auto& c : o.components) comps.push_back(Json{{"type", c.type}, {"fields", c.fields}});
        objs.push_back(Json{{"name", o.name}, {"tag", o.tag}, {"active", o.active}, {"parent", o.parent},
                            {"components", comps}});
    }
    return Json{{"objects", objs}}.dump(1);
}

Result<SceneDescription> SceneDescription::Parse(std::string_view text) {
    auto fail = [](const std::string& why) { return Failure{"scene: " + why}; };
    if (text.size() > kMaxTextSize) return fail("too large");
    Json j = ParseObject(text);
    if (!j.is_object()) return fail("not a JSON object");
    auto objs = j.find("objects");
    if (objs == j.end() || !objs->is_array()) return fail("no objects array");
    if (objs->size() > kMaxObjects) return fail("too many objects");
    SceneDescription s;
    s.objects.reserve(objs->size());
    for (const auto& o : *objs) {
        std::string at = "object " + std::to_string(s.objects.size());
        if (!o.is_object()) return fail(at + " is not an object");
        SceneObjectDescription d;
        auto name = o.find("name");
        if (name == o.end() || !name->is_string()) return fail(at + " has no name");
        d.name = name->get<std::string>();
        if (auto t = o.find("tag"); t != o.end()) {
            if (!t->is_string()) return fail(at + " has a tag that is not text");
            d.tag = t->get<std::string>();
        }
        if (auto a = o.find("active"); a != o.end()) {
            if (!a->is_boolean()) return fail(at + " has an active flag that is not a bool");
            d.active = a->get<bool>();
        }
        if (auto p = o.find("parent"); p != o.end()) {
            if (!IsInt32(*p)) return fail(at + " has a parent that is not an index");
            d.parent = static_cast<int32_t>(p->get<int64_t>());
            if (d.parent < -1 || d.parent >= static_cast<int64_t>(s.objects.size()))
                return fail(at + " names a parent that is not an earlier object");
        }
        if (auto cs = o.find("components"); cs != o.end()) {
            if (!cs->is_array()) return fail(at + " has components that are not an array");
            for (const auto& c : *cs) {
                auto type = c.is_object() ? c.find("type") : c.end();
                if (!c.is_object() || type == c.end() || !type->is_string() || type->get<std::string>().empty())
                    return fail(at + " has a component without a type name");
                SceneComponentDescription cd;
                cd.type = type->get<std::string>();
                if (auto f = c.find("fields"); f != c.end()) {
                    if (!f->is_object()) return fail(at + " has component fields that are not an object");
                    cd.fields = *f;
                }
                d.components.push_back(std::move(cd));
            }
        }
        s.objects.push_back(std::move(d));
    }
    return s;
}

std::string AssetRecord::ToJson() const { return Json{{"type", type}, {"fields", fields}}.dump(1); }

Result<AssetRecord> AssetRecord::Parse(std::string_view text) {
    auto fail = [](const std::string& why) { return Failure{"asset record: " + why}; };
    if (text.size() > kMaxTextSize) return fail("too large");
    Json j = ParseObject(text);
    if (!j.is_object()) return fail("not a JSON object");
    auto type = j.find("type");
    auto fields = j.find("fields");
    if (type == j.end() || !type->is_string() || type->get<std::string>().empty()) return fail("no type name");
    if (fields == j.end() || !fields->is_object()) return fail("no fields object");
    AssetRecord r;
    r.type = type->get<std::string>();
    r.fields = *fields;
    return r;
}

}  // namespace Engine::Assets
