/*
 * Draws the scene with OpenGL. RenderFrame gathers the mesh renderers into items_ once, fills the
 * sun's shadow map, then runs the cameras over that list, drawing into their textures or into an
 * off-screen frame target that Present copies to the window. A camera pass culls, sorts and groups
 * submeshes into instanced draws, then adds ribbons, particles and outlines. GPU copies of meshes
 * and textures are cached by address and checked with weak pointers. items_, shadowsOn_ and
 * lightViewProj_ must be ready before a camera pass, and instanceScratch_ is shared by the passes,
 * so its contents last only until the next one refills it.
 */
#include "engine/render/GlRenderer.h"
#include "engine/core/Device.h"
#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/render/GlShader.h"
#include "engine/render/Light.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Outline.h"
#include "engine/render/ParticleBurst.h"
#include "engine/render/RenderModule.h"
#include <SDL.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <epoxy/gl.h>

namespace bramble {

namespace {

// Vertex stage for scene surfaces. Locations 0 to 3 match the layout in UploadMesh, and the matrix
// at 4 takes locations 4 to 7, which BindInstanceAttribs fills. The water normal is the slope of
// the two waves: 0.6 * 0.35 = 0.21 along x and 0.4 * 0.5 = 0.2 along z. Changing a wave's weight
// or frequency means changing those factors as well.
const char* kLitVertex = R"(layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
layout(location = 4) in mat4 aModel;
uniform mat4 uViewProj;
uniform mat4 uLightViewProj;
uniform vec4 uTexST;
uniform float uTime;
uniform int uWater;
uniform vec2 uWave;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
out vec4 vLight;
void main() {
    vec4 w = aModel * vec4(aPos, 1.0);
    if (uWater == 1) {
        float t = uTime * uWave.y;
        float a = w.x * 0.35 + t, b = w.z * 0.5 + t * 1.3;
        w.y += (sin(a) * 0.6 + sin(b) * 0.4) * uWave.x;
        vNormal = normalize(vec3(-cos(a) * 0.21 * uWave.x, 1.0, -cos(b) * 0.2 * uWave.x));
    } else {
        // Exact for translate-rotate-scale matrices, without an inverse per vertex.
        vec3 c0 = aModel[0].xyz, c1 = aModel[1].xyz, c2 = aModel[2].xyz;
        vNormal = mat3(aModel) * (aNormal / vec3(dot(c0, c0), dot(c1, c1), dot(c2, c2)));
    }
    vWorld = w.xyz;
    vUv = aUv * uTexST.xy + uTexST.zw;
    vColor = aColor;
    vLight = uLightViewProj * w;
    gl_Position = uViewProj * w;
}
)";

// Fragment stage for scene surfaces. Lit averages nine depth comparisons and treats points outside
// the shadow map as lit. With uShadowFade 0.2 the fade starts at 80% of the way from the map's
// centre to its edge. With uShadowStrength 0.6 a fully shadowed pixel keeps 0.4 of its sunlight.
// Fog grows linearly with distance: from 50 to 100, a surface 75 away is half fog. uFog.z is the
// on switch, and the fog also covers unlit surfaces.
const char* kLitFragment = R"(in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
in vec4 vLight;
uniform vec4 uColor;
uniform sampler2D uTex;
uniform sampler2DShadow uShadow;
uniform int uShadowOn;
uniform float uShadowStrength;
uniform float uShadowFade;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform vec3 uAmbient;
uniform vec3 uSky;
uniform float uReflection;
uniform vec3 uCamPos;
uniform vec3 uFog;
uniform vec3 uFogColor;
uniform int uUnlit;
uniform int uWater;
out vec4 fragColor;
float Lit() {
    vec3 p = vLight.xyz / vLight.w * 0.5 + 0.5;
    if (p.z > 1.0 || p.x < 0.0 || p.x > 1.0 || p.y < 0.0 || p.y > 1.0) return 1.0;
    // Towards the edge of the shadow area the shadow fades to full light: no hard seam.
    vec2 e = abs(p.xy - 0.5) * 2.0;
    float fade = smoothstep(1.0 - uShadowFade, 1.0, max(e.x, e.y));
    if (fade >= 1.0) return 1.0;
    vec2 texel = 1.0 / vec2(textureSize(uShadow, 0));
    float s = 0.0;
    for (int x = -1; x <= 1; ++x)
        for (int y = -1; y <= 1; ++y) s += texture(uShadow, vec3(p.xy + vec2(x, y) * texel, p.z - 0.0015));
    return mix(s / 9.0, 1.0, fade);
}
void main() {
    vec4 base = uColor * vColor * texture(uTex, vUv);
    vec3 col = base.rgb;
    if (uUnlit == 0) {
        vec3 n = normalize(vNormal);
        if (!gl_FrontFacing) n = -n;
        float ndl = max(dot(n, -uSunDir), 0.0);
        // The nine shadow taps are most of a pixel's cost; a face turned from the sun gets no
        // sunlight for a shadow to take away.
        float sh = uShadowOn == 1 && ndl > 0.0 ? mix(1.0, Lit(), uShadowStrength) : 1.0;
        vec3 v = normalize(uCamPos - vWorld);
        float fres = pow(1.0 - max(dot(n, v), 0.0), 5.0);
        col = base.rgb * (uAmbient + uSunColor * ndl * sh) + uSky * fres * uReflection * 0.2;
        if (uWater == 1) {
            col = mix(col, uSky, fres * 0.6);
            base.a = mix(base.a, 1.0, fres * 0.5);
        }
    }
    if (uFog.z > 0.5) {
        float f = clamp((length(uCamPos - vWorld) - uFog.x) / max(uFog.y - uFog.x, 0.001), 0.0, 1.0);
        col = mix(col, uFogColor, f);
    }
    fragColor = vec4(col, base.a);
}
)";

// Uses the same attribute locations as the lit program for position and matrix, so the shadow pass
// can draw with the vertex arrays the meshes already have.
const char* kDepthVertex = R"(layout(location = 0) in vec3 aPos;
layout(location = 4) in mat4 aModel;
uniform mat4 uViewProj;
void main() { gl_Position = uViewProj * (aModel * vec4(aPos, 1.0)); }
)";

// Empty because the shadow pass has no colour attachment; the depth is written without help from
// the shader.
const char* kDepthFragment = R"(void main() {}
)";

// One triangle over the whole screen at the far plane; the fragment finds its view direction.
const char* kSkyVertex = R"(
out vec2 vNdc;
void main() {
    vec2 p = vec2(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID & 2) * 2 - 1));
    vNdc = p;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

// Turns the pixel's far-plane point back into world space to get a view direction. The square root
// makes the colour change fastest near the horizon: a direction with y 0.25 is already halfway to
// the zenith colour. Directions below the horizon keep the horizon colour.
const char* kSkyFragment = R"(
in vec2 vNdc;
uniform mat4 uInvViewProj;
uniform vec3 uCamPos;
uniform vec3 uZenith;
uniform vec3 uHorizon;
out vec4 fragColor;
void main() {
    vec4 far = uInvViewProj * vec4(vNdc, 1.0, 1.0);
    vec3 dir = normalize(far.xyz / far.w - uCamPos);
    float up = clamp(dir.y, 0.0, 1.0);
    fragColor = vec4(mix(uHorizon, uZenith, sqrt(up)), 1.0);
}
)";

// Serves both outline passes: uExtrude 0 draws the mesh as it is, 1 pushes it outwards by uWidth
// pixels. Clip space is 2 units wide after the divide, so uPixel is one pixel, and multiplying by
// clip.w cancels that divide so the rim keeps its width at any distance. A vertex that falls on
// the projected centre has no direction of its own and uses its normal instead.
const char* kOutlineVertex = R"(layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 4) in mat4 aModel;
uniform mat4 uViewProj;
uniform vec2 uPixel; // 2 / viewport size
uniform float uWidth;
uniform int uExtrude;
uniform vec3 uCenter; // mesh bounds centre, object space
void main() {
    vec4 clip = uViewProj * (aModel * vec4(aPos, 1.0));
    if (uExtrude == 1) {
        // Push each vertex away from the object's centre on screen; unlike normals this also
        // works for flat quads seen face on.
        vec4 c = uViewProj * (aModel * vec4(uCenter, 1.0));
        vec2 dir = clip.xy / clip.w - c.xy / c.w;
        float len = length(dir);
        if (len < 1e-6) {
            dir = (uViewProj * vec4(mat3(aModel) * aNormal, 0.0)).xy;
            len = length(dir);
        }
        if (len > 1e-6) clip.xy += dir / len * uPixel * uWidth * clip.w;
    }
    gl_Position = clip;
}
)";

