/*
 * Receives the host's commands as text and turns them into MessageCenter events. Awake registers
 * one handler per row of the command table; a handler decodes its text into a parameter list,
 * converts the items by position and broadcasts the typed values. While the application is without
 * focus, some commands are dropped, others still run, and changeModel keeps its latest text for
 * replay on resume. Decoders come from a pool indexed by nesting depth, so a command raised from
 * inside an event handler does not overwrite the list of the outer one.
 */
#include "bridge/NativeBridge.h"

#include <exception>
#include <mutex>

#include "bridge/MessageCenter.h"
#include "bridge/NativeMethodParams.h"
#include "bridge/ParamConvert.h"
#include "bridge/ParamDecoder.h"
#include "engine/core/ComponentRegistry.h"
#include "framework/LogManager.h"
#include "framework/StreamTools.h"

namespace Corvalo {

VORN_REGISTER_COMPONENT(NativeBridge, "Corvalo.NativeBridge")

namespace {

using VornSys::Base::LogManager;
using VornSys::Tools::Json;
using Items = std::span<const ParamItem>;
using C = ParamConvert;

// A function-local static is built on first use, so the settings also work when called during
// static initialisation of other files.
std::mutex& SettingsMutex() {
    static std::mutex m;
    return m;
}
// Hands out a reference to shared state; callers hold SettingsMutex for as long as they use it.
std::string& ObjectNameSetting() {
    static std::string name = "NativeBridge";
    return name;
}

// The guard of a command with an argument: every exception, a handler's too, ends in one line.
template <typename F>
void Guarded(std::string_view logName, std::string_view data, F&& body) {
    try {
        // The body contains the broadcast as well as the decoding, so an exception from a
        // subscriber stops here and does not reach the code that delivered the message.
        body();
    } catch (...) {
        LogManager::LogError(logName, " UnityError: ", data, "  ", std::current_exception());
    }
}

// The guard of a command without an argument.
template <typename F>
void GuardedNoArg(std::string_view logName, F&& body) {
    try {
        body();
    } catch (...) {
        // There is no host text to show, so the line holds just the command and the exception.
        LogManager::LogError(logName, " UnityError: ", std::current_exception());
    }
}

// Null and empty text become the same empty view, so the commands treat them alike.
std::string_view TextOf(NativeBridge::Text data) { return data ? *data : std::string_view(); }

// One row of the dispatch table. Exactly one of the two method pointers is set, and
// RegisterCommands tells the kinds apart by testing withText.
struct Command {
    const char* name;
    void (NativeBridge::*withText)(NativeBridge::Text);
    void (NativeBridge::*noText)();
};

// The strings are the method names under which the host's messages arrive, so changing one breaks
// the host's calls even though the code still compiles.
const Command kCommands[] = {
    {"zoomModel", &NativeBridge::zoomModel, nullptr},
    {"lockModel", &NativeBridge::lockModel, nullptr},
    {"selectModel", &NativeBridge::selectModel, nullptr},
    {"changeModel", &NativeBridge::changeModel, nullptr},
    {"startCycleMotion", &NativeBridge::startCycleMotion, nullptr},
    {"startHelloMotion", nullptr, &NativeBridge::startHelloMotion},
    {"stopLipMotion", nullptr, &NativeBridge::stopLipMotion},
    {"startLipMotionPinyin", &NativeBridge::startLipMotionPinyin, nullptr},
    {"setScreenSize", &NativeBridge::setScreenSize, nullptr},
    {"refreshBackground", nullptr, &NativeBridge::refreshBackground},
    {"changeBackground", &NativeBridge::changeBackground, nullptr},
    {"changeBackgroundDirect", &NativeBridge::changeBackgroundDirect, nullptr},
    {"setStageInfo", &NativeBridge::setStageInfo, nullptr},
    {"setStageInfoV2", &NativeBridge::setStageInfoV2, nullptr},
    {"setModelIconPath", &NativeBridge::setModelIconPath, nullptr},
    {"setJuvoFile", &NativeBridge::setJuvoFile, nullptr},
    {"setStageType", &NativeBridge::setStageType, nullptr},
    {"setSongName", &NativeBridge::setSongName, nullptr},
    {"changeOrientation", &NativeBridge::changeOrientation, nullptr},
    {"setSongTime", &NativeBridge::setSongTime, nullptr},
    {"showLyric", &NativeBridge::showLyric, nullptr},
    {"changeQualitySettings", &NativeBridge::changeQualitySettings, nullptr},
    {"freezeScreen", &NativeBridge::freezeScreen, nullptr},
    {"getQualitySettings", nullptr, &NativeBridge::getQualitySettings},
    {"optimalQualitySettings", &NativeBridge::optimalQualitySettings, nullptr},
    {"nativeOnTouchesBegan", &NativeBridge::nativeOnTouchesBegan, nullptr},
    {"nativeOnTouchesEnded", &NativeBridge::nativeOnTouchesEnded, nullptr},
    {"nativeOnTouchesMoved", &NativeBridge::nativeOnTouchesMoved, nullptr},
    {"startCharacterCustomization", &NativeBridge::startCharacterCustomization, nullptr},
    {"completeCharacterCustomization", nullptr, &NativeBridge::completeCharacterCustomization},
    {"getCurrentSceneType", nullptr, &NativeBridge::getCurrentSceneType},
    {"startMainScene", nullptr, &NativeBridge::startMainScene},
};
// Stops the build when a row is added or lost without this count being changed on purpose.
static_assert(std::size(kCommands) == 32);

}  // namespace

// ---- settings ----

std::string NativeBridge::ObjectName() {
    std::lock_guard<std::mutex> lock(SettingsMutex());
    // The return value is copied while the lock is still held, so a concurrent SetObjectName
    // cannot change it halfway.
    return ObjectNameSetting();
}

// Awake reads the name, so a change takes effect for a bridge that wakes later; an object already
// awake is not renamed.
void NativeBridge::SetObjectName(std::string name) {
    std::lock_guard<std::mutex> lock(SettingsMutex());
    ObjectNameSetting() = std::move(name);
}

const std::vector<std::string>& NativeBridge::CommandNames() {
    // Built once from the table and kept, so the returned reference stays valid and the order is
    // that of the rows.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const Command& c : kCommands) out.emplace_back(c.name);
        return out;
    }();
    return names;
}

