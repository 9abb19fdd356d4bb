/*
 * Draws a UiDrawList over the current framebuffer with one vertex upload and one draw call per
 * batch. The first Draw builds the shader and buffers, so a GL context must be current. Textures
 * are uploaded when a batch first needs them and again when their version changes, and are deleted
 * once their UiTexture is gone.
 */
#include "engine/ui/UiRenderer.h"
#include "engine/render/GlShader.h"
#include <algorithm>
#include <cmath>
#include <epoxy/gl.h>

namespace bramble {

namespace {
// Maps screen pixels to clip space: on a 1280 by 720 screen the point (640, 180) becomes (0,
// -0.5). Both have y pointing up, so nothing is flipped.
const char* kVertex = R"(layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = vec4(aPos / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";
const char* kFragment = R"(in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTex;
out vec4 fragColor;
void main() { fragColor = texture(uTex, vUv) * vColor; }
)";

} // namespace

UiRenderer::~UiRenderer() = default;

bool UiRenderer::Init(Log& log) {
    // Set first, so a failed link is not repeated every frame; ready_ stays false and Draw returns
    // early.
    initTried_ = true;
    program_ = LinkShaderProgram(kVertex, kFragment, log);
    if (!program_) return false;
    screenLoc_ = glGetUniformLocation(program_, "uScreen");
    texLoc_ = glGetUniformLocation(program_, "uTex");
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glEnableVertexAttribArray(0);
    // The three attributes match the locations in the vertex shader. The vertex array remembers
    // them along with the buffer, so Draw only has to bind it.
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                          reinterpret_cast<void*>(offsetof(UiVertex, x)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                          reinterpret_cast<void*>(offsetof(UiVertex, u)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                          reinterpret_cast<void*>(offsetof(UiVertex, r)));
    glBindVertexArray(0);
    // One white texel for batches without a texture: multiplied by it, the vertex colour comes
    // through unchanged.
    const uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &white_);
    glBindTexture(GL_TEXTURE_2D, white_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    // The default minifying filter expects mipmaps, and without them the texture would count as
    // incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    ready_ = true;
    return true;
}

unsigned UiRenderer::TextureFor(const std::shared_ptr<UiTexture>& texture) {
    if (!texture) return white_;
    // The cache is keyed by address, which a later texture can reuse; the weak reference tells the
    // two apart. A fresh entry also takes the branch below, with no id to delete.
    TextureEntry& e = textures_[texture.get()];
    if (e.texture.lock() != texture) {
        // A new texture at the address of a dead one: start over.
        if (e.id) glDeleteTextures(1, &e.id);
        e = {texture, 0, 0};
    }
    if (!e.id) {
        glGenTextures(1, &e.id);
        glBindTexture(GL_TEXTURE_2D, e.id);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    // The whole image is sent again, but only after a change, not every frame.
    if (e.version != texture->Version()) {
        glBindTexture(GL_TEXTURE_2D, e.id);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture->Width(), texture->Height(), 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, texture->Pixels().data());
        e.version = texture->Version();
    }
    return e.id;
}

void UiRenderer::ForgetDeadTextures() {
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (it->second.texture.expired()) {
            if (it->second.id) glDeleteTextures(1, &it->second.id);
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
}

// The early return comes before any GL state is touched, so an empty list leaves the scene's
// settings alone.
void UiRenderer::Draw(const UiDrawList& list, Vector2 screenSize, int fbWidth, int fbHeight, Log& log) {
    if (!initTried_) Init(log);
    if (!ready_ || list.Vertices().empty() || fbWidth <= 0 || fbHeight <= 0) return;
    ForgetDeadTextures();

    GLboolean depth = glIsEnabled(GL_DEPTH_TEST), cull = glIsEnabled(GL_CULL_FACE),
              blend = glIsEnabled(GL_BLEND), scissor = glIsEnabled(GL_SCISSOR_TEST);
    // Without depth testing the batch order alone decides what is on top, and without culling
    // mirrored elements still show.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_BLEND);
    // Alpha has its own factors so the target stays opaque: 0.5 over 1 gives 0.5 + 0.5 = 1, where
    // the colour factors would give 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glViewport(0, 0, fbWidth, fbHeight);

    glUseProgram(program_);
    glUniform2f(screenLoc_, screenSize.x, screenSize.y);
    glUniform1i(texLoc_, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    size_t bytes = list.Vertices().size() * sizeof(UiVertex);
    // Grows to double the need: 6000 bytes against a capacity of 4000 allocate 12000, so small
    // increases later fit without a new allocation.
    if (bytes > vboCapacity_) {
        vboCapacity_ = bytes * 2;
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vboCapacity_), nullptr, GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), list.Vertices().data());
    // Clips are in screen pixels but the scissor wants framebuffer pixels: 2560 over 1280 gives a
    // factor of 2.
    float sx = screenSize.x > 0 ? float(fbWidth) / screenSize.x : 1.0f;
    float sy = screenSize.y > 0 ? float(fbHeight) / screenSize.y : 1.0f;
    for (const UiBatch& b : list.Batches()) {
        if (b.clipped) {
            glEnable(GL_SCISSOR_TEST);
            // Rounded outwards to keep partly covered edge pixels: at scale 1, x 10.3 with width 5
            // becomes 10 to 16. Negative sizes are a GL error, hence the floor of 0.
            int x0 = int(std::floor(b.clip.x * sx)), y0 = int(std::floor(b.clip.y * sy));
            int x1 = int(std::ceil((b.clip.x + b.clip.width) * sx)),
                y1 = int(std::ceil((b.clip.y + b.clip.height) * sy));
            glScissor(x0, y0, std::max(x1 - x0, 0), std::max(y1 - y0, 0));
        } else {
            glDisable(GL_SCISSOR_TEST);
        }
        // TextureFor does not bind a texture that is already up to date, so the bind here is
        // needed.
        glBindTexture(GL_TEXTURE_2D, TextureFor(b.texture));
        glDrawArrays(GL_TRIANGLES, GLint(b.firstVertex), GLsizei(b.vertexCount));
    }
    glBindVertexArray(0);
    glUseProgram(0);

    if (depth) glEnable(GL_DEPTH_TEST);
    if (cull) glEnable(GL_CULL_FACE);
    if (!blend) glDisable(GL_BLEND);
    // The last batch may have left the scissor test on or off, so both cases are set.
    if (scissor)
        glEnable(GL_SCISSOR_TEST);
    else
        glDisable(GL_SCISSOR_TEST);
}

} // namespace bramble