const char* kOutlineFragment = R"(uniform vec4 uColor;
out vec4 fragColor;
void main() { fragColor = uColor; }
)";

// Gives -1 for a uniform the linked program does not use; OpenGL ignores a glUniform call on -1,
// so callers need no check.
GLint Loc(unsigned program, const char* name) {
    return glGetUniformLocation(program, name);
}

// Gets the six view planes from the matrix by adding each of its first three rows to the last row
// and subtracting it: left and right, bottom and top, near and far. Points inside give positive
// values. Dividing by the length of the normal turns those values into world distances, which
// SphereVisible compares with a radius.
void ExtractPlanes(const Matrix4x4& m, float planes[6][4]) {
    for (int i = 0; i < 3; ++i)
        for (int s = 0; s < 2; ++s) {
            float sign = s == 0 ? 1.0f : -1.0f;
            float* p = planes[i * 2 + s];
            for (int c = 0; c < 4; ++c)
                p[c] = m.At(3, c) + sign * m.At(i, c);
            float len = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
            if (len > 0)
                for (int c = 0; c < 4; ++c)
                    p[c] /= len;
        }
}

// Rejects a sphere only if it lies wholly behind one plane: with radius 2, a centre 1.5 behind
// stays and one 2.5 behind goes. A sphere near a corner of the view can pass although it is out of
// sight, which costs a draw but loses nothing visible.
bool SphereVisible(const float planes[6][4], Vector3 c, float r) {
    for (int i = 0; i < 6; ++i)
        if (planes[i][0] * c.x + planes[i][1] * c.y + planes[i][2] * c.z + planes[i][3] < -r) return false;
    return true;
}

} // namespace

// Acts on the current context, which is why Init calls it after MakeContext.
void GlRenderer::SetVsync(bool vsync) {
    // Adaptive sync first, then plain vsync; pacing falls back to the frame timer otherwise.
    if (vsync && SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);
    if (!vsync) SDL_GL_SetSwapInterval(0);
}

// Returns null if Init fails. The half-built renderer is then destroyed here, and its destructor
// releases whatever had been made up to that point.
std::unique_ptr<GlRenderer> GlRenderer::Create(SDL_Window* window, GraphicsApi api, bool vsync, Log& log) {
    std::unique_ptr<GlRenderer> r(new GlRenderer());
    if (!r->Init(window, api, vsync, log)) return nullptr;
    return r;
}

// Creates a context and then checks what the driver really gave, as it may differ from the
// request. On a mismatch the context is deleted again, so context_ is null after a failure and the
// caller can try another API. api_ is set only on success.
bool GlRenderer::MakeContext(GraphicsApi api, Log& log) {
    SetGlContextAttributes(api);
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) {
        log.Warning(Str("no ", GraphicsApiName(api), " context: ", SDL_GetError()));
        return false;
    }
    SDL_GL_MakeCurrent(window_, context_);
    bool es = !epoxy_is_desktop_gl();
    // epoxy reports the version as ten times the major plus the minor number, so 33 is 3.3 and 30
    // is 3.0.
    int version = epoxy_gl_version();
    if (es != (api == GraphicsApi::GLES) || version < (es ? 30 : 33)) {
        log.Warning(Str(GraphicsApiName(api), " is needed, the driver offers ", es ? "OpenGL ES " : "OpenGL ",
                        version / 10, ".", version % 10));
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
        context_ = nullptr;
        return false;
    }
    api_ = api;
    return true;
}