// ---- creation, focus ----

NativeBridge::NativeBridge() = default;
NativeBridge::~NativeBridge() = default;

void NativeBridge::Awake() {
    // The base class runs first because the check below needs the singleton instance to be
    // settled.
    UnitySingleton<NativeBridge>::Awake();
    const std::string name = ObjectName();
    if (Instance() != this) {
        // A duplicate is destroyed at the end of the frame; until then it must not take the
        // host's messages from the bridge that stays.
        if (gameObject()->name() == name) gameObject()->SetName(name + " (duplicate)");
        // Leaving here also skips RegisterCommands, so a duplicate gets no command handlers.
        return;
    }
    gameObject()->SetName(name);
    RegisterCommands();
}

void NativeBridge::RegisterCommands() {
    // Two pointers per method keep each std::function free of a heap block; delivery copies it.
    for (const Command& c : kCommands) {
        // The row lives in a static array, so the captured pointer stays valid long after this
        // loop. The captured this ties each handler to the bridge that registered it.
        const Command* cmd = &c;
        if (c.withText)
            RegisterHostMethod(c.name, HostMethod([this, cmd](const std::string& text) { (this->*cmd->withText)(text); }));
        else
            RegisterHostMethod(c.name, HostMethod([this, cmd](const std::string&) { (this->*cmd->noText)(); }));
    }
}

// Keeps the pause flag and, on regaining focus, replays the model change that arrived during the
// pause.
void NativeBridge::OnApplicationFocus(bool hasFocus) {
    // Must be updated before the replay below: with the flag still set, changeModel would store
    // the text again and raise nothing.
    isUnityPause = !hasFocus;
    LogManager::Log(hasFocus ? "Unity Resume! " : "Unity Paused! ");
    // No value and an empty text both mean that nothing is waiting.
    if (hasFocus && cachedTargetCharacterID && !cachedTargetCharacterID->empty()) {
        const std::string pending = *cachedTargetCharacterID;  // changeModel replaces the field
        changeModel(pending);
        // After a successful replay the field is empty and the line shows no text. A text that
        // failed to decode is still there, so it is shown and tried again at the next focus.
        LogManager::Log("Unity Resume! ", cachedTargetCharacterID ? *cachedTargetCharacterID : std::string());
    }
}

// ---- decoding ----

