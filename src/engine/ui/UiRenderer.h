#pragma once
#include "engine/math/Vector2.h"
#include "engine/ui/UiDrawList.h"
#include <cstdint>
#include <unordered_map>

namespace bramble {

class Log;

// Draws a canvas draw list with GL 3.3 core: one buffer upload, one draw call per batch, alpha
// blended, depth off. Must only be used while the GL context is current.
class UiRenderer {
public:
    UiRenderer() = default;
    ~UiRenderer(); // leaves GL objects to the context, which may already be gone
    UiRenderer(const UiRenderer&) = delete;
    UiRenderer& operator=(const UiRenderer&) = delete;

    void Draw(const UiDrawList& list, Vector2 screenSize, int framebufferWidth, int framebufferHeight, Log& log);

private:
    struct TextureEntry {
        std::weak_ptr<UiTexture> texture;
        unsigned id = 0;
        uint64_t version = 0;
    };
    bool Init(Log& log);
    unsigned TextureFor(const std::shared_ptr<UiTexture>& texture);
    void ForgetDeadTextures();

    unsigned program_ = 0, vao_ = 0, vbo_ = 0, white_ = 0;
    int screenLoc_ = -1, texLoc_ = -1;
    bool initTried_ = false, ready_ = false;
    size_t vboCapacity_ = 0;
    std::unordered_map<const UiTexture*, TextureEntry> textures_;
};

} // namespace bramble
