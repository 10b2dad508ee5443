/*
 * Declares the static events that join the host bridge to the stage logic, with a visitor that
 * walks over them by name. A bridge command decodes the host's text into typed values and
 * broadcasts them on one or more events; handlers get values and not the raw text. The events are
 * class-wide state, so no instance is needed to subscribe or to raise. A new event needs a
 * declaration here, a definition in the source file and a line in ForEachEvent.
 */
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Export.h"
#include "framework/SimpleEvent.h"

namespace Corvalo {

// The channel from the host bridge to the loaded stage logic: one event per kind of host request,
// raised on the main thread by the bridge's commands. ChangeFocus, ChangeToCustomAvatarScene,
// HideAllModel and StartLipMotionPinyin are never raised by the bridge; they are the loaded
// logic's own. The events live for the whole process.
class VORN_SYS_API MessageCenter {
public:
    // An instance carries no state of its own; all the members are static.
    MessageCenter() = default;

    static VornSys::Base::SimpleEvent<> StartMainScene;
    static VornSys::Base::SimpleEvent<> GetCurrentSceneType;
    static VornSys::Base::SimpleEvent<> ChangeFocus;
    static VornSys::Base::SimpleEvent<> ChangeToCustomAvatarScene;
    static VornSys::Base::SimpleEvent<std::string, std::int32_t> StartCharacterCustomization;
    static VornSys::Base::SimpleEvent<> CompleteCharacterCustomization;
    static VornSys::Base::SimpleEvent<std::string, std::int32_t> SelectModel;
    static VornSys::Base::SimpleEvent<> HideAllModel;
    static VornSys::Base::SimpleEvent<std::string, bool> LockModel;
    // A host list of six or more items fills every argument; a list of four or five sends 0 and an
    // empty text as the last two.
    static VornSys::Base::SimpleEvent<std::string, bool, bool, bool, std::int32_t, std::string> ChangeModel;
    static VornSys::Base::SimpleEvent<std::int32_t, bool> ZoomModel;
    // Raised by changeBackground and also by setStageInfo and setStageInfoV2, so one host message
    // can reach these handlers along with a stage event. The bridge sends false as the last
    // argument in every case.
    static VornSys::Base::SimpleEvent<bool, std::string, bool, bool> ChangeBackground;
    static VornSys::Base::SimpleEvent<std::int32_t, std::int32_t, bool> ChangeBackgroundDirect;
    static VornSys::Base::SimpleEvent<std::int32_t, std::int32_t> SetScreenSize;
    static VornSys::Base::SimpleEvent<> RefreshBackground;
    // Has two sources: the setJuvoFile command, which may pass an empty text, and setStageInfo,
    // which raises it only for a text that is not empty.
    static VornSys::Base::SimpleEvent<std::string> SetJuvoFile;
    // Raised last by setStageInfo, after any file and background events of the same message.
    static VornSys::Base::SimpleEvent<std::string, bool> SetStageInfo;
    static VornSys::Base::SimpleEvent<std::int32_t> SetStageType;
    static VornSys::Base::SimpleEvent<std::string> SetSongName;
    static VornSys::Base::SimpleEvent<std::int32_t> ChangeOrientation;
    static VornSys::Base::SimpleEvent<float> SetSongTime;
    static VornSys::Base::SimpleEvent<bool> ShowLyric;
    // Carries items 0, 1, 2, 3 and 5 of the host's list; item 4 travels on ChangeBackground, which
    // is raised after this event.
    static VornSys::Base::SimpleEvent<std::string, std::string, std::string, bool, bool> SetStageInfoV2;
    static VornSys::Base::SimpleEvent<std::string, std::string> SetModelIconPath;
    static VornSys::Base::SimpleEvent<std::int32_t, bool, bool> ChangeQualitySettings;
    static VornSys::Base::SimpleEvent<bool> OptimalQualitySettings;
    static VornSys::Base::SimpleEvent<bool> FreezeScreen;
    static VornSys::Base::SimpleEvent<> GetQualitySettings;
    static VornSys::Base::SimpleEvent<> StartHelloMotion;
    static VornSys::Base::SimpleEvent<float> StartCycleMotion;
    static VornSys::Base::SimpleEvent<std::vector<std::string>, float> StartLipMotionPinyin;
    // The bridge's stopLipMotion takes no argument and sends true.
    static VornSys::Base::SimpleEvent<bool> StopLipMotion;
    static VornSys::Base::SimpleEvent<float, float> NativeOnTouchesBegan;
    static VornSys::Base::SimpleEvent<float, float> NativeOnTouchesEnded;
    static VornSys::Base::SimpleEvent<float, float> NativeOnTouchesMoved;

    // Calls visit(name, event) for each of the 35 events, in declaration order; name is the
    // event's own name.
    template <typename Visit>
    static void ForEachEvent(Visit&& visit) {
        // The payload types differ from event to event, so visit must accept any of them, as a
        // generic lambda does. The event is passed as an lvalue, which lets the visitor subscribe
        // or clear and not just read.
        visit("StartMainScene", StartMainScene);
        visit("GetCurrentSceneType", GetCurrentSceneType);
        visit("ChangeFocus", ChangeFocus);
        visit("ChangeToCustomAvatarScene", ChangeToCustomAvatarScene);
        visit("StartCharacterCustomization", StartCharacterCustomization);
        visit("CompleteCharacterCustomization", CompleteCharacterCustomization);
        visit("SelectModel", SelectModel);
        visit("HideAllModel", HideAllModel);
        visit("LockModel", LockModel);
        visit("ChangeModel", ChangeModel);
        visit("ZoomModel", ZoomModel);
        visit("ChangeBackground", ChangeBackground);
        visit("ChangeBackgroundDirect", ChangeBackgroundDirect);
        visit("SetScreenSize", SetScreenSize);
        visit("RefreshBackground", RefreshBackground);
        visit("SetJuvoFile", SetJuvoFile);
        visit("SetStageInfo", SetStageInfo);
        visit("SetStageType", SetStageType);
        visit("SetSongName", SetSongName);
        visit("ChangeOrientation", ChangeOrientation);
        visit("SetSongTime", SetSongTime);
        visit("ShowLyric", ShowLyric);
        visit("SetStageInfoV2", SetStageInfoV2);
        visit("SetModelIconPath", SetModelIconPath);
        visit("ChangeQualitySettings", ChangeQualitySettings);
        visit("OptimalQualitySettings", OptimalQualitySettings);
        visit("FreezeScreen", FreezeScreen);
        visit("GetQualitySettings", GetQualitySettings);
        visit("StartHelloMotion", StartHelloMotion);
        visit("StartCycleMotion", StartCycleMotion);
        visit("StartLipMotionPinyin", StartLipMotionPinyin);
        visit("StopLipMotion", StopLipMotion);
        visit("NativeOnTouchesBegan", NativeOnTouchesBegan);
        visit("NativeOnTouchesEnded", NativeOnTouchesEnded);
        // The names are written by hand: a renamed event needs its string changed here too, as the
        // compiler does not compare the two.
        visit("NativeOnTouchesMoved", NativeOnTouchesMoved);
    }
};

}  // namespace Corvalo