std::optional<std::vector<Json>> NativeBridge::DeserializeParams(std::string_view data) {
    // Both failures, a record that comes back null and an exception while reading, end as nullopt
    // with their own log line. A list that was read but is empty is still a value, so the caller
    // can tell the two apart.
    try {
        auto record = VornSys::Tools::StreamTools::DeserializeObject<NativeMethodParams>(data);
        if (!record) {
            LogManager::LogError("methodParams is Null");
            return std::nullopt;
        }
        // The record is local, so its list is moved out and not copied.
        return std::move(record->Params);
    } catch (...) {
        LogManager::LogError("DeserializeParams Exception ", data, "  ", std::current_exception());
        return std::nullopt;
    }
}

bool NativeBridge::TryDeserializeParams(std::string_view data, std::size_t num, ParamDecoder& methodParams) {
    // The in-place road takes the texts whose outcome it knows to be the reader's; the reader
    // decides the rest, with its own lines.
    if (!methodParams.DecodeInPlace(data)) methodParams.Adopt(DeserializeParams(data));
    // num is a minimum: with num 2, a list of three items passes and the third is ignored, while a
    // list of one fails. Callers may index items 0 to num - 1 without a further check.
    return methodParams.HasList() && methodParams.Items().size() >= num;
}

// The common entry check of the commands. Empty text and a failed or short list have separate
// error texts, and a null one means that this case adds no line here; the result is false either
// way.
bool NativeBridge::Decode(std::string_view text, std::size_t min, ParamDecoder& params, DataErrors errors) {
    if (text.empty()) {
        if (errors.empty) LogManager::LogError(errors.empty, text);
        return false;
    }
    if (!TryDeserializeParams(text, min, params)) {
        if (errors.shortList) LogManager::LogError(errors.shortList, text);
        return false;
    }
    return true;
}

// Hands out the decoder at the current depth and adds one only when none exists there yet.
// Example: an outer command uses decoder 0; a command its handler sends uses decoder 1; once both
// have ended, the next command uses decoder 0 again. The unique_ptr keeps decoder 0 at its address
// when the vector grows, so the outer command's item span stays valid.
ParamDecoder& NativeBridge::AcquireDecoder() {
    if (decoderDepth_ == decoders_.size()) decoders_.push_back(std::make_unique<ParamDecoder>());
    return *decoders_[decoderDepth_++];
}

// If making a decoder throws, the depth has not been raised yet and the destructor does not run,
// so the count stays right.
NativeBridge::DecoderScope::DecoderScope(NativeBridge& bridge) : params(bridge.AcquireDecoder()), bridge_(bridge) {}

// Runs on early returns and exceptions too. The decoder itself stays in the pool for the next
// command; scopes must end in the reverse order of their start, which local variables guarantee.
NativeBridge::DecoderScope::~DecoderScope() { --bridge_.decoderDepth_; }

// ---- commands ----

void NativeBridge::zoomModel(Text data) {
    const std::string_view text = TextOf(data);
    Guarded("zoomModel", text, [&] {
        DecoderScope scope(*this);
        if (!Decode(text, 2, scope.params, {"zoomModel data error: ", "zoomModel data error: "})) return;
        const Items l = scope.params.Items();
        const std::int32_t i0 = C::ToInt(l[0]);
        const bool b1 = C::ToBool(l[1]);
        LogManager::Log("zoomModel : ", text);
        MessageCenter::ZoomModel.BroadCastEvent(i0, b1);
    });
}

void NativeBridge::lockModel(Text data) {
    // A request during a pause is dropped, not stored; only changeModel keeps one for later.
    if (isUnityPause) return;
    const std::string_view text = TextOf(data);
    Guarded("lockModel", text, [&] {
        DecoderScope scope(*this);
        if (!Decode(text, 2, scope.params, {"lockModel data error: ", "lockModel data error: "})) return;
        const Items l = scope.params.Items();
        const std::string s0 = C::ToText(l[0]);
        const bool b1 = C::ToBool(l[1]);
        // An empty first item ends the command without an event or a log line.
        if (s0.empty()) return;
        MessageCenter::LockModel.BroadCastEvent(s0, b1);
    });
}