// Sets up the objects that do not depend on the scene. The context comes first, since the shader,
// buffer and texture calls need a current one. Frame target and shadow map are made later, when
// their sizes are known.
bool GlRenderer::Init(SDL_Window* window, GraphicsApi api, bool vsync, Log& log) {
    window_ = window;
    log_ = &log;
    // Auto starts with desktop OpenGL and tries ES only if that fails; an explicit choice gets no
    // second attempt.
    bool made = MakeContext(api == GraphicsApi::GLES ? GraphicsApi::GLES : GraphicsApi::DesktopGL, log);
    if (!made && api == GraphicsApi::Auto) made = MakeContext(GraphicsApi::GLES, log);
    if (!made) {
        log.Error(Str("no usable ", GraphicsApiName(api), " context on this window"));
        return false;
    }
    SetVsync(vsync);
    litProgram_ = LinkShaderProgram(kLitVertex, kLitFragment, log);
    depthProgram_ = LinkShaderProgram(kDepthVertex, kDepthFragment, log);
    outlineProgram_ = LinkShaderProgram(kOutlineVertex, kOutlineFragment, log);
    skyProgram_ = LinkShaderProgram(kSkyVertex, kSkyFragment, log);
    if (!litProgram_ || !depthProgram_ || !outlineProgram_ || !skyProgram_) return false;
    glGenVertexArrays(1, &skyVao_); // the sky triangle needs no attributes, but a bound array
    GLuint p = litProgram_;
    // The values are matched to the members of lit_ by position, so this list must stay in the
    // order in which those members are declared.
    lit_ = {Loc(p, "uViewProj"),
            Loc(p, "uLightViewProj"),
            Loc(p, "uTexST"),
            Loc(p, "uTime"),
            Loc(p, "uWater"),
            Loc(p, "uWave"),
            Loc(p, "uColor"),
            Loc(p, "uTex"),
            Loc(p, "uShadow"),
            Loc(p, "uShadowOn"),
            Loc(p, "uShadowStrength"),
            Loc(p, "uShadowFade"),
            Loc(p, "uSunDir"),
            Loc(p, "uSunColor"),
            Loc(p, "uAmbient"),
            Loc(p, "uSky"),
            Loc(p, "uReflection"),
            Loc(p, "uCamPos"),
            Loc(p, "uFog"),
            Loc(p, "uFogColor"),
            Loc(p, "uUnlit")};
    glGenBuffers(1, &instanceVbo_);
    // Stands in for a missing texture. Sampling it gives 1 in all four channels, so the product in
    // the lit shader leaves the material and vertex colours unchanged.
    glGenTextures(1, &whiteTex_);
    glBindTexture(GL_TEXTURE_2D, whiteTex_);
    const uint8_t white[4] = {255, 255, 255, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    // The default minifying filter expects mipmaps; with a single level the texture would count as
    // incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    streamMesh_ = std::make_shared<Mesh>();
    log.Info(Str("renderer: ", reinterpret_cast<const char*>(glGetString(GL_RENDERER)), ", ",
                 reinterpret_cast<const char*>(glGetString(GL_VERSION))));
    return true;
}

// Without a context nothing was created, so there is nothing to free. Otherwise the context is
// made current first, because the delete calls act on the current one, and it is deleted last. The
// window must still exist at this point.
GlRenderer::~GlRenderer() {
    if (!context_) return;
    SDL_GL_MakeCurrent(window_, context_);
    auto dropMesh = [](GpuMesh& g) {
        if (g.vao) glDeleteVertexArrays(1, &g.vao);
        if (g.vbo) glDeleteBuffers(1, &g.vbo);
        if (g.ebo) glDeleteBuffers(1, &g.ebo);
    };
    for (auto& [k, g] : meshes_)
        dropMesh(g);
    dropMesh(stream_);
    // Picture textures and render targets share this table; a picture has no framebuffer or depth
    // buffer, so those names can be 0.
    for (auto& [k, t] : textures_) {
        if (t.tex) glDeleteTextures(1, &t.tex);
        if (t.fbo) glDeleteFramebuffers(1, &t.fbo);
        if (t.depth) glDeleteRenderbuffers(1, &t.depth);
    }
    if (frameFbo_) glDeleteFramebuffers(1, &frameFbo_);
    if (frameColor_) glDeleteRenderbuffers(1, &frameColor_);
    if (frameDepth_) glDeleteRenderbuffers(1, &frameDepth_);
    if (shadowFbo_) glDeleteFramebuffers(1, &shadowFbo_);
    if (shadowTex_) glDeleteTextures(1, &shadowTex_);
    if (whiteTex_) glDeleteTextures(1, &whiteTex_);
    if (instanceVbo_) glDeleteBuffers(1, &instanceVbo_);
    for (unsigned p : {litProgram_, depthProgram_, outlineProgram_, skyProgram_})
        if (p) glDeleteProgram(p);
    if (skyVao_) glDeleteVertexArrays(1, &skyVao_);
    SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
}

void GlRenderer::DrawableSize(int& w, int& h) const {
    SDL_GL_GetDrawableSize(window_, &w, &h);
}

// Keeps the off-screen frame target at the requested size. Names are generated once, while storage
// is allocated again only when the size changes. The stencil bits are there for DrawOutlines. An
// incomplete target is logged and the frame goes on.
void GlRenderer::EnsureFrameTarget(int w, int h) {
    if (frameFbo_ && w == frameW_ && h == frameH_) return;
    if (!frameFbo_) {
        glGenFramebuffers(1, &frameFbo_);
        glGenRenderbuffers(1, &frameColor_);
        glGenRenderbuffers(1, &frameDepth_);
    }
    frameW_ = w;
    frameH_ = h;
    glBindRenderbuffer(GL_RENDERBUFFER, frameColor_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
    glBindRenderbuffer(GL_RENDERBUFFER, frameDepth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
    glBindFramebuffer(GL_FRAMEBUFFER, frameFbo_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, frameColor_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, frameDepth_);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        log_->Error(Str("frame target ", w, "x", h, " is incomplete"));
}

// Copies a mesh into GPU buffers, creating them on first use. The attribute setup is stored in the
// vertex array, so it is needed only once, whereas the data is rebuilt on each call. Callers
// decide whether a call is needed: MeshFor compares versions, DrawDynamic uploads without asking.
void GlRenderer::UploadMesh(GpuMesh& g, const Mesh& m) {
    if (!g.vao) {
        glGenVertexArrays(1, &g.vao);
        glGenBuffers(1, &g.vbo);
        glGenBuffers(1, &g.ebo);
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        // Twelve floats make 48 bytes per vertex: position at byte 0, normal at 12, texture
        // coordinates at 24 and colour at 32.
        const GLsizei stride = 12 * sizeof(float);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(6 * sizeof(float)));
        glEnableVertexAttribArray(3);
        glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(8 * sizeof(float)));
        // Locations 4 to 7 hold the model matrix and advance once per instance instead of once per
        // vertex. Their pointers are set just before a draw by BindInstanceAttribs.
        for (int i = 0; i < 4; ++i)
            glVertexAttribDivisor(4 + i, 1);
        // The vertex array remembers its index buffer, so this must happen while g.vao is bound.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ebo);
    }
    std::vector<float> data;
    size_t n = m.positions.size();
    data.reserve(n * 12);
    for (size_t i = 0; i < n; ++i) {
        Vector3 p = m.positions[i];
        // Normals, texture coordinates and colours may be shorter than the positions; the gaps are
        // filled with up, zero and white.
        Vector3 nn = i < m.normals.size() ? m.normals[i] : Vector3::Up();
        Vector2 uv = i < m.uvs.size() ? m.uvs[i] : Vector2{};
        Color c = i < m.colors.size() ? m.colors[i] : Color::White();
        data.insert(data.end(), {p.x, p.y, p.z, nn.x, nn.y, nn.z, uv.x, uv.y, c.r, c.g, c.b, c.a});
    }
    std::vector<uint32_t> idx;
    idx.reserve(m.indices.size());
    // An index at or past the vertex count becomes 0: with 4 vertices, 9 turns into 0. That keeps
    // the draw inside the vertex buffer as long as the mesh has a vertex.
    for (uint32_t i : m.indices)
        idx.push_back(i < n ? i : 0);
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    size_t vb = data.size() * sizeof(float), ib = idx.size() * sizeof(uint32_t);
    // Storage is replaced when the data no longer fits or needs less than a quarter of it. With
    // 1000 bytes allocated, 1200 reallocates, 300 is written in place and 200 shrinks the buffer.
    // vboBytes is therefore the allocated size, not the size in use.
    if (vb > g.vboBytes || vb < g.vboBytes / 4) {
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vb), data.data(), GL_DYNAMIC_DRAW);
        g.vboBytes = vb;
    } else if (vb) {
        glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(vb), data.data());
    }
    if (ib > g.eboBytes || ib < g.eboBytes / 4) {
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(ib), idx.data(), GL_DYNAMIC_DRAW);
        g.eboBytes = ib;
    } else if (ib) {
        glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, GLsizeiptr(ib), idx.data());
    }
    // Recorded after the upload, so MeshFor can tell when the mesh has changed since.
    g.version = m.Version();
}

// Returns the GPU copy of a mesh and uploads it if it is new or changed. BuildRuns keeps these
// pointers in runs_ while later calls add entries, so meshes_ must be a container whose elements
// do not move on insertion. A call can change the bound vertex array and buffers, so bind for
// drawing afterwards.
GlRenderer::GpuMesh* GlRenderer::MeshFor(const std::shared_ptr<Mesh>& mesh) {
    GpuMesh& g = meshes_[mesh.get()];
    // A freed mesh's address can come back for a new one; the weak pointer tells them apart.
    if (g.source.expired() || g.source.lock() != mesh || g.version != mesh->Version()) {
        g.source = mesh;
        UploadMesh(g, *mesh);
    }
    return &g;
}

// Returns the framebuffer, colour texture and depth buffer behind a render texture, made on first
// use and allocated again when the size changes. If another texture now lives at the same address,
// the old GL names are kept and given fresh storage.
GlRenderer::GpuTexture* GlRenderer::TargetFor(const std::shared_ptr<Texture>& t) {
    GpuTexture& g = textures_[t.get()];
    bool stale = g.source.expired() || g.source.lock() != t;
    if (!stale && g.fbo && g.w == t->Width() && g.h == t->Height()) return &g;
    if (!g.tex) glGenTextures(1, &g.tex);
    if (!g.fbo) glGenFramebuffers(1, &g.fbo);
    if (!g.depth) glGenRenderbuffers(1, &g.depth);
    g.source = t;
    g.w = t->Width();
    g.h = t->Height();
    glBindTexture(GL_TEXTURE_2D, g.tex);
    // A null pointer reserves storage without filling it; the picture comes from the camera that
    // draws into it.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, g.w, g.h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // There are no mipmaps here, so the minifying filter must be one that does not need them.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindRenderbuffer(GL_RENDERBUFFER, g.depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, g.w, g.h);
    glBindFramebuffer(GL_FRAMEBUFFER, g.fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, g.tex, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, g.depth);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        log_->Error(Str("render texture ", g.w, "x", g.h, " is incomplete"));
    return &g;
}

// Gives the GL name to sample for a texture, uploading its pixels when they are new or changed. A
// null texture, or a picture without size or pixels, gives the white texture, so callers can bind
// the result directly. Filter and wrap settings are applied during an upload, so a change to them
// takes effect with the next one.
unsigned GlRenderer::TextureFor(const std::shared_ptr<Texture>& t) {
    if (!t) return whiteTex_;
    if (t->IsRenderTarget()) return TargetFor(t)->tex;
    if (t->Width() <= 0 || t->Height() <= 0 || t->Pixels().empty()) return whiteTex_;
    GpuTexture& g = textures_[t.get()];
    if (!g.source.expired() && g.source.lock() == t && g.version == t->Version()) return g.tex;
    if (!g.tex) glGenTextures(1, &g.tex);
    g.source = t;
    g.version = t->Version();
    glBindTexture(GL_TEXTURE_2D, g.tex);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t->Width(), t->Height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 t->Pixels().data());
    // Both minifying filters chosen below read mipmaps, so the chain must be rebuilt along with
    // the base level.
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    t->nearestFilter ? GL_NEAREST_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, t->nearestFilter ? GL_NEAREST : GL_LINEAR);
    GLint wrap = t->repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    return g.tex;
}

