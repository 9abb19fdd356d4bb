#pragma once
#include "engine/ui/UiRect.h"
#include "engine/ui/UiTexture.h"
#include <memory>

namespace bramble {

// A region of a texture, in texture coordinates 0..1 (origin bottom-left). No texture: a plain
// coloured rectangle.
struct UiSprite {
    std::shared_ptr<UiTexture> texture;
    UiRect uv{0, 0, 1, 1};

    static UiSprite FromPixels(std::shared_ptr<UiTexture> texture, UiRect pixels) {
        UiSprite s;
        if (texture) {
            float w = float(texture->Width()), h = float(texture->Height());
            s.uv = {pixels.x / w, pixels.y / h, pixels.width / w, pixels.height / h};
        }
        s.texture = std::move(texture);
        return s;
    }
};

} // namespace bramble
