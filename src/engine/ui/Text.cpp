/*
 * Breaks UTF-8 text into lines and turns their glyphs into textured quads. Layout works in font
 * pixels while rectangles are in canvas units, so callers multiply the width by the canvas scale
 * going in and divide the results coming out. Drawing, measuring and WrapLines share it, and they
 * read the element's rectangle, which must therefore be laid out first.
 */
#include "engine/ui/Text.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Utf8.h"
#include <algorithm>
#include <cmath>
#include <limits>

namespace bramble {

std::string Text::ToUpper(std::string_view s) {
    return Utf8::ToUpper(s);
}

int Text::PixelSize(float canvasScale) const {
    // A fontSize of 32 at scale 0.5 asks for 16 pixels; the lower bound keeps tiny scales from
    // asking for size 0.
    return std::clamp(int(std::lround(float(fontSize) * canvasScale)), 1, UiFontLibrary::kMaxPixelSize);
}

// Greedy breaking: code points join the current line until one would pass maxWidthPx. A width of 0
// or less turns wrapping off, and empty text still yields one empty line.
std::vector<Text::Line> Text::Layout(UiFontLibrary& fonts, int px, float maxWidthPx) const {
    std::vector<Line> lines(1);
    auto advanceOf = [&](uint32_t cp) {
        const UiGlyph* g = fonts.Glyph(fontStyle, px, cp);
        return g ? g->advance : 0.0f;
    };
    auto measure = [&](const std::vector<uint32_t>& cps, size_t end) {
        float w = 0;
        for (size_t i = 0; i < end; ++i) {
            w += advanceOf(cps[i]);
            if (i + 1 < end) w += fonts.Kerning(fontStyle, px, cps[i], cps[i + 1]);
        }
        return w;
    };
    // Spaces at a break stay in the line but not in its width, so they don't push centred or
    // right-aligned text aside.
    auto trimmedWidth = [&](const std::vector<uint32_t>& cps) {
        size_t end = cps.size();
        while (end > 0 && cps[end - 1] == ' ')
            --end;
        return measure(cps, end);
    };
    float pen = 0;
    size_t breakAt = 0; // index after the last space of the current line; 0: none
    // Utf8::Next moves i on, hence no increment here.
    for (size_t i = 0; i < text.size();) {
        uint32_t cp = Utf8::Next(text, i);
        // Dropped, so "\r\n" counts as one break.
        if (cp == '\r') continue;
        Line* line = &lines.back();
        if (cp == '\n') {
            lines.emplace_back();
            pen = 0;
            breakAt = 0;
            continue;
        }
        float adv = advanceOf(cp);
        if (!line->codePoints.empty()) adv += fonts.Kerning(fontStyle, px, line->codePoints.back(), cp);
        // A space never starts a new line, and a line holding nothing takes its first glyph
        // however wide, so a very narrow rectangle gets one glyph per line rather than empty
        // lines.
        if (wrap && maxWidthPx > 0 && cp != ' ' && pen + adv > maxWidthPx && !line->codePoints.empty()) {
            Line next;
            // With 10-pixel glyphs and a limit of 45, "ab cd" overflows at "d": breakAt is 3, so
            // "c" moves to the next line and "d" follows it. Without a space the line is simply
            // cut before the current glyph.
            if (breakAt > 0) {
                next.codePoints.assign(line->codePoints.begin() + long(breakAt), line->codePoints.end());
                line->codePoints.resize(breakAt);
            }
            lines.push_back(std::move(next));
            // push_back may have moved the lines, so the old pointer is dead. Pen and kerning are
            // worked out anew because the glyph now has another left neighbour, or none.
            line = &lines.back();
            pen = measure(line->codePoints, line->codePoints.size());
            breakAt = 0;
            adv = advanceOf(cp);
            if (!line->codePoints.empty()) adv += fonts.Kerning(fontStyle, px, line->codePoints.back(), cp);
        }
        line->codePoints.push_back(cp);
        pen += adv;
        if (cp == ' ') breakAt = line->codePoints.size();
    }
    for (auto& l : lines)
        l.width = trimmedWidth(l.codePoints);
    return lines;
}

std::vector<std::string> Text::WrapLines(UiFontLibrary& fonts, float canvasScale) const {
    RectTransform* rt = rectTransform();
    float maxW = rt ? rt->Rect().width * canvasScale : 0;
    std::vector<std::string> out;
    for (const Line& l : Layout(fonts, PixelSize(canvasScale), maxW)) {
        std::string s;
        for (uint32_t cp : l.codePoints)
            Utf8::Append(s, cp);
        while (!s.empty() && s.back() == ' ')
            s.pop_back();
        out.push_back(std::move(s));
    }
    return out;
}

// Height counts empty lines too. The division needs a canvasScale other than zero.
Vector2 Text::PreferredSize(UiFontLibrary& fonts, float canvasScale) const {
    int px = PixelSize(canvasScale);
    RectTransform* rt = rectTransform();
    float maxW = rt ? rt->Rect().width * canvasScale : 0;
    auto lines = Layout(fonts, px, maxW);
    float w = 0;
    for (auto& l : lines)
        w = std::max(w, l.width);
    float h = fonts.LineMetrics(fontStyle, px).lineHeight * lineSpacing * float(lines.size());
    return Vector2{w, h} / canvasScale;
}

void Text::Populate(UiDrawContext& ctx) {
    RectTransform* rt = rectTransform();
    if (!rt || text.empty() || !ctx.fonts.HasFace(fontStyle) || ctx.canvasScale <= 0) return;
    UiRect r = rt->Rect();
    int px = PixelSize(ctx.canvasScale);
    float k = 1.0f / ctx.canvasScale; // pixels to canvas units
    if (shrinkToFit && r.width > 0) {
        float widest = 0;
        // An unlimited width leaves only the text's own line breaks. If the widest line takes 500
        // pixels where 400 fit, size 50 becomes 40; the cast rounds down to stay on the narrow
        // side.
        for (const Line& l : Layout(ctx.fonts, px, std::numeric_limits<float>::max()))
            widest = std::max(widest, l.width);
        if (widest > r.width * ctx.canvasScale) px = std::max(1, int(float(px) * r.width * ctx.canvasScale / widest));
    }
    auto lines = Layout(ctx.fonts, px, r.width * ctx.canvasScale);
    UiLineMetrics m = ctx.fonts.LineMetrics(fontStyle, px);
    float lineH = m.lineHeight * lineSpacing * k;
    float blockH = lineH * float(lines.size());
    int a = int(alignment);
    // Relies on the enum's order, three columns to a row: MiddleRight is 5, so row 1 and column 2.
    int row = a / 3, col = a % 3;
    // Y runs upwards, so top is the block's upper edge. A block 40 high centred in a rectangle
    // from -50 to 50 starts at 20.
    float top = row == 0 ? r.y + r.height : row == 1 ? r.y + (r.height + blockH) * 0.5f : r.y + blockH;
    // Centre the ascender-to-descender box inside each line.
    float lead = (lineH - (m.ascender - m.descender) * k) * 0.5f;
    const auto& atlas = ctx.fonts.Atlas();
    for (size_t li = 0; li < lines.size(); ++li) {
        const Line& line = lines[li];
        float w = line.width * k;
        float x = col == 0 ? r.x : col == 1 ? r.x + (r.width - w) * 0.5f : r.x + r.width - w;
        float baseline = top - float(li) * lineH - lead - m.ascender * k;
        float pen = 0;
        for (size_t i = 0; i < line.codePoints.size(); ++i) {
            uint32_t cp = line.codePoints[i];
            if (i > 0) pen += ctx.fonts.Kerning(fontStyle, px, line.codePoints[i - 1], cp);
            const UiGlyph* g = ctx.fonts.Glyph(fontStyle, px, cp);
            if (!g) continue;
            // Glyphs without pixels, such as a space, only move the pen.
            if (g->width > 0) {
                // The glyph's top is measured up from the baseline, so a top of 10 with a height
                // of 13 reaches 3 pixels below it.
                UiRect q{x + (pen + float(g->left)) * k, baseline + float(g->top - g->height) * k,
                         float(g->width) * k, float(g->height) * k};
                ctx.list.AddQuad(q, g->uv, color, atlas);
            }
            pen += g->advance;
        }
    }
}

} // namespace bramble
