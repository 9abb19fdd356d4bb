#pragma once
#include "engine/math/Matrix4x4.h"
#include "engine/platform/GraphicsApi.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderSettings.h"
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

struct SDL_Window;

namespace bramble {

class Camera;
class Device;
class Log;
class RenderModule;

// The GPU side of the renderer on an OpenGL 3.3 core or OpenGL ES 3.0 context (the same calls and
// shaders on both): the context, GPU copies of meshes and textures, the shadow map and the passes.
// Only RenderModule talks to it.
class GlRenderer {
public:
    // nullptr (logged) when no context of the asked API can be made on the window; Auto tries
    // desktop GL 3.3 core first, then OpenGL ES 3.0.
    static std::unique_ptr<GlRenderer> Create(SDL_Window* window, GraphicsApi api, bool vsync, Log& log);
    ~GlRenderer();
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    void DrawableSize(int& w, int& h) const;
    // DesktopGL or GLES: what the context speaks.
    GraphicsApi Api() const { return api_; }
    // Draws every camera into the frame target (w x h), leaving the frame target bound.
    void RenderFrame(RenderModule& module, Device& device, int w, int h, RenderStats& stats);
    void ResetStateForOverlay();
    bool ReadFrame(std::vector<uint8_t>& rgba, int& w, int& h);
    // What a camera last drew into the texture, rows bottom to top; false before it was drawn.
    bool ReadTarget(const Texture& target, std::vector<uint8_t>& rgba, int& w, int& h);
    void Present();
    void SetVsync(bool vsync);

private:
    struct GpuMesh {
        std::weak_ptr<Mesh> source;
        uint64_t version = 0;
        unsigned vao = 0, vbo = 0, ebo = 0;
        size_t vboBytes = 0, eboBytes = 0;
    };
    struct GpuTexture {
        std::weak_ptr<Texture> source;
        uint64_t version = 0;
        unsigned tex = 0, fbo = 0, depth = 0;
        int w = 0, h = 0;
    };
    struct DrawItem {
        const class MeshRenderer* renderer;
        Matrix4x4 model;
        Vector3 center;
        float radius;
    };
    struct Run {
        const Material* material;
        const Mesh* meshKey;
        int subIndex;
        bool receiveShadows;
        GpuMesh* mesh;
        SubMesh sub;
        uint32_t first, count;
        float order; // squared distance of the first instance drawn
    };
    // A renderer's submesh that a camera sees, before it joins its batch.
    struct Entry {
        const Material* material;
        const Mesh* mesh;
        int sub;
        bool receive;
        float distance; // squared, from the camera
        uint32_t item;
    };
    struct Pass {
        Matrix4x4 viewProj;
        Vector3 cameraPos;
        float planes[6][4];
        uint32_t cullMask;
        const Texture* target; // skipped as a texture while drawing into it
        int width, height;
    };

    // One instanced call of the shadow pass.
    struct ShadowBatch {
        std::weak_ptr<Mesh> mesh;
        uint64_t version;
        int sub;
        uint32_t first, count;
    };
    // What the shadow map was last drawn from; drawing it again from the same is skipped.
    struct ShadowCache {
        bool valid = false;
        bool Matches(int size, const Matrix4x4& viewProj, const std::vector<Matrix4x4>& instances,
                     const std::vector<ShadowBatch>& batches) const;
        void Keep(int size, const Matrix4x4& viewProj, const std::vector<Matrix4x4>& instances,
                  std::vector<ShadowBatch> batches);

    private:
        int size_ = 0;
        Matrix4x4 viewProj_;
        std::vector<Matrix4x4> instances_;
        std::vector<ShadowBatch> batches_;
    };
    struct LitLocations {
        int viewProj, lightViewProj, texST, time, water, wave, color, tex, shadow, shadowOn, shadowStrength, shadowFade,
            sunDir, sunColor, ambient, sky, reflection, camPos, fog, fogColor, unlit;
    };

    GlRenderer() = default;
    bool Init(SDL_Window* window, GraphicsApi api, bool vsync, Log& log);
    bool MakeContext(GraphicsApi api, Log& log);
    void EnsureFrameTarget(int w, int h);
    GpuMesh* MeshFor(const std::shared_ptr<Mesh>& mesh);
    void UploadMesh(GpuMesh& g, const Mesh& m);
    unsigned TextureFor(const std::shared_ptr<Texture>& t);
    GpuTexture* TargetFor(const std::shared_ptr<Texture>& t);
    void CollectItems(RenderModule& module);
    // The render textures that a surface in view of a screen camera shows this frame.
    std::vector<const Texture*> ShownTargets(const std::vector<Camera*>& cams);
    void ShadowPass(RenderModule& module, Camera* mainCamera, RenderStats& stats);
    void CameraPass(RenderModule& module, Device& device, Camera& camera, RenderStats& stats);
    void DrawSky(const RenderSettings& s, const Pass& pass);
    // Fills runs_ and instanceScratch_ with what the pass sees: one run per batch, in draw order.
    void BuildRuns(RenderModule& module, const Pass& pass);
    using RunIt = std::vector<Run>::const_iterator;
    void DrawRuns(RunIt from, RunIt to, const Pass& pass, RenderStats& stats);
    void ApplyMaterial(const Material& m, const Pass& pass);
    void DrawDynamic(const Mesh& mesh, const Material& m, const Pass& pass, RenderStats& stats);
    void DrawOutlines(RenderModule& module, const Pass& pass, RenderStats& stats);
    void UploadInstances(const std::vector<Matrix4x4>& matrices);
    void BindInstanceAttribs(size_t firstInstance);
    void SetCommonUniforms(RenderModule& module, Device& device, const Pass& pass);
    void CollectGarbage();

    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    GraphicsApi api_ = GraphicsApi::DesktopGL;
    Log* log_ = nullptr;
    LitLocations lit_{};
    unsigned litProgram_ = 0, depthProgram_ = 0, outlineProgram_ = 0, skyProgram_ = 0;
    unsigned skyVao_ = 0;
    unsigned instanceVbo_ = 0;
    size_t instanceBytes_ = 0;
    unsigned frameFbo_ = 0, frameColor_ = 0, frameDepth_ = 0;
    int frameW_ = 0, frameH_ = 0;
    unsigned shadowFbo_ = 0, shadowTex_ = 0;
    int shadowSize_ = 0;
    bool shadowsOn_ = false;
    Matrix4x4 lightViewProj_;
    ShadowCache shadowCache_;
    unsigned whiteTex_ = 0;
    GpuMesh stream_;
    std::shared_ptr<Mesh> streamMesh_;
    std::unordered_map<const Mesh*, GpuMesh> meshes_;
    std::unordered_map<const Texture*, GpuTexture> textures_;
    std::vector<DrawItem> items_;
    std::vector<Entry> entries_;
    std::vector<Run> runs_;
    std::vector<Matrix4x4> instanceScratch_;
    int64_t frames_ = 0;
};

} // namespace bramble
