#pragma once
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Export.h"
#include "engine/core/Handle.h"
#include "engine/ui/Text.h"

// Shows a value, rounded to the nearest integer (halves to the even neighbour), in the text on its
// object; bound in the scenes to a control's value-changed event.
class VORN_SYS_API ProgressToText : public Engine::Behaviour {
public:
    void textUpdate(float value);

    // The integer text textUpdate shows: plain digits, "-" when negative, "0" for -0.5 to 0.5.
    // NaN and infinities have no integer and show as "NaN", "Infinity" and "-Infinity".
    static std::string RoundedText(float value);

protected:
    void Start() override;

private:
    Engine::Handle<Engine::UI::Text> percentageText;
};