// Frees the GPU copies whose mesh or texture is gone. The caches hold weak pointers, so dropping a
// mesh elsewhere leaves its buffers here until this runs. It needs the context to be current and
// must not run between MeshFor and the use of its pointer; RenderFrame calls it before it collects
// anything.
void GlRenderer::CollectGarbage() {
    for (auto it = meshes_.begin(); it != meshes_.end();) {
        if (it->second.source.expired()) {
            glDeleteVertexArrays(1, &it->second.vao);
            glDeleteBuffers(1, &it->second.vbo);
            glDeleteBuffers(1, &it->second.ebo);
            // erase returns the next entry, which is why the loop advances the iterator only in
            // the other branch.
            it = meshes_.erase(it);
        } else
            ++it;
    }
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (it->second.source.expired()) {
            if (it->second.tex) glDeleteTextures(1, &it->second.tex);
            if (it->second.fbo) glDeleteFramebuffers(1, &it->second.fbo);
            if (it->second.depth) glDeleteRenderbuffers(1, &it->second.depth);
            it = textures_.erase(it);
        } else
            ++it;
    }
}

// Builds the list that the shadow pass, the camera passes and ShownTargets all read: renderer,
// matrix and bounding sphere in world space. Layers and view planes are left to the passes, as
// they differ per camera. The raw renderer pointers are meant for the current frame.
void GlRenderer::CollectItems(RenderModule& module) {
    items_.clear();
    for (MeshRenderer* r : module.Renderers()) {
        if (!r->IsActiveAndEnabled() || !r->mesh || r->mesh->indices.empty()) continue;
        Matrix4x4 m = r->transform().LocalToWorldMatrix();
        const Bounds& b = r->mesh->GetBounds();
        // The length of a matrix column is the scale along that axis, parents included.
        float sx = std::sqrt(m.At(0, 0) * m.At(0, 0) + m.At(1, 0) * m.At(1, 0) + m.At(2, 0) * m.At(2, 0));
        float sy = std::sqrt(m.At(0, 1) * m.At(0, 1) + m.At(1, 1) * m.At(1, 1) + m.At(2, 1) * m.At(2, 1));
        float sz = std::sqrt(m.At(0, 2) * m.At(0, 2) + m.At(1, 2) * m.At(1, 2) + m.At(2, 2) * m.At(2, 2));
        // The largest axis scale covers uneven scaling. A unit cube has extents of 0.5 and a half
        // diagonal of 0.866; scaled by (1, 2, 1) its radius becomes 1.73.
        float radius = b.extents.Magnitude() * std::max({sx, sy, sz});
        items_.push_back({r, m, m.MultiplyPoint3x4(b.center), radius});
    }
}

// Replaces the contents of the instance buffer, so earlier batches must already have been drawn.
// Capacity at least doubles when it runs out: room for 100 matrices becomes room for 200 when 110
// are needed. It does not shrink.
void GlRenderer::UploadInstances(const std::vector<Matrix4x4>& matrices) {
    size_t bytes = matrices.size() * sizeof(Matrix4x4);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    // Orphaning lets the driver keep drawing from last pass's data while this one is written.
    if (bytes > instanceBytes_) instanceBytes_ = std::max(bytes, instanceBytes_ * 2);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(instanceBytes_), nullptr, GL_STREAM_DRAW);
    if (bytes) glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), matrices.data());
}

// Points locations 4 to 7 of the bound vertex array at the four matrix columns, starting at the
// given instance; bind the mesh's array first. OpenGL 3.3 and ES 3.0 draws take no first-instance
// number, so the offset goes into the pointers: instance 10 starts at byte 640. The buffer is
// bound again because UploadMesh may have left another one bound.
void GlRenderer::BindInstanceAttribs(size_t firstInstance) {
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    size_t base = firstInstance * sizeof(Matrix4x4);
    for (int i = 0; i < 4; ++i) {
        glEnableVertexAttribArray(4 + i);
        glVertexAttribPointer(4 + i, 4, GL_FLOAT, GL_FALSE, sizeof(Matrix4x4),
                              reinterpret_cast<void*>(base + size_t(i) * 4 * sizeof(float)));
    }
}

// Draws the opaque casters as seen from the sun into a depth texture, or keeps the last map if
// nothing relevant has changed. It sets shadowsOn_ and lightViewProj_, which the camera passes
// read, so it runs before them. The area is placed around the main camera and shared by the other
// cameras.
void GlRenderer::ShadowPass(RenderModule& module, Camera* mainCamera, RenderStats& stats) {
    Light* sun = module.Sun();
    const RenderSettings& s = module.Settings();
    shadowsOn_ = sun && sun->shadows && mainCamera && s.shadowDistance > 0;
    // The kept map is declared invalid, so switching shadows back on draws a new one.
    if (!shadowsOn_) {
        shadowCache_.valid = false;
        return;
    }
    // The map size is held between 256 and 4096. A new size also fails the cache test further
    // down, so the reallocated texture gets drawn before it is sampled.
    int size = std::clamp(s.shadowMapSize, 256, 4096);
    if (!shadowFbo_ || size != shadowSize_) {
        if (!shadowFbo_) {
            glGenFramebuffers(1, &shadowFbo_);
            glGenTextures(1, &shadowTex_);
        }
        shadowSize_ = size;
        glBindTexture(GL_TEXTURE_2D, shadowTex_);
        // OpenGL ES takes a 24-bit depth texture only from unsigned ints.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
                     nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // Comparison mode is what sampler2DShadow needs: a lookup returns the result of the depth
        // test instead of the stored depth.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex_, 0);
        const GLenum none = GL_NONE; // glDrawBuffers: glDrawBuffer is desktop-only
        // The framebuffer has depth only; draw and read buffers are switched off because there is
        // no colour attachment.
        glDrawBuffers(1, &none);
        glReadBuffer(GL_NONE);
    }
    // A square of shadowDistance around the middle of what the main camera sees.
    float radius = s.shadowDistance * 0.5f;
    Vector3 dir = sun->transform().Forward().Normalized();
    // Half the shadow distance ahead of the camera: at a distance of 80 the centre lies 40 in
    // front and the square reaches 40 to either side.
    Vector3 center = mainCamera->transform().Position() + mainCamera->transform().Forward() * radius;
    // Up cannot serve as the reference when the sun shines almost straight up or down, since it
    // would be parallel to the direction; Forward takes over there.
    Quaternion rot =
        Quaternion::LookRotation(dir, std::fabs(dir.y) > 0.99f ? Vector3::Forward() : Vector3::Up());
    Matrix4x4 lightRot = Matrix4x4::Rotate(Quaternion::Inverse(rot));
    // Snap to whole shadow texels so the edges do not crawl as the camera moves.
    Vector3 ls = lightRot.MultiplyPoint3x4(center);
    float texel = 2.0f * radius / float(size);
    // With radius 40 and a 2048 map a texel is 80 / 2048 = 0.0390625 units. An x of 3.1 is 79.36
    // texels and snaps to 79, or 3.0859.
    ls.x = std::floor(ls.x / texel) * texel;
    ls.y = std::floor(ls.y / texel) * texel;
    // At least 200 units deep, so tall or distant casters between the sun and the area still
    // count. Radius 40 gives 200, radius 60 gives 240.
    float depthRange = std::max(radius * 4.0f, 200.0f);
    // Moves the snapped centre to the middle of the depth range, leaving equal room towards the
    // sun and away from it.
    Matrix4x4 view = Matrix4x4::Translate({-ls.x, -ls.y, -ls.z + depthRange * 0.5f}) * lightRot;
    lightViewProj_ = Matrix4x4::Ortho(-radius, radius, -radius, radius, 0.0f, depthRange) * view;

    Pass pass{};
    pass.viewProj = lightViewProj_;
    ExtractPlanes(lightViewProj_, pass.planes);
    // A key is mesh, submesh and item index. Sorting brings equal meshes together, and the item
    // index settles ties, so an unchanged scene gives the same order again, which the cache
    // comparison relies on.
    std::vector<std::pair<std::pair<const Mesh*, int>, uint32_t>> keys;
    for (uint32_t i = 0; i < items_.size(); ++i) {
        const DrawItem& it = items_[i];
        if (!it.renderer->castShadows || !SphereVisible(pass.planes, it.center, it.radius)) continue;
        for (int sm = 0; sm < it.renderer->mesh->SubMeshCount(); ++sm) {
            auto mat = it.renderer->MaterialFor(sm);
            // See-through submeshes cast no shadow. A missing material counts as opaque.
            if (mat && mat->transparent) continue;
            keys.push_back({{it.renderer->mesh.get(), sm}, i});
        }
    }
    std::sort(keys.begin(), keys.end());
    instanceScratch_.clear();
    for (auto& k : keys)
        instanceScratch_.push_back(items_[k.second].model);
    std::vector<ShadowBatch> batches;
    // Turns a stretch of equal keys into one batch: keys A, A, B give A with first 0 and count 2,
    // then B with first 2 and count 1. These numbers index instanceScratch_, which was filled in
    // key order.
    for (size_t i = 0; i < keys.size();) {
        size_t j = i;
        while (j < keys.size() && keys[j].first == keys[i].first)
            ++j;
        const std::shared_ptr<Mesh>& mesh = items_[keys[i].second].renderer->mesh;
        batches.push_back({mesh, mesh->Version(), keys[i].first.second, uint32_t(i), uint32_t(j - i)});
        i = j;
    }
    // The same casters where they stood, under the same light: last frame's map still holds.
    if (shadowCache_.Matches(size, lightViewProj_, instanceScratch_, batches)) {
        // Reports the batches the kept map consists of, although none is drawn this time.
        stats.shadowDrawCalls = int(batches.size());
        ++stats.shadowMapsReused;
        return;
    }
    // Reached only when the map must be redrawn, so a reused map costs no upload either.
    UploadInstances(instanceScratch_);

    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glViewport(0, 0, size, size);
    glEnable(GL_DEPTH_TEST);
    // glClear obeys the depth mask; with writes off, the old depths would stay.
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LESS);
    glClear(GL_DEPTH_BUFFER_BIT);
    // Front faces culled: the depth comes from back faces, which hides most acne.
    glEnable(GL_CULL_FACE);
    glCullFace(GL_FRONT);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 2.0f);
    glUseProgram(depthProgram_);
    glUniformMatrix4fv(Loc(depthProgram_, "uViewProj"), 1, GL_FALSE, lightViewProj_.m.data());
    for (const ShadowBatch& b : batches) {
        std::shared_ptr<Mesh> mesh = b.mesh.lock();
        GpuMesh* g = MeshFor(mesh);
        SubMesh sub = mesh->GetSubMesh(b.sub);
        glBindVertexArray(g->vao);
        BindInstanceAttribs(b.first);
        glDrawElementsInstanced(GL_TRIANGLES, GLsizei(sub.indexCount), GL_UNSIGNED_INT,
                                reinterpret_cast<void*>(size_t(sub.indexStart) * 4), GLsizei(b.count));
        ++stats.shadowDrawCalls;
    }
    // The offset was for the shadow map alone; left on, it would shift the depths of the scene
    // passes.
    glDisable(GL_POLYGON_OFFSET_FILL);
    glCullFace(GL_BACK);
    // Stored after drawing, so the cache describes what the texture now holds.
    shadowCache_.Keep(size, lightViewProj_, instanceScratch_, std::move(batches));
}

