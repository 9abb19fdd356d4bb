#include "engine/render/RenderTexture.h"
#include <algorithm>

namespace bramble {

RenderTexture::RenderTexture(int width, int height, bool depthBuffer) : depth_(depthBuffer) {
    // Larger targets than this are refused by most phone GPUs.
    width_ = std::clamp(width, 1, 4096);
    height_ = std::clamp(height, 1, 4096);
    repeat = false;
}

} // namespace bramble
