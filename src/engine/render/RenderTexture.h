#pragma once
#include "engine/render/Texture.h"

namespace bramble {

// A texture a camera draws into (mirrors, monitors). The renderer keeps its framebuffer; headless
// it stays a plain image that is never drawn.
class RenderTexture : public Texture {
public:
    RenderTexture(int width, int height, bool depthBuffer = true);
    bool HasDepth() const { return depth_; }
    bool IsRenderTarget() const override { return true; }

private:
    bool depth_;
};

} // namespace bramble
