#pragma once
#include "engine/ui/Graphic.h"
#include "engine/ui/UiFontLibrary.h"
#include <string>
#include <vector>

namespace bramble {

enum class TextAlignment {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

// A label in the canvas font. Lines break at "\n" and, with wrap on, at spaces to fit the
// rectangle's width (a word longer than the width breaks between letters). Lines that do not fit
// the height still draw, below the rectangle.
class Text : public Graphic {
public:
    std::string text;
    int fontSize = 32; // canvas units
    TextAlignment alignment = TextAlignment::UpperLeft;
    UiFontStyle fontStyle = UiFontStyle::Regular;
    bool wrap = true;
    float lineSpacing = 1;
    // Draws smaller until the longest line (as broken by its own line breaks) fits the width, so a
    // title on an upright phone neither runs off the sides nor breaks inside a word.
    bool shrinkToFit = false;
    BRAMBLE_FIELDS(Text, color, raycastTarget, text, fontSize, alignment, fontStyle, wrap, lineSpacing)

    void Populate(UiDrawContext& ctx) override;

    // The lines as they are laid out in the rectangle at the given canvas scale.
    std::vector<std::string> WrapLines(UiFontLibrary& fonts, float canvasScale) const;
    // Width and height the text needs, in canvas units.
    Vector2 PreferredSize(UiFontLibrary& fonts, float canvasScale) const;

    static std::string ToUpper(std::string_view s);

private:
    struct Line {
        std::vector<uint32_t> codePoints;
        float width = 0; // pixels, trailing spaces left out
    };
    std::vector<Line> Layout(UiFontLibrary& fonts, int pixelSize, float maxWidthPx) const;
    int PixelSize(float canvasScale) const;
};

} // namespace bramble