void NativeBridge::selectModel(Text data) {
    if (isUnityPause) return;
    const std::string_view text = TextOf(data);
    Guarded("selectModel", text, [&] {
        DecoderScope scope(*this);
        if (!Decode(text, 2, scope.params, {"selectModel data error: ", "selectModel data error: "})) return;
        const Items l = scope.params.Items();
        const std::string s0 = C::ToText(l[0]);
        const std::int32_t i1 = C::ToInt(l[1]);
        // Checked before the info line, so a logged selectModel is one that goes on to the
        // broadcast.
        if (s0.empty()) return;
        LogManager::Log("selectModel data: ", text);
        MessageCenter::SelectModel.BroadCastEvent(s0, i1);
    });
}

void NativeBridge::changeModel(Text data) {
    if (isUnityPause) {
        // Only the latest request counts: of two texts sent during a pause, the second replaces
        // the first, and null data clears the field.
        cachedTargetCharacterID = data ? std::optional<std::string>(std::string(*data)) : std::nullopt;
        LogManager::Log("Unity Pause! ", cachedTargetCharacterID ? *cachedTargetCharacterID : std::string());
        return;
    }
    const std::string_view text = TextOf(data);
    Guarded("changeModel", text, [&] {
        if (text.empty()) {
            LogManager::LogError("changeModel data error: ", text);
            return;
        }
        // The event still goes out when an item does not parse: the error is logged and the value
        // the converter returned is used.
        auto lenientBool = [&](const ParamItem& item) {
            bool ok = false;
            const bool v = C::ToBool(item, &ok);
            if (!ok) LogManager::LogError("Parse error: ", text);
            return v;
        };
        auto lenientInt = [&](const ParamItem& item) {
            bool ok = false;
            const std::int32_t v = C::ToInt(item, &ok);
            if (!ok) LogManager::LogError("Parse error: ", text);
            return v;
        };
        DecoderScope scope(*this);
        // The longer form is tried first, since a list of six would also pass the test for four.
        if (TryDeserializeParams(text, 6, scope.params)) {
            const Items l = scope.params.Items();
            const std::string s0 = C::ToText(l[0]);
            const bool b1 = lenientBool(l[1]);
            const bool b2 = lenientBool(l[2]);
            const bool b3 = lenientBool(l[3]);
            const std::int32_t i4 = lenientInt(l[4]);
            const std::string s5 = C::ToText(l[5]);
            LogManager::Log("changeModel data: ", text);
            MessageCenter::ChangeModel.BroadCastEvent(s0, b1, b2, b3, i4, s5);
            // Empties the replay slot once the broadcast has returned. If a handler throws, this
            // line is skipped and a replayed text stays waiting.
            cachedTargetCharacterID = std::string();
        } else if (TryDeserializeParams(text, 4, scope.params)) {
            const Items l = scope.params.Items();
            const std::string s0 = C::ToText(l[0]);
            const bool b1 = lenientBool(l[1]);
            const bool b2 = lenientBool(l[2]);
            const bool b3 = lenientBool(l[3]);
            // The short form has no fifth and sixth value, so 0 and an empty text stand in for
            // them.
            MessageCenter::ChangeModel.BroadCastEvent(s0, b1, b2, b3, 0, std::string());
            cachedTargetCharacterID = std::string();
            LogManager::Log("changeModel data: ", text);
        } else {
            LogManager::LogError("changeModel data error: ", text);
        }
    });
}

void NativeBridge::startCycleMotion(Text data) {
    if (isUnityPause) return;
    const std::string_view text = TextOf(data);
    Guarded("startCycleMotion", text, [&] {
        DecoderScope scope(*this);
        if (!Decode(text, 1, scope.params, {"startCycleMotion data error: ", "startCycleMotion data error: "})) return;
        bool ok = false;
        // The item is read as an integer and widened for the event, so 3 is raised as 3.0f. A
        // failed parse is logged but does not stop the event.
        const std::int32_t i0 = C::ToInt(scope.params.Items()[0], &ok);
        if (!ok) LogManager::LogError("Parse error: ", text);
        LogManager::Log("startCycleMotion data: ", text);
        MessageCenter::StartCycleMotion.BroadCastEvent(static_cast<float>(i0));
    });
}

void NativeBridge::startHelloMotion() {
    if (isUnityPause) return;
    GuardedNoArg("startHelloMotion", [&] {
        LogManager::Log("StartHelloMotion ");
        MessageCenter::StartHelloMotion.BroadCastEvent();
    });
}