// True when the stored map was drawn from exactly this input. The cheap comparisons come first,
// then the matrices byte by byte, then the batches. A caster that moved, was added or removed, or
// whose mesh got a new version makes it false, and so does a moved light area.
bool GlRenderer::ShadowCache::Matches(int size, const Matrix4x4& viewProj, const std::vector<Matrix4x4>& instances,
                                      const std::vector<ShadowBatch>& batches) const {
    if (!valid || size != size_ || viewProj.m != viewProj_.m || instances.size() != instances_.size() ||
        batches.size() != batches_.size())
        return false;
    // The check for an empty list keeps memcmp from being handed null pointers.
    if (!instances.empty() &&
        std::memcmp(instances.data(), instances_.data(), instances.size() * sizeof(Matrix4x4)) != 0)
        return false;
    for (size_t i = 0; i < batches.size(); ++i) {
        const ShadowBatch &a = batches[i], &b = batches_[i];
        // A mesh freed since can leave its address to a new one: the weak pointer tells them apart.
        if (a.sub != b.sub || a.first != b.first || a.count != b.count || a.version != b.version ||
            b.mesh.expired() || a.mesh.lock() != b.mesh.lock())
            return false;
    }
    return true;
}

// The batches hold weak pointers, so remembering them does not keep meshes alive.
void GlRenderer::ShadowCache::Keep(int size, const Matrix4x4& viewProj, const std::vector<Matrix4x4>& instances,
                                   std::vector<ShadowBatch> batches) {
    valid = true;
    size_ = size;
    viewProj_ = viewProj;
    instances_ = instances;
    batches_ = std::move(batches);
}

// Selects the lit program and sets the uniforms that stay the same through one camera pass. It
// reads shadowsOn_ and lightViewProj_, so ShadowPass must have run in this frame.
void GlRenderer::SetCommonUniforms(RenderModule& module, Device& device, const Pass& pass) {
    const RenderSettings& s = module.Settings();
    glUseProgram(litProgram_);
    glUniformMatrix4fv(lit_.viewProj, 1, GL_FALSE, pass.viewProj.m.data());
    glUniformMatrix4fv(lit_.lightViewProj, 1, GL_FALSE, lightViewProj_.m.data());
    glUniform1f(lit_.time, float(device.GetTime().time));
    Light* sun = module.Sun();
    // Without a sun a fixed direction is used so the vector stays valid, while the black colour
    // leaves ambient light and reflection only.
    Vector3 dir = sun ? sun->transform().Forward().Normalized() : Vector3{0.3f, -1.0f, 0.4f}.Normalized();
    Color sc = sun ? sun->color * sun->intensity : Color::Black();
    glUniform3f(lit_.sunDir, dir.x, dir.y, dir.z);
    glUniform3f(lit_.sunColor, sc.r, sc.g, sc.b);
    glUniform3f(lit_.ambient, s.ambientLight.r, s.ambientLight.g, s.ambientLight.b);
    glUniform3f(lit_.sky, s.skyColor.r, s.skyColor.g, s.skyColor.b);
    glUniform1f(lit_.reflection, s.reflectionIntensity);
    glUniform3f(lit_.camPos, pass.cameraPos.x, pass.cameraPos.y, pass.cameraPos.z);
    glUniform3f(lit_.fog, s.fogStart, s.fogEnd, s.fog ? 1.0f : 0.0f);
    glUniform3f(lit_.fogColor, s.fogColor.r, s.fogColor.g, s.fogColor.b);
    glUniform1i(lit_.shadowOn, shadowsOn_ ? 1 : 0);
    glUniform1f(lit_.shadowStrength, sun ? Mathf::Clamp01(sun->shadowStrength) : 0.0f);
    // The lower limit keeps the two edges of the shader's smoothstep apart; its result is
    // undefined when they are equal.
    glUniform1f(lit_.shadowFade, std::clamp(s.shadowFade, 0.001f, 1.0f));
    // The material's texture is read from unit 0 and the shadow map from unit 1.
    glUniform1i(lit_.tex, 0);
    glUniform1i(lit_.shadow, 1);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadowTex_);
    // Back to unit 0, because ApplyMaterial binds its texture to whichever unit is active.
    glActiveTexture(GL_TEXTURE0);
}

// Sets the uniforms and GL state of one material; the lit program must be in use. Blending, depth
// writes and culling are set in both directions, so nothing is inherited from the material drawn
// before.
void GlRenderer::ApplyMaterial(const Material& m, const Pass& pass) {
    glUniform4f(lit_.color, m.color.r, m.color.g, m.color.b, m.color.a);
    glUniform4f(lit_.texST, m.textureScale.x, m.textureScale.y, m.textureOffset.x, m.textureOffset.y);
    glUniform1i(lit_.water, m.water ? 1 : 0);
    glUniform2f(lit_.wave, m.waveHeight, m.waveSpeed);
    glUniform1i(lit_.unlit, m.unlit ? 1 : 0);
    // A camera never samples the texture it is drawing into.
    bool feedback = m.mainTexture && m.mainTexture.get() == pass.target;
    glBindTexture(GL_TEXTURE_2D, feedback ? whiteTex_ : TextureFor(m.mainTexture));
    if (m.transparent) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        glDisable(GL_BLEND);
    }
    // Depth writing is a setting of its own and does not follow from transparency. CameraPass
    // turns it back on at the end.
    glDepthMask(m.depthWrite ? GL_TRUE : GL_FALSE);
    if (m.doubleSided)
        glDisable(GL_CULL_FACE);
    else
        glEnable(GL_CULL_FACE);
}

