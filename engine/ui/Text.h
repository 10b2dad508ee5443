#pragma once
#include <string>

#include "engine/core/CopiedFields.h"
#include "engine/core/Export.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/TextAnchor.h"

namespace Engine::UI {

// A text in its rectangle: the string (UTF-8), font size in pixels, colour (the graphic's) and
// alignment. Glyphs are the renderer's business, so its mesh here is empty.
class VORN_ENGINE_API Text : public Graphic {
public:
    const std::string& text() const { return text_; }
    void SetText(std::string text) { text_ = std::move(text); }
    int fontSize() const { return fontSize_; }
    void SetFontSize(int size) { fontSize_ = size; }
    TextAnchor alignment() const { return alignment_; }
    void SetAlignment(TextAnchor a) { alignment_ = a; }

    VORN_COPIED_FIELDS(Text, Graphic, text_, fontSize_, alignment_)

protected:
    void PopulateMesh(std::vector<UIVertex>&) const override {}

private:
    std::string text_;
    int fontSize_ = 14;
    TextAnchor alignment_ = TextAnchor::UpperLeft;
};

}  // namespace Engine::UI