void NativeBridge::stopLipMotion() {
    if (isUnityPause) return;
    GuardedNoArg("stopLipMotion", [&] { MessageCenter::StopLipMotion.BroadCastEvent(true); });
}

void NativeBridge::startLipMotionPinyin(Text) {}

void NativeBridge::setScreenSize(Text data) {
    const std::string_view text = TextOf(data);
    Guarded("setScreenSize", text, [&] {
        DecoderScope scope(*this);
        // Both error texts are null, so this command adds no data-error line of its own for empty
        // text or a short list.
        if (!Decode(text, 2, scope.params, {nullptr, nullptr})) return;
        const Items l = scope.params.Items();
        const std::int32_t i0 = C::ToInt(l[0]);
        const std::int32_t i1 = C::ToInt(l[1]);
        LogManager::Log("setScreenSize: ", text);
        MessageCenter::SetScreenSize.BroadCastEvent(i0, i1);
    });
}

void NativeBridge::refreshBackground() { MessageCenter::RefreshBackground.BroadCastEvent(); }

void NativeBridge::changeBackground(Text data) {
    if (isUnityPause) return;
    const std::string_view text = TextOf(data);
    Guarded("changeBackground", text, [&] {
        DecoderScope scope(*this);
        if (!Decode(text, 3, scope.params, {nullptr, nullptr})) return;
        const Items l = scope.params.Items();
        const bool b0 = C::ToBool(l[0]);
        const std::string s1 = C::ToText(l[1]);
        const bool b2 = C::ToBool(l[2]);
        LogManager::Log("changeBackground: ", text);
        // The last argument is not taken from the host; an extra fourth item would have no effect.
        MessageCenter::ChangeBackground.BroadCastEvent(b0, s1, b2, false);
    });
}

void NativeBridge::changeBackgroundDirect(Text data) {
    if (isUnityPause) return;
    const std::string_view text = TextOf(data);
    // The log name starts with a capital letter, unlike the command name in the table, which
    // matters when searching the log.
    Guarded("ChangeBackgroundDirect", text, [&] {
        DecoderScope scope(*this);
        if (!Decode(text, 3, scope.params, {nullptr, nullptr})) return;
        const Items l = scope.params.Items();
        const std::int32_t i0 = C::ToInt(l[0]);
        const std::int32_t i1 = C::ToInt(l[1]);
        const bool b2 = C::ToBool(l[2]);
        LogManager::Log("ChangeBackgroundDirect: ", text);
        MessageCenter::ChangeBackgroundDirect.BroadCastEvent(i0, i1, b2);
    });
}

// One host message becomes up to three events in a fixed order: the file, then the background,
// then the stage info.
void NativeBridge::setStageInfo(Text data) {
    const std::string_view text = TextOf(data);
    Guarded("setStageInfo", text, [&] {
        DecoderScope scope(*this);
        if (!Decode(text, 4, scope.params, {nullptr, nullptr})) return;
        const Items l = scope.params.Items();
        const std::string s0 = C::ToText(l[0]);
        const std::string s1 = C::ToText(l[1]);
        const bool b2 = C::ToBool(l[2]);
        const std::string s3 = C::ToText(l[3]);
        LogManager::Log("setStageInfo: ", text);
        // An empty first item raises no file event, so handlers of SetJuvoFile are not called with
        // an empty text from here.
        if (!s0.empty()) MessageCenter::SetJuvoFile.BroadCastEvent(s0);
        // With item 2 false and item 1 empty, the background event is (true, "", false, false) and
        // item 3 is ignored. Otherwise an item 3 of "a.png" gives (false, "a.png", true, false),
        // and an empty item 3 gives no background event at all.
        if (!b2 && s1.empty()) {
            MessageCenter::ChangeBackground.BroadCastEvent(true, std::string(), false, false);
        } else if (!s3.empty()) {
            LogManager::Log("ChangeBackground: ", s3);
            MessageCenter::ChangeBackground.BroadCastEvent(false, s3, true, false);
        }
        MessageCenter::SetStageInfo.BroadCastEvent(s1, b2);
    });
}

