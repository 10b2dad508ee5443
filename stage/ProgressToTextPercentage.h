/*
 * Declares the percent-sign variant of the rounded label, a component of its own that does not
 * derive from ProgressToText.
 */
#pragma once
#include "engine/core/Behaviour.h"
#include "engine/core/Export.h"
#include "engine/core/Handle.h"
#include "engine/ui/Text.h"

// As ProgressToText, followed by "%".
class VORN_SYS_API ProgressToTextPercentage : public Engine::Behaviour {
public:
    void textUpdate(float value);

protected:
    void Start() override;

private:
    Engine::Handle<Engine::UI::Text> percentageText;
};
