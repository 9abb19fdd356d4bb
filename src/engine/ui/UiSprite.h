#pragma once
#include "engine/ui/UiRect.h"
#include "engine/ui/UiTexture.h"
#include <memory>

namespace bramble {

// Texture pixels along each edge of a sprite that keep their size when the image is stretched.
struct UiBorder {
    float left = 0, bottom = 0, right = 0, top = 0;
    bool Any() const { return left > 0 || bottom > 0 || right > 0 || top > 0; }
};

// A region of a texture, in texture coordinates 0..1 (origin bottom-left). No texture: a plain
// coloured rectangle. With a border the sprite is nine-sliced: its corners keep their size (one
// texture pixel is `borderScale` canvas units), its edges stretch along one axis and its middle
// fills the rest, so rounded corners stay round at any size.
struct UiSprite {
    std::shared_ptr<UiTexture> texture;
    UiRect uv{0, 0, 1, 1};
    UiBorder border;
    float borderScale = 1;

    static UiSprite FromPixels(std::shared_ptr<UiTexture> texture, UiRect pixels) {
        UiSprite s;
        if (texture) {
            float w = float(texture->Width()), h = float(texture->Height());
            s.uv = {pixels.x / w, pixels.y / h, pixels.width / w, pixels.height / h};
        }
        s.texture = std::move(texture);
        return s;
    }
    static UiSprite Sliced(std::shared_ptr<UiTexture> texture, UiBorder border, float borderScale = 1) {
        UiSprite s;
        s.texture = std::move(texture);
        s.border = border;
        s.borderScale = borderScale;
        return s;
    }
};

} // namespace bramble