// Raises the stage info first and the background second, the reverse of setStageInfo, so handlers
// that depend on the order must not treat the two commands alike.
void NativeBridge::setStageInfoV2(Text data) {
    const std::string_view text = TextOf(data);
    Guarded("setStageInfoV2", text, [&] {
        DecoderScope scope(*this);
        if (!Decode(text, 6, scope.params, {nullptr, "setStageInfoV2 TryDeserializeParams Error: "})) return;
        const Items l = scope.params.Items();
        const std::string s0 = C::ToText(l[0]);
        const std::string s1 = C::ToText(l[1]);
        const std::string s2 = C::ToText(l[2]);
        const bool b3 = C::ToBool(l[3]);
        const std::string s4 = C::ToText(l[4]);
        const bool b5 = C::ToBool(l[5]);
        LogManager::Log("setStageInfoV2: ", text);
        // Item 4 is left out here and is used only to choose the background below.
        MessageCenter::SetStageInfoV2.BroadCastEvent(s0, s1, s2, b3, b5);
        // Exactly one background event follows in each case. Item 3 false with item 2 empty gives
        // (true, "", false, false); failing that, an empty item 4 gives (true, "", true, false),
        // where setStageInfo would raise none; any other item 4 is sent as the text.
        if (!b3 && s2.empty()) {
            MessageCenter::ChangeBackground.BroadCastEvent(true, std::string(), false, false);
        } else if (s4.empty()) {
            MessageCenter::ChangeBackground.BroadCastEvent(true, std::string(), true, false);
        } else {
            LogManager::Log("ChangeBackground: ", s4);
            MessageCenter::ChangeBackground.BroadCastEvent(false, s4, true, false);
        }
    });
}

void NativeBridge::setModelIconPath(Text data) {
    const std::string_view text = TextOf(data);
    Guarded("setModelIconPath", text, [&] {
        DecoderScope scope(*this);
        if (!Decode(text, 2, scope.params, {nullptr, nullptr})) return;
        const Items l = scope.params.Items();
        const std::string s0 = C::ToText(l[0]);
        const std::string s1 = C::ToText(l[1]);
        // Logs the converted items and not the raw text, so the line shows what the handlers
        // receive.
        LogManager::Log("SetModelIconPath: ", s0, "  : ", s1);
        MessageCenter::SetModelIconPath.BroadCastEvent(s0, s1);
    });
}

// A one-item command without a data-error text: decode, convert item 0, info line, raise.
template <typename Convert, typename Event>
void NativeBridge::RaiseOneItem(Text data, const char* logName, const char* infoText, Convert convert, Event& event) {
    const std::string_view text = TextOf(data);
    Guarded(logName, text, [&] {
        DecoderScope scope(*this);
        if (!Decode(text, 1, scope.params, {nullptr, nullptr})) return;
        // The converter decides the type of v, which must suit the event's payload. It is a copy,
        // so it does not depend on the decoder while handlers run.
        const auto v = convert(scope.params.Items()[0]);
        // setSongTime and optimalQualitySettings pass null here and so write no info line.
        if (infoText) LogManager::Log(infoText, text);
        event.BroadCastEvent(v);
    });
}

namespace {

// These wrappers give RaiseOneItem plain one-argument functions; ToInt and ToBool can also be
// called with a success flag, which this path does not ask for.
std::string AsText(const ParamItem& item) { return C::ToText(item); }
std::int32_t AsInt(const ParamItem& item) { return C::ToInt(item); }
float AsFloat(const ParamItem& item) { return C::ToFloat(item); }
bool AsBool(const ParamItem& item) { return C::ToBool(item); }
bool AsBoolStrict(const ParamItem& item) { return C::ToBoolStrict(item); }

}  // namespace

void NativeBridge::setJuvoFile(Text data) {
    RaiseOneItem(data, "setJuvoFile", "setJuvoFile: ", &AsText, MessageCenter::SetJuvoFile);
}

void NativeBridge::setStageType(Text data) {
    RaiseOneItem(data, "SetStageType", "SetStageType: ", &AsInt, MessageCenter::SetStageType);
}

void NativeBridge::setSongName(Text data) {
    RaiseOneItem(data, "setSongName", "native setSongName: ", &AsText, MessageCenter::SetSongName);
}

// Like the other one-item commands here, it has no pause check and is raised without focus too.
void NativeBridge::changeOrientation(Text data) {
    RaiseOneItem(data, "changeOrientation", "changeOrientation: ", &AsInt, MessageCenter::ChangeOrientation);
}

void NativeBridge::showLyric(Text data) {
    RaiseOneItem(data, "ShowLyric", "ShowLyric: ", &AsBool, MessageCenter::ShowLyric);
}

