/*
 * Holds the single definition of each static event that the bridge raises and the stage logic
 * listens to. The objects are shared by the whole process, so a subscriber and the bridge meet at
 * the same one. Each template argument list must equal the one declared in the class, or the
 * definition does not compile.
 */
#include "bridge/MessageCenter.h"

namespace Corvalo {

// Created in this order during the library's static initialisation.
VornSys::Base::SimpleEvent<> MessageCenter::StartMainScene;
// Initialisation order against other source files is not fixed by the language, so a static
// initialiser elsewhere must not count on these events being constructed.
VornSys::Base::SimpleEvent<> MessageCenter::GetCurrentSceneType;
VornSys::Base::SimpleEvent<> MessageCenter::ChangeFocus;
VornSys::Base::SimpleEvent<> MessageCenter::ChangeToCustomAvatarScene;
VornSys::Base::SimpleEvent<std::string, std::int32_t> MessageCenter::StartCharacterCustomization;
VornSys::Base::SimpleEvent<> MessageCenter::CompleteCharacterCustomization;
VornSys::Base::SimpleEvent<std::string, std::int32_t> MessageCenter::SelectModel;
VornSys::Base::SimpleEvent<> MessageCenter::HideAllModel;
VornSys::Base::SimpleEvent<std::string, bool> MessageCenter::LockModel;
// The longest payload: a text, three flags, a number and a text, in the order of the host's
// parameter list.
VornSys::Base::SimpleEvent<std::string, bool, bool, bool, std::int32_t, std::string> MessageCenter::ChangeModel;
VornSys::Base::SimpleEvent<std::int32_t, bool> MessageCenter::ZoomModel;
VornSys::Base::SimpleEvent<bool, std::string, bool, bool> MessageCenter::ChangeBackground;
VornSys::Base::SimpleEvent<std::int32_t, std::int32_t, bool> MessageCenter::ChangeBackgroundDirect;
VornSys::Base::SimpleEvent<std::int32_t, std::int32_t> MessageCenter::SetScreenSize;
VornSys::Base::SimpleEvent<> MessageCenter::RefreshBackground;
VornSys::Base::SimpleEvent<std::string> MessageCenter::SetJuvoFile;
VornSys::Base::SimpleEvent<std::string, bool> MessageCenter::SetStageInfo;
VornSys::Base::SimpleEvent<std::int32_t> MessageCenter::SetStageType;
VornSys::Base::SimpleEvent<std::string> MessageCenter::SetSongName;
VornSys::Base::SimpleEvent<std::int32_t> MessageCenter::ChangeOrientation;
VornSys::Base::SimpleEvent<float> MessageCenter::SetSongTime;
VornSys::Base::SimpleEvent<bool> MessageCenter::ShowLyric;
// The three flags and texts here are not the host's list one to one: setStageInfoV2 takes six
// items and passes five.
VornSys::Base::SimpleEvent<std::string, std::string, std::string, bool, bool> MessageCenter::SetStageInfoV2;
VornSys::Base::SimpleEvent<std::string, std::string> MessageCenter::SetModelIconPath;
VornSys::Base::SimpleEvent<std::int32_t, bool, bool> MessageCenter::ChangeQualitySettings;
VornSys::Base::SimpleEvent<bool> MessageCenter::OptimalQualitySettings;
VornSys::Base::SimpleEvent<bool> MessageCenter::FreezeScreen;
VornSys::Base::SimpleEvent<> MessageCenter::GetQualitySettings;
VornSys::Base::SimpleEvent<> MessageCenter::StartHelloMotion;
// The payload is a float although the bridge reads the host's item as an integer.
VornSys::Base::SimpleEvent<float> MessageCenter::StartCycleMotion;
VornSys::Base::SimpleEvent<std::vector<std::string>, float> MessageCenter::StartLipMotionPinyin;
VornSys::Base::SimpleEvent<bool> MessageCenter::StopLipMotion;
VornSys::Base::SimpleEvent<float, float> MessageCenter::NativeOnTouchesBegan;
VornSys::Base::SimpleEvent<float, float> MessageCenter::NativeOnTouchesEnded;
VornSys::Base::SimpleEvent<float, float> MessageCenter::NativeOnTouchesMoved;

}  // namespace Corvalo