// Draws a range of batches, one instanced call per batch. Their first values index the instance
// buffer, so UploadInstances must have been given the list that BuildRuns made.
void GlRenderer::DrawRuns(RunIt from, RunIt to, const Pass& pass, RenderStats& stats) {
    const Material* last = nullptr;
    // -1 matches neither wanted value, so the first batch sets the uniform. As the remembered
    // material also starts empty on each call, a range drawn after the sky sets its state afresh.
    int shadowState = -1;
    for (RunIt it = from; it != to; ++it) {
        const Run& r = *it;
        if (r.material != last) {
            ApplyMaterial(*r.material, pass);
            last = r.material;
        }
        int wanted = shadowsOn_ && r.receiveShadows ? 1 : 0;
        if (wanted != shadowState) {
            glUniform1i(lit_.shadowOn, wanted);
            shadowState = wanted;
        }
        glBindVertexArray(r.mesh->vao);
        BindInstanceAttribs(r.first);
        // The offset is in bytes and an index has 4 of them: a submesh starting at index 36 begins
        // at byte 144.
        glDrawElementsInstanced(GL_TRIANGLES, GLsizei(r.sub.indexCount), GL_UNSIGNED_INT,
                                reinterpret_cast<void*>(size_t(r.sub.indexStart) * 4), GLsizei(r.count));
        ++stats.drawCalls;
        stats.instances += int(r.count);
        // A submesh with 36 indices drawn 10 times counts as 12 * 10 = 120 triangles.
        stats.triangles += int(r.sub.indexCount / 3 * r.count);
    }
}

// Draws a mesh made for this moment, such as a ribbon or particle quads. They all pass through the
// one stream_ buffer set, so a mesh is uploaded and drawn before the next one replaces it.
void GlRenderer::DrawDynamic(const Mesh& mesh, const Material& m, const Pass& pass, RenderStats& stats) {
    if (mesh.indices.empty()) return;
    UploadMesh(stream_, mesh);
    ApplyMaterial(m, pass);
    glBindVertexArray(stream_.vao);
    // Built in world space: the per-instance matrix is a constant identity.
    for (int i = 0; i < 4; ++i) {
        // With its array disabled, an attribute has one constant value for the whole draw. Column
        // i gets a 1 in row i, which together makes the identity.
        glDisableVertexAttribArray(4 + i);
        float col[4] = {0, 0, 0, 0};
        col[i] = 1;
        glVertexAttrib4fv(4 + i, col);
    }
    glDrawElements(GL_TRIANGLES, GLsizei(mesh.indices.size()), GL_UNSIGNED_INT, nullptr);
    ++stats.drawCalls;
    stats.triangles += int(mesh.indices.size() / 3);
}

// Draws a rim around each outlined object and its children in two steps, using the stencil buffer.
// The renderers of one Outline are marked together before any rim is drawn, so they share one
// silhouette and no lines appear where they touch.
void GlRenderer::DrawOutlines(RenderModule& module, const Pass& pass, RenderStats& stats) {
    for (Outline* o : module.Outlines()) {
        if (!o->IsActiveAndEnabled() || o->width <= 0) continue;
        auto renderers = o->gameObject().GetComponentsInChildren<MeshRenderer>();
        instanceScratch_.clear();
        std::vector<const MeshRenderer*> drawn;
        for (MeshRenderer* r : renderers) {
            if (!r->IsActiveAndEnabled() || !r->mesh || r->mesh->indices.empty()) continue;
            // The layer number picks one bit of the mask; & 31 keeps the shift within 32 bits.
            if (!(pass.cullMask & (1u << (r->gameObject().Layer() & 31)))) continue;
            instanceScratch_.push_back(r->transform().LocalToWorldMatrix());
            drawn.push_back(r);
        }
        if (drawn.empty()) continue;
        UploadInstances(instanceScratch_);
        glUseProgram(outlineProgram_);
        glUniformMatrix4fv(Loc(outlineProgram_, "uViewProj"), 1, GL_FALSE, pass.viewProj.m.data());
        glUniform2f(Loc(outlineProgram_, "uPixel"), 2.0f / float(pass.width), 2.0f / float(pass.height));
        glUniform1f(Loc(outlineProgram_, "uWidth"), o->width);
        glUniform4f(Loc(outlineProgram_, "uColor"), o->color.r, o->color.g, o->color.b, o->color.a);
        glEnable(GL_STENCIL_TEST);
        // The stencil mask also limits glClear, so it must be open before the clear. Clearing for
        // each Outline keeps the marks of one object from cutting into the rim of the next.
        glStencilMask(0xff);
        glClear(GL_STENCIL_BUFFER_BIT);
        glDisable(GL_CULL_FACE);
        // Neither the marks nor the rim may change depth, or later outlines would be tested
        // against them.
        glDepthMask(GL_FALSE);
        bool visibleOnly = o->mode == OutlineMode::VisibleOnly;
        // One draw per renderer instead of a batch, because uCenter differs from mesh to mesh.
        // Index i fits both lists since drawn and instanceScratch_ were filled together. The whole
        // index list is used, so submeshes need no separate handling.
        auto drawAll = [&]() {
            for (size_t i = 0; i < drawn.size(); ++i) {
                GpuMesh* g = MeshFor(drawn[i]->mesh);
                Vector3 c = drawn[i]->mesh->GetBounds().center;
                glUniform3f(Loc(outlineProgram_, "uCenter"), c.x, c.y, c.z);
                glBindVertexArray(g->vao);
                BindInstanceAttribs(i);
                glDrawElementsInstanced(GL_TRIANGLES, GLsizei(drawn[i]->mesh->indices.size()),
                                        GL_UNSIGNED_INT, nullptr, 1);
                ++stats.drawCalls;
            }
        };
        // Mark the object's own pixels, then draw a fattened copy everywhere else.
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        glStencilFunc(GL_ALWAYS, 1, 0xff);
        // The mark is written only where the depth test passes. In VisibleOnly mode hidden pixels
        // stay unmarked; in the other mode the test is off and the full shape is marked.
        glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
        if (visibleOnly) {
            glEnable(GL_DEPTH_TEST);
            glDepthFunc(GL_LEQUAL);
        } else {
            glDisable(GL_DEPTH_TEST);
        }
        glUniform1i(Loc(outlineProgram_, "uExtrude"), 0);
        drawAll();
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        // Now only unmarked pixels pass, which leaves the part of the enlarged copy that sticks
        // out. The depth setting of the first step still holds, so a VisibleOnly rim disappears
        // behind nearer surfaces.
        glStencilFunc(GL_NOTEQUAL, 1, 0xff);
        glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glUniform1i(Loc(outlineProgram_, "uExtrude"), 1);
        drawAll();
        // Puts the depth and stencil state back to what the rest of the pass expects; blending is
        // switched off by CameraPass.
        glDisable(GL_STENCIL_TEST);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        glDepthMask(GL_TRUE);
    }
}

// Fills the background in the sky colours. It switches to its own program, so the caller must
// select the lit one again before drawing more surfaces.
void GlRenderer::DrawSky(const RenderSettings& s, const Pass& pass) {
    // At the far plane, where the cleared depth is: it shows only where nothing was drawn.
    glEnable(GL_DEPTH_TEST);
    // The triangle lies at depth 1, the same as a cleared pixel, so a plain less-than test would
    // reject it.
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glDepthMask(GL_FALSE);
    glUseProgram(skyProgram_);
    // The inverse leads from clip space back to the world, which the fragment stage needs for its
    // view direction.
    Matrix4x4 inv = pass.viewProj.Inverse();
    glUniformMatrix4fv(Loc(skyProgram_, "uInvViewProj"), 1, GL_FALSE, inv.m.data());
    glUniform3f(Loc(skyProgram_, "uCamPos"), pass.cameraPos.x, pass.cameraPos.y, pass.cameraPos.z);
    glUniform3f(Loc(skyProgram_, "uZenith"), s.skyZenith.r, s.skyZenith.g, s.skyZenith.b);
    glUniform3f(Loc(skyProgram_, "uHorizon"), s.skyHorizon.r, s.skyHorizon.g, s.skyHorizon.b);
    glBindVertexArray(skyVao_);
    // No vertex data is read. The vertex numbers 0, 1 and 2 become (-1, -1), (3, -1) and (-1, 3),
    // one triangle that covers the whole -1..1 square.
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
}