void NativeBridge::freezeScreen(Text data) {
    RaiseOneItem(data, "freezeScreen", "freezeScreen: ", &AsBoolStrict, MessageCenter::FreezeScreen);
}

void NativeBridge::setSongTime(Text data) {
    RaiseOneItem(data, "setSongTime", nullptr, &AsFloat, MessageCenter::SetSongTime);
}

void NativeBridge::changeQualitySettings(Text data) {
    const std::string_view text = TextOf(data);
    Guarded("changeQualitySettings", text, [&] {
        DecoderScope scope(*this);
        if (!Decode(text, 3, scope.params, {nullptr, nullptr})) return;
        const Items l = scope.params.Items();
        // All three items are converted before the broadcast, so an exception from any of them
        // ends in the guard with no event raised.
        const std::int32_t i0 = C::ToIntStrict(l[0]);
        const bool b1 = C::ToBoolStrict(l[1]);
        const bool b2 = C::ToBoolStrict(l[2]);
        LogManager::Log("changeQualitySettings: ", text);
        MessageCenter::ChangeQualitySettings.BroadCastEvent(i0, b1, b2);
    });
}

void NativeBridge::getQualitySettings() { MessageCenter::GetQualitySettings.BroadCastEvent(); }

void NativeBridge::optimalQualitySettings(Text data) {
    RaiseOneItem(data, "optimalQualitySettings", nullptr, &AsBoolStrict, MessageCenter::OptimalQualitySettings);
}

// A touch: two lenient reals; a short list writes "data error: ".
template <typename Event>
void NativeBridge::RaiseTouch(Text data, const char* logName, Event& event) {
    // The pause check is left to the three callers, so a new touch command has to make it before
    // coming here.
    const std::string_view text = TextOf(data);
    Guarded(logName, text, [&] {
        DecoderScope scope(*this);
        if (!Decode(text, 2, scope.params, {nullptr, "data error: "})) return;
        const Items l = scope.params.Items();
        const float f0 = C::ToFloat(l[0]);
        const float f1 = C::ToFloat(l[1]);
        event.BroadCastEvent(f0, f1);
    });
}

void NativeBridge::nativeOnTouchesBegan(Text data) {
    // Touches during a pause are dropped, so handlers can see a begin without its end, or an end
    // without its begin, when focus changes in between.
    if (isUnityPause) return;
    RaiseTouch(data, "nativeOnTouchesBegan", MessageCenter::NativeOnTouchesBegan);
}

void NativeBridge::nativeOnTouchesEnded(Text data) {
    if (isUnityPause) return;
    RaiseTouch(data, "nativeOnTouchesEnded", MessageCenter::NativeOnTouchesEnded);
}

void NativeBridge::nativeOnTouchesMoved(Text data) {
    if (isUnityPause) return;
    RaiseTouch(data, "nativeOnTouchesMoved", MessageCenter::NativeOnTouchesMoved);
}

void NativeBridge::startCharacterCustomization(Text data) {
    // Dropped during a pause, with no replay on resume. Unlike lockModel and selectModel, an empty
    // first item is still passed on to the event.
    if (isUnityPause) return;
    const std::string_view text = TextOf(data);
    Guarded("startCharacterCustomization", text, [&] {
        DecoderScope scope(*this);
        if (!Decode(text, 2, scope.params,
                    {"startCharacterCustomization data error: ", "startCharacterCustomization data error: "}))
            return;
        const Items l = scope.params.Items();
        const std::string s0 = C::ToText(l[0]);
        const std::int32_t i1 = C::ToInt(l[1]);
        MessageCenter::StartCharacterCustomization.BroadCastEvent(s0, i1);
    });
}

void NativeBridge::completeCharacterCustomization() {
    if (isUnityPause) return;
    MessageCenter::CompleteCharacterCustomization.BroadCastEvent();
}

void NativeBridge::getCurrentSceneType() {
    // During a pause the question is not passed on, so no handler runs to answer it; the host has
    // to ask again after the resume.
    if (isUnityPause) return;
    MessageCenter::GetCurrentSceneType.BroadCastEvent();
}

void NativeBridge::startMainScene() {
    // Also dropped without a log line during a pause and not repeated on resume.
    if (isUnityPause) return;
    MessageCenter::StartMainScene.BroadCastEvent();
}

}  // namespace Corvalo
