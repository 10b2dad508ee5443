#pragma once
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/CopiedFields.h"
#include "engine/core/Export.h"
#include "engine/gfx/GfxTypes.h"
#include "render/ToonShadowTypes.h"

// Editor tool: writes the shadow lookup images "Continuoustest.png" and "Discretetest.png"
// (width x width) into the data folder. The images hold the test colour (testH, testS, testV, 1).
class VORN_SYS_API ToonShadowLutGenerate : public Engine::Behaviour {
public:
    int width = 512;
    std::vector<ShadowLutSettings> ShadowLeft;
    std::vector<ShadowLutSettings> ShadowMiddle;
    std::vector<ShadowLutSettings> ShadowRight;
    float testH = 0;
    float testS = 0;
    float testV = 0;

    // Context action "GenerateLut": both images, Continuous then Discrete. A width outside
    // 1..16384 throws std::invalid_argument; a failed write throws std::runtime_error.
    void GenerateLut();
    // Writes width x width pixels (index x + width * y, bottom row first) as
    // "<type name>test.png" in the data folder, created or truncated.
    void Save(LutType type, const std::vector<Engine::Gfx::Color>& pixels) const;

    VORN_COPIED_FIELDS(ToonShadowLutGenerate, Engine::Behaviour, width, ShadowLeft, ShadowMiddle, ShadowRight,
                      testH, testS, testV)

private:
    void GenerateLut(LutType type, int shadowIndex, std::vector<Engine::Gfx::Color>& pixels) const;
};