// Turns items_ into this camera's draw list in three stages: entries_ for the visible submeshes,
// runs_ for batches of equal ones, and instanceScratch_ for the matrices in final draw order. The
// caller uploads that last list before calling DrawRuns.
void GlRenderer::BuildRuns(RenderModule& module, const Pass& pass) {
    entries_.clear();
    const Material* fallback = module.DefaultMaterial().get();
    for (uint32_t i = 0; i < items_.size(); ++i) {
        const DrawItem& it = items_[i];
        if (!(pass.cullMask & (1u << (it.renderer->gameObject().Layer() & 31)))) continue;
        if (!SphereVisible(pass.planes, it.center, it.radius)) continue;
        // The squared distance sorts in the same order as the distance and saves a square root.
        float d = (it.center - pass.cameraPos).SqrMagnitude();
        for (int sm = 0; sm < it.renderer->mesh->SubMeshCount(); ++sm) {
            auto mat = it.renderer->MaterialFor(sm);
            const Material* m = mat ? mat.get() : fallback;
            entries_.push_back({m, it.renderer->mesh.get(), sm, it.renderer->receiveShadows, d, i});
        }
    }
    // One batch per material, mesh, submesh and shadow flag, so a batch is one instanced call.
    // Opaque instances go near to far (hidden surfaces fail the depth test before shading);
    // see-through ones far to near, so each blends over what lies behind it.
    std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
        // Comparing addresses serves to bring equal materials and meshes together; which of two
        // comes first has no meaning.
        if (a.material != b.material) return a.material < b.material;
        if (a.mesh != b.mesh) return a.mesh < b.mesh;
        if (a.sub != b.sub) return a.sub < b.sub;
        if (a.receive != b.receive) return a.receive < b.receive;
        // Both entries have the same material by now, so looking at one of them is enough.
        return a.material->transparent ? a.distance > b.distance : a.distance < b.distance;
    });
    runs_.clear();
    for (uint32_t e = 0; e < entries_.size(); ++e) {
        const Entry& en = entries_[e];
        Run* last = runs_.empty() ? nullptr : &runs_.back();
        if (!last || last->material != en.material || last->meshKey != en.mesh || last->subIndex != en.sub ||
            last->receiveShadows != en.receive) {
            // Entries are in draw order within a batch: the first one is the farthest see-through
            // instance, or the nearest opaque one.
            const MeshRenderer* r = items_[en.item].renderer;
            // For the moment first is an index into entries_; the last loop changes it into one
            // for the instance buffer. The count starts at 0 and is raised right after, for this
            // entry too.
            runs_.push_back({en.material, en.mesh, en.sub, en.receive, MeshFor(r->mesh), r->mesh->GetSubMesh(en.sub),
                             e, 0, en.distance});
        }
        ++runs_.back().count;
    }
    // Queues in order, opaque before see-through; see-through batches far to near by their
    // farthest instance. Opaque batches keep the material order, which saves state changes.
    std::stable_sort(runs_.begin(), runs_.end(), [](const Run& a, const Run& b) {
        // The queue outranks everything else, so a see-through batch in a lower queue is drawn
        // before an opaque one in a higher queue.
        if (a.material->renderQueue != b.material->renderQueue)
            return a.material->renderQueue < b.material->renderQueue;
        if (a.material->transparent != b.material->transparent) return !a.material->transparent;
        // Two opaque batches compare as equal and keep their places, which the stable sort
        // guarantees. Of two see-through batches with squared distances 100 and 25, the one with
        // 100 comes first.
        return a.material->transparent && a.order > b.order;
    });
    instanceScratch_.clear();
    // The batches have been reordered, so their matrices are laid out anew. If one with 3 entries
    // and one with 2 swapped places, the latter now starts at 0 and the former at 2, and a batch
    // is again one unbroken stretch.
    for (Run& r : runs_) {
        uint32_t from = r.first;
        r.first = uint32_t(instanceScratch_.size());
        for (uint32_t e = from; e < from + r.count; ++e)
            instanceScratch_.push_back(items_[entries_[e].item].model);
    }
}

// Draws the scene for one camera: bind and clear the target, draw the batches with the sky in
// between, then ribbons, particles and outlines. items_ and the shadow map must be ready. The
// blend and depth state is put back at the end for the next pass.
void GlRenderer::CameraPass(RenderModule& module, Device& device, Camera& camera, RenderStats& stats) {
    Pass pass{};
    pass.viewProj = camera.ViewProjectionMatrix();
    pass.cameraPos = camera.transform().Position();
    pass.cullMask = camera.cullingMask;
    // Kept as an address so that ApplyMaterial can recognise the texture being drawn into.
    pass.target = camera.targetTexture.get();
    pass.width = camera.PixelWidth();
    pass.height = camera.PixelHeight();
    ExtractPlanes(pass.viewProj, pass.planes);

    if (camera.targetTexture)
        glBindFramebuffer(GL_FRAMEBUFFER, TargetFor(camera.targetTexture)->fbo);
    else
        glBindFramebuffer(GL_FRAMEBUFFER, frameFbo_);
    glViewport(0, 0, pass.width, pass.height);
    // Clearing obeys the write masks, so they must be open before the clears below.
    glDepthMask(GL_TRUE);
    glStencilMask(0xff);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    const RenderSettings& s = module.Settings();
    switch (camera.clearFlags) {
    case CameraClear::Sky: // the sky itself goes after the opaque surfaces
        // Colour needs no clearing, as DrawSky covers the pixels that the opaque surfaces leave.
        glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        break;
    case CameraClear::SolidColor:
        glClearColor(camera.backgroundColor.r, camera.backgroundColor.g, camera.backgroundColor.b,
                     camera.backgroundColor.a);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        break;
    case CameraClear::DepthOnly:
        // The colours stay, so this camera draws over the picture of the cameras before it.
        glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        break;
    case CameraClear::Nothing:
        break;
    }

    BuildRuns(module, pass);
    // Must follow BuildRuns, which fills the list, and come before DrawRuns, which reads the
    // buffer.
    UploadInstances(instanceScratch_);
    SetCommonUniforms(module, device, pass);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // Left-handed world with a +z-forward projection: front faces wind clockwise on screen.
    glFrontFace(GL_CW);
    if (camera.clearFlags == CameraClear::Sky) {
        // The sky fills only what the opaque surfaces that write depth left empty, so its pixels
        // are not shaded twice; everything that blends comes after it.
        auto split = std::find_if(runs_.begin(), runs_.end(), [](const Run& r) {
            // The runs are in queue order, so the split is the first batch that blends or writes
            // no depth. An opaque batch in a later queue than that is drawn after the sky as well.
            return r.material->transparent || !r.material->depthWrite;
        });
        DrawRuns(runs_.begin(), split, pass, stats);
        DrawSky(s, pass);
        // DrawSky left its own program selected. The uniforms set earlier belong to the lit
        // program and are still in place.
        glUseProgram(litProgram_);
        DrawRuns(split, runs_.end(), pass, stats);
    } else {
        DrawRuns(runs_.begin(), runs_.end(), pass, stats);
    }

    // The camera's own axes span the particle quads, which makes them face the viewer.
    Vector3 camRight = camera.transform().Right(), camUp = camera.transform().Up();
    Mesh scratch;
    for (LineRenderer* l : module.Lines()) {
        if (!l->IsActiveAndEnabled() || !(pass.cullMask & (1u << (l->gameObject().Layer() & 31)))) continue;
        if (!l->BuildRibbon(pass.cameraPos, scratch)) continue;
        // A copy, so the changes below do not reach a material shared with other objects.
        Material m = l->material ? *l->material : Material();
        m.unlit = true;
        m.doubleSided = true;
        m.textureOffset = l->textureOffset;
        m.textureScale = {1, 1}; // already applied to the ribbon's uvs
        // One see-through end or a see-through material is enough to need blending for the whole
        // ribbon.
        if (l->startColor.a < 1 || l->endColor.a < 1 || m.color.a < 1) m.SetTransparent(true);
        DrawDynamic(scratch, m, pass, stats);
    }
    for (ParticleBurst* p : module.ParticleBursts()) {
        if (!p->IsActiveAndEnabled() || p->Particles().empty()) continue;
        p->BuildQuads(camRight, camUp, scratch);
        Material m = p->material ? *p->material : Material();
        m.unlit = true;
        m.doubleSided = true;
        // Particles are blended whatever their material says.
        m.SetTransparent(true);
        DrawDynamic(scratch, m, pass, stats);
    }
    // Outlines belong to the screen; cameras that draw into a texture leave them out.
    if (!camera.targetTexture) DrawOutlines(module, pass, stats);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
}

