/*
 * Turns an image into quads or triangles for the frame's draw list. Populate clamps the fill
 * amount and picks one path: a whole quad or nine slices without a fill method, one cropped quad
 * for a bar, a fan of triangles for a pie. Bars and pies crop the texture along with the shape, so
 * a partial fill uncovers the picture instead of squeezing it.
 */
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include <algorithm>
#include <cmath>

namespace bramble {

void Image::Populate(UiDrawContext& ctx) {
    RectTransform* rt = rectTransform();
    if (!rt) return;
    UiRect r = rt->Rect();
    // Without a texture the white texel stands in, so the same paths draw a plain coloured shape.
    const std::shared_ptr<UiTexture>& tex = sprite.texture ? sprite.texture : ctx.white;
    UiRect uv = sprite.texture ? sprite.uv : ctx.whiteUv;
    float amount = Mathf::Clamp01(fillAmount);
    switch (fillMethod) {
    case ImageFillMethod::None:
        if (sprite.texture && sprite.border.Any())
            PopulateSliced(ctx, r);
        else
            ctx.list.AddQuad(r, uv, color, tex);
        return;
    case ImageFillMethod::Horizontal:
    case ImageFillMethod::Vertical: {
        bool horizontal = fillMethod == ImageFillMethod::Horizontal;
        bool fromFar = fillOrigin == 1;
        UiRect part = r, partUv = uv;
        // References to the chosen axis let one piece of code serve both directions.
        float& len = horizontal ? part.width : part.height;
        float& pos = horizontal ? part.x : part.y;
        float& ulen = horizontal ? partUv.width : partUv.height;
        float& upos = horizontal ? partUv.x : partUv.y;
        float full = len, ufull = ulen;
        len = full * amount;
        ulen = ufull * amount;
        if (fromFar) {
            // Position and texture move by the same share: a width of 200 at amount 0.25 keeps 50
            // and starts 150 further right.
            pos += full - len;
            upos += ufull - ulen;
        }
        ctx.list.AddQuad(part, partUv, color, tex);
        return;
    }
    case ImageFillMethod::Radial360:
        PopulateRadial(ctx, r, uv, amount);
        return;
    }
}

void Image::PopulateSliced(UiDrawContext& ctx, const UiRect& r) {
    const UiTexture& tex = *sprite.texture;
    const UiRect& uv = sprite.uv;
    const UiBorder& b = sprite.border;
    float texW = std::max(float(tex.Width()), 1.0f), texH = std::max(float(tex.Height()), 1.0f);
    float scale = std::max(sprite.borderScale, 0.0f);
    // Corners shrink together when the image is smaller than its two borders.
    float across = (b.left + b.right) * scale, up = (b.bottom + b.top) * scale;
    // With borders of 10 and 10 in a width of 10, the factor is 0.5 and each corner gets 5.
    float fitX = across > r.width && across > 0 ? r.width / across : 1.0f;
    float fitY = up > r.height && up > 0 ? r.height / up : 1.0f;
    // One factor for both axes keeps the corners in proportion.
    float fit = std::min(fitX, fitY);
    const float xs[4] = {r.x, r.x + b.left * scale * fit, r.x + r.width - b.right * scale * fit, r.x + r.width};
    const float ys[4] = {r.y, r.y + b.bottom * scale * fit, r.y + r.height - b.top * scale * fit,
                         r.y + r.height};
    // Texture cuts ignore borderScale and the fit, so a shrunken corner still shows its whole
    // border area.
    const float us[4] = {uv.x, uv.x + b.left / texW, uv.x + uv.width - b.right / texW, uv.x + uv.width};
    const float vs[4] = {uv.y, uv.y + b.bottom / texH, uv.y + uv.height - b.top / texH, uv.y + uv.height};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            ctx.list.AddQuad({xs[col], ys[row], xs[col + 1] - xs[col], ys[row + 1] - ys[row]},
                             {us[col], vs[row], us[col + 1] - us[col], vs[row + 1] - vs[row]}, color,
                             sprite.texture);
}

void Image::PopulateRadial(UiDrawContext& ctx, const UiRect& r, const UiRect& uv, float amount) {
    if (amount <= 0 || r.width <= 0 || r.height <= 0) return;
    const std::shared_ptr<UiTexture>& tex = sprite.texture ? sprite.texture : ctx.white;
    Vector2 c = r.Center();
    float hw = r.width * 0.5f, hh = r.height * 0.5f;
    // Angles in radians, counter-clockwise from +x.
    static constexpr float kOriginAngle[4] = {-Mathf::Pi / 2, 0, Mathf::Pi / 2, Mathf::Pi};
    float start = kOriginAngle[std::clamp(fillOrigin, 0, 3)];
    float dir = fillClockwise ? -1.0f : 1.0f;
    float sweep = amount * 2 * Mathf::Pi;
    // Follows a ray from the centre to the nearer side of the box. With half sizes 50 and 25 at 45
    // degrees, the top is met first, 25 right of and 25 above the centre.
    auto edgePoint = [&](float a) {
        float dx = std::cos(a), dy = std::sin(a);
        // A ray parallel to a side never meets it, so a huge distance leaves the choice to the
        // other axis.
        float sx = std::fabs(dx) > 1e-6f ? hw / std::fabs(dx) : 1e30f;
        float sy = std::fabs(dy) > 1e-6f ? hh / std::fabs(dy) : 1e30f;
        float s = std::min(sx, sy);
        return Vector2{c.x + dx * s, c.y + dy * s};
    };
    auto uvOf = [&](Vector2 p) {
        return Vector2{uv.x + (p.x - r.x) / r.width * uv.width, uv.y + (p.y - r.y) / r.height * uv.height};
    };
    // The outline between two samples is straight as long as no corner lies between them.
    std::vector<float> steps{0, sweep};
    float cornerAngles[4] = {std::atan2(hh, hw), std::atan2(hh, -hw), std::atan2(-hh, -hw),
                             std::atan2(-hh, hw)};
    for (float ca : cornerAngles) {
        // Distance from the start to the corner in the fill direction, wrapped to 0..2 pi. On a
        // square filled clockwise from the top, the top right corner lies at pi/4 and the top left
        // at 7 pi/4, so a quarter fill is split only at the first.
        float d = (ca - start) * dir;
        d = std::fmod(d, 2 * Mathf::Pi);
        if (d < 0) d += 2 * Mathf::Pi;
        if (d > 0 && d < sweep) steps.push_back(d);
    }
    std::sort(steps.begin(), steps.end());
    for (size_t i = 0; i + 1 < steps.size(); ++i) {
        Vector2 p[3] = {c, edgePoint(start + dir * steps[i]), edgePoint(start + dir * steps[i + 1])};
        Vector2 t[3] = {uvOf(p[0]), uvOf(p[1]), uvOf(p[2])};
        ctx.list.AddTriangle(p, t, color, tex);
    }
}

} // namespace bramble
