/*
 * Plays the host application for a run and prints what the stage tells it. FakeStageHost gives a
 * fake Java backend its answers and installs it; each notification the stage sends is turned into
 * JSON and passed to StageOutput, which writes the line and counts the name. TraceEvents adds the
 * message center's events to the same output, but these are not counted. The reply functions and
 * event handlers hold a reference to the StageOutput, so it has to outlive both the host and the
 * tokens.
 */
#include "apps/vornstage/StageHost.h"

#include <algorithm>
#include <filesystem>

#include "bridge/MessageCenter.h"
#include "bridge/NativeBridge.h"
#include "engine/core/Time.h"
#include "engine/java/Interop.h"
#include "framework/JsonRecord.h"

namespace VornStage {
namespace {

using Json = nlohmann::ordered_json;
namespace J = Engine::Java;

// A null text or null object prints as JSON null, and an object otherwise as its ToString text.
// Floats go through the same helper as in the event arguments, so both kinds of line print them
// alike.
Json ToJson(const J::Value& v) {
    switch (v.GetKind()) {
        case J::Kind::Int: return v.AsInt();
        case J::Kind::Bool: return v.AsBool();
        case J::Kind::Float: return VornSys::Tools::JsonDetail::FloatToJson(v.AsFloat());
        case J::Kind::Long: return v.AsLong();
        case J::Kind::Text: return v.AsText() ? Json(*v.AsText()) : Json(nullptr);
        case J::Kind::Object: return v.IsNull() ? Json(nullptr) : Json(v.ToString());
        case J::Kind::Void: break;
    }
    return nullptr;
}

// One overload for each argument type the events carry; an event with a new type needs its own
// here for Watch to print it.
Json ArgJson(const std::string& v) { return v; }
Json ArgJson(bool v) { return v; }
Json ArgJson(std::int32_t v) { return v; }
Json ArgJson(float v) { return VornSys::Tools::JsonDetail::FloatToJson(v); }
Json ArgJson(const std::vector<std::string>& v) { return v; }

template <typename... A>
void Watch(std::vector<std::shared_ptr<VornSys::Base::IRelease>>& tokens, StageOutput& output, const char* name,
           VornSys::Base::SimpleEvent<A...>& event) {
    std::string eventName = name;
    // Json::array is needed because a plain braced list of two values whose first is a text could
    // be read as an object pair. The name is copied into the handler, so it does not depend on the
    // caller's pointer.
    tokens.push_back(event.Subscribe(typename VornSys::Base::SimpleEvent<A...>::Handler(
        [&output, eventName](const A&... args) { output.Event(eventName, Json::array({ArgJson(args)...})); })));
}

}  // namespace

// Callers hold mutex_, which keeps lines from different threads whole. Text that is not valid
// UTF-8 gets replacement characters, where the default handling would throw.
void StageOutput::Line(const Json& line) {
    std::string text = line.dump(-1, ' ', false, Json::error_handler_t::replace);
    text += '\n';
    std::fwrite(text.data(), 1, text.size(), out_);
    std::fflush(out_);
}

void StageOutput::Notification(const std::string& call, const Json& args) {
    Json line;
    line["frame"] = Engine::Time::FrameCount();
    line["call"] = call;
    line["args"] = args;
    std::lock_guard<std::mutex> lock(mutex_);
    Line(line);
    // Counted under the same lock and after the line is written, so whoever sees the new count can
    // rely on the line being out already.
    ++counts_[call];
}

void StageOutput::Event(const std::string& event, const Json& args) {
    Json line;
    line["frame"] = Engine::Time::FrameCount();
    line["event"] = event;
    line["args"] = args;
    std::lock_guard<std::mutex> lock(mutex_);
    Line(line);
}

int StageOutput::Count(const std::string& call) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = counts_.find(call);
    return it == counts_.end() ? 0 : it->second;
}

// The list decides which calls get printed and counted: with the fake host, a wait for any other
// name stays at zero and runs to its bound.
const std::vector<std::string>& NotificationNames() {
    static const std::vector<std::string> names = {
        "unityLoadComplete",       "unityUpdateError",         "unitySwitchSceneComplete",
        "unityResourcesUpdate",    "unitySetStageInfo",        "unitySetQualitySettings",
        "unityGetModelIcon",       "unitySetCurrentSceneType", "unityCharacterCustomizationComplete",
        "unitySetCustomCharacterBtnActive"};
    return names;
}

FakeStageHost::FakeStageHost(const StageConfig& config, StageOutput& output)
    : fake_(std::make_shared<J::FakeBackend>(J::FakeCallLog::None)) {
    const char* cls = Corvalo::NativeBridge::kHostClass;
    host_ = fake_->NewInstance(cls);
    fake_->SetStaticField(cls, "INSTANCE", host_);
    fake_->Reply(cls, "unityGetAppInfo", config.appInfoReply ? J::Value(*config.appInfoReply) : J::Value::NullText());
    fake_->Reply(cls, "unityGetCharacterConfigPath",
                 config.characterConfigPath ? J::Value(*config.characterConfigPath) : J::Value::NullText());
    // The replies capture copies of the settings, so they do not depend on the lifetime of
    // `config`.
    std::optional<std::vector<std::string>> assets = config.assets;
    std::string streaming = config.streamingPath;
    fake_->Reply(cls, "CheckAssetExist", [assets, streaming](const J::FakeCall& call) -> J::Value {
        if (call.args.empty() || call.args[0].GetKind() != J::Kind::Text || !call.args[0].AsText()) return false;
        const std::string& path = *call.args[0].AsText();
        // A given list is matched by exact text, without looking at the disk.
        if (assets) return std::find(assets->begin(), assets->end(), path) != assets->end();
        // Keeps the lookup below the streaming folder. The ".." test is on the raw text, so "a..b"
        // is turned down as well as "../x".
        if (streaming.empty() || path.empty() || path.front() == '/' || path.find("..") != std::string::npos) return false;
        std::error_code ec;
        return std::filesystem::is_regular_file(std::filesystem::path(streaming) / path, ec);
    });
    for (const std::string& name : NotificationNames()) {
        fake_->Reply(cls, name, [&output, name](const J::FakeCall& call) -> J::Value {
            Json args = Json::array();
            for (const J::Value& v : call.args) args.push_back(ToJson(v));
            output.Notification(name, args);
            return J::Value();
        });
    }
    // Installed last, when every reply is registered. The backend that was there before is kept
    // for the destructor to put back, so nested hosts must end in reverse order.
    previous_ = J::SetBackend(fake_);
}

FakeStageHost::~FakeStageHost() { J::SetBackend(previous_); }

std::vector<std::shared_ptr<VornSys::Base::IRelease>> TraceEvents(StageOutput& output) {
    std::vector<std::shared_ptr<VornSys::Base::IRelease>> t;
    Corvalo::MessageCenter::ForEachEvent([&](const char* name, auto& event) { Watch(t, output, name, event); });
    return t;
}

}  // namespace VornStage