// Lists the render textures found on surfaces inside the view of a screen camera, without
// duplicates. RenderFrame uses it to skip cameras marked drawOnlyWhenShown. The test covers layers
// and view planes, not walls in between, so a hidden surface still counts. A surface seen only by
// a texture camera does not. It reads items_, so CollectItems must come first.
std::vector<const Texture*> GlRenderer::ShownTargets(const std::vector<Camera*>& cams) {
    struct Screen {
        uint32_t cullMask;
        float planes[6][4];
    };
    std::vector<Screen> screens;
    for (Camera* c : cams)
        if (!c->targetTexture) {
            screens.push_back({c->cullingMask, {}});
            // The planes are written straight into the element just added.
            ExtractPlanes(c->ViewProjectionMatrix(), screens.back().planes);
        }
    std::vector<const Texture*> shown;
    for (const DrawItem& it : items_)
        for (const auto& mat : it.renderer->materials) {
            const Texture* t = mat && mat->mainTexture ? mat->mainTexture.get() : nullptr;
            // A texture already in the list needs no second visibility test.
            if (!t || !t->IsRenderTarget() || std::find(shown.begin(), shown.end(), t) != shown.end()) continue;
            uint32_t layer = 1u << (it.renderer->gameObject().Layer() & 31);
            for (const Screen& s : screens)
                if ((s.cullMask & layer) && SphereVisible(s.planes, it.center, it.radius)) {
                    shown.push_back(t);
                    break;
                }
        }
    return shown;
}

// Draws one frame into the off-screen target; Present shows it afterwards. The order matters:
// collect the items, sort the cameras, draw the shadow map, find the visible render textures, then
// run the cameras. stats is added to, so the caller supplies the starting values.
void GlRenderer::RenderFrame(RenderModule& module, Device& device, int w, int h, RenderStats& stats) {
    SDL_GL_MakeCurrent(window_, context_);
    // Every 120th frame, or about every two seconds at 60 frames per second, is enough for freeing
    // unused copies.
    if (++frames_ % 120 == 0) CollectGarbage();
    EnsureFrameTarget(w, h);
    // Overlay passes of the previous frame may have left any state behind.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glActiveTexture(GL_TEXTURE0);
    CollectItems(module);
    std::vector<Camera*> cams;
    for (Camera* c : module.Cameras())
        if (c->IsActiveAndEnabled()) cams.push_back(c);
    std::stable_sort(cams.begin(), cams.end(), [](Camera* a, Camera* b) {
        // Cameras with a texture come first, so the screen cameras can show the pictures made in
        // this same frame.
        if (bool(a->targetTexture) != bool(b->targetTexture)) return bool(a->targetTexture);
        // Lower depth is drawn earlier and ends up underneath. The stable sort keeps cameras of
        // equal depth in their listed order.
        return a->depth < b->depth;
    });
    // One map serves the whole frame. The pass leaves its own framebuffer and viewport set, which
    // the code after it replaces.
    ShadowPass(module, Camera::Main(device), stats);
    // Texture cameras are sorted to the front, so a last camera with a texture means there is no
    // screen camera.
    if (cams.empty() || cams.back()->targetTexture) {
        // Nothing draws to the screen: show the sky rather than last frame's leftovers.
        glBindFramebuffer(GL_FRAMEBUFFER, frameFbo_);
        glViewport(0, 0, w, h);
        const Color& sky = module.Settings().skyHorizon;
        glClearColor(sky.r, sky.g, sky.b, 1);
        glDepthMask(GL_TRUE);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    }
    std::vector<const Texture*> shown = ShownTargets(cams);
    for (Camera* c : cams) {
        if (c->targetTexture && c->drawOnlyWhenShown &&
            std::find(shown.begin(), shown.end(), c->targetTexture.get()) == shown.end()) {
            ++stats.camerasSkipped;
            // The texture keeps its previous picture.
            continue;
        }
        // The difference over the pass is what this camera drew, and it is also counted separately
        // for texture cameras.
        int before = stats.drawCalls;
        CameraPass(module, device, *c, stats);
        if (c->targetTexture) stats.textureDrawCalls += stats.drawCalls - before;
        ++stats.cameras;
    }
    // The last camera may have drawn elsewhere, so the frame target is bound again for what
    // follows. Unbinding the vertex array keeps later index buffer bindings from altering a mesh's
    // setup.
    glBindFramebuffer(GL_FRAMEBUFFER, frameFbo_);
    glViewport(0, 0, w, h);
    glBindVertexArray(0);
}

// Prepares for flat drawing on top of the finished scene: no depth test, culling or stencil, but
// blending. Program and vertex array are cleared, so the overlay has to bind its own. RenderFrame
// undoes leftover state at the start of the next frame.
void GlRenderer::ResetStateForOverlay() {
    glBindFramebuffer(GL_FRAMEBUFFER, frameFbo_);
    glViewport(0, 0, frameW_, frameH_);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_STENCIL_TEST);
    glDepthMask(GL_TRUE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glActiveTexture(GL_TEXTURE0);
    glUseProgram(0);
    glBindVertexArray(0);
}

// Copies the frame target into rgba, 4 bytes per pixel; 1280x720 takes 3,686,400 bytes. OpenGL
// delivers the bottom row first. It returns false and leaves the arguments alone if no frame
// target exists yet.
bool GlRenderer::ReadFrame(std::vector<uint8_t>& rgba, int& w, int& h) {
    if (!frameFbo_ || frameW_ <= 0 || frameH_ <= 0) return false;
    SDL_GL_MakeCurrent(window_, context_);
    w = frameW_;
    h = frameH_;
    rgba.assign(size_t(w) * size_t(h) * 4, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, frameFbo_);
    // Rows are packed without padding, matching the size of the vector.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // The frame target has no meaningful alpha for a picture on disk.
    for (size_t i = 3; i < rgba.size(); i += 4)
        rgba[i] = 255;
    return glGetError() == GL_NO_ERROR;
}

// Reads back a render texture, bottom row first. The lookup does not create an entry, so a texture
// that has no framebuffer yet gives false. The weak pointer check rejects an entry left by an
// earlier texture at the same address. Unlike ReadFrame it keeps the alpha values as drawn.
bool GlRenderer::ReadTarget(const Texture& target, std::vector<uint8_t>& rgba, int& w, int& h) {
    auto it = textures_.find(&target);
    if (it == textures_.end() || !it->second.fbo || it->second.source.lock().get() != &target) return false;
    SDL_GL_MakeCurrent(window_, context_);
    w = it->second.w;
    h = it->second.h;
    rgba.assign(size_t(w) * size_t(h) * 4, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, it->second.fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // Returns the read binding to the frame target after the detour.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, frameFbo_);
    return glGetError() == GL_NO_ERROR;
}

// Copies the off-screen frame to the window and swaps. Since the scene lives in its own target,
// ReadFrame can still fetch the picture after the swap.
void GlRenderer::Present() {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, frameFbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    // Equal sizes give a one-to-one copy. If the window has been resized since the frame was
    // drawn, the picture is stretched to fit for that frame.
    glBlitFramebuffer(0, 0, frameW_, frameH_, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    SDL_GL_SwapWindow(window_);
}

} // namespace bramble
