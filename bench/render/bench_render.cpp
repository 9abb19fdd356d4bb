// Frame time of a 2,000-mesh scene with a shadowing sun at 1280x720: drawn as separate renderers
// (instanced by mesh and material) and with everything merged into one buffer.
#include "engine/core/Device.h"
#include "engine/input/InputModule.h"
#include "engine/platform/PlatformModule.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderModule.h"
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

using namespace bramble;

namespace {

// A default-constructed value doubles as the answer for "could not draw": Run returns it when
// there is no GL, and main recognises it by msPerFrame being exactly 0.
struct Figures {
    double msPerFrame = 0;
    int drawCalls = 0, shadowDrawCalls = 0, triangles = 0;
};

// mesh and material are indexes into Run's arrays of four meshes and five colours, so the moduli
// in Layout must change together with the sizes of those arrays.
struct Placement {
    int mesh, material;
    Vector3 position, euler, scale;
};

std::vector<Placement> Layout(int count) {
    std::vector<Placement> out;
    // The fixed seed gives both runs the same scene, without which their times could not be
    // compared. It must not be zero: xorshift maps zero to zero and would never leave it.
    uint32_t x = 12345;
    auto rnd = [&]() {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return float(x) / 4294967295.0f;
    };
    for (int i = 0; i < count; ++i) {
        float s = 0.6f + rnd();
        // The pairs of mesh and material repeat every 20 props, so 2000 props hold each pair 100
        // times; i = 7 gives mesh 3 with material 1. The braces evaluate their rnd() calls from
        // left to right, so the order of the fields is part of what fixes the layout. The height
        // of half the scale stands a centred mesh one unit high on the ground.
        out.push_back({i % 4,
                       (i / 4) % 5,
                       {rnd() * 120 - 60, s * 0.5f, rnd() * 120 - 30},
                       {0, rnd() * 360, 0},
                       {s, s, s}});
    }
    return out;
}

Figures Run(bool merged, int frames) {
    DeviceOptions o;
    o.name = "bench";
    o.dataDir = std::filesystem::temp_directory_path() / "bramble-bench-render";
    o.echoLog = false;
    o.logToDataFolder = false;
    o.seed = 1;
    Device device(o);
    Device::Scope scope(device);
    PlatformOptions po;
    po.headless = false;
    auto& platform = device.AddModule<PlatformModule>(device, po);
    device.AddModule<InputModule>();
    // The renderer takes a pointer to the platform module, so that module has to be added first.
    auto& render = device.AddModule<RenderModule>(device, &platform, false);
    if (!render.HasGL()) return {};

    GameObject* cam = device.CreateObject("Main Camera");
    cam->SetTag("MainCamera");
    cam->transform().SetPosition({0, 25, -45});
    cam->transform().LookAt({0, 0, 10});
    cam->AddComponent<Camera>()->farClipPlane = 400;
    GameObject* sun = device.CreateObject("Sun");
    sun->transform().SetEulerAngles({50, -30, 0});
    sun->AddComponent<Light>();
    render.Settings().shadowDistance = 120;

    std::shared_ptr<Mesh> meshes[] = {MeshBuilder::Box(), MeshBuilder::Sphere(0.5f, 12, 8),
                                      MeshBuilder::Cylinder(0.5f, 1, 12), MeshBuilder::Cone(0.5f, 1, 12)};
    const Color colours[] = {
        {0.8f, 0.3f, 0.2f}, {0.3f, 0.7f, 0.3f}, {0.9f, 0.8f, 0.3f}, {0.4f, 0.5f, 0.9f}, {0.6f, 0.4f, 0.3f}};
    std::vector<std::shared_ptr<Material>> mats;
    for (Color c : colours) {
        auto m = std::make_shared<Material>();
        m->color = c;
        mats.push_back(m);
    }
    GameObject* ground = device.CreateObject("Ground");
    // The ground is a renderer of its own in both variants, so the merged scene still holds two
    // renderers.
    ground->AddComponent<MeshRenderer>(MeshBuilder::Plane(200, 200), mats[1]);

    auto layout = Layout(2000);
    if (!merged) {
        for (const auto& p : layout) {
            GameObject* g = device.CreateObject("Prop");
            g->transform().SetPosition(p.position);
            g->transform().SetEulerAngles(p.euler);
            g->transform().SetLocalScale(p.scale);
            g->AddComponent<MeshRenderer>(meshes[p.mesh], mats[size_t(p.material)]);
        }
    } else {
        // Position, turn, scale and colour are baked into the vertices here, which is why one
        // white material can serve all the props.
        MeshBuilder b;
        for (const auto& p : layout)
            b.Append(*meshes[p.mesh], Matrix4x4::TRS(p.position, Quaternion::Euler(p.euler), p.scale),
                     colours[p.material]);
        auto white = std::make_shared<Material>();
        device.CreateObject("Merged")->AddComponent<MeshRenderer>(b.Build("Merged"), white);
    }
    // Ten untimed frames first, so that work done only at the start stays out of the average.
    for (int i = 0; i < 10; ++i)
        device.Step(1.0f / 60.0f);
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) {
        platform.PumpEvents();
        device.Step(1.0f / 60.0f);
    }
    auto t1 = std::chrono::steady_clock::now();
    Figures f;
    f.msPerFrame = std::chrono::duration<double, std::milli>(t1 - t0).count() / frames;
    f.drawCalls = render.Stats().drawCalls;
    f.shadowDrawCalls = render.Stats().shadowDrawCalls;
    f.triangles = render.Stats().triangles;
    return f;
}

} // namespace

int main(int argc, char** argv) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        std::printf("bench_render: no DISPLAY; start an X server (e.g. Xvfb :99 & DISPLAY=:99) to measure. "
                    "Skipped.\n");
        return 0;
    }
    // Text that is not a number reads as 0 and is raised to 1, which keeps the division by frames
    // in Run valid.
    int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
    Figures a = Run(false, frames);
    if (a.msPerFrame == 0) {
        std::printf("bench_render: no OpenGL 3.3 window on %s. Skipped.\n", display);
        return 0;
    }
    // The first run's device was destroyed when Run returned, so the two scenes never exist side
    // by side.
    Figures b = Run(true, frames);
    std::printf("scene: 2000 meshes (4 meshes x 5 materials) + ground, sun with 2048 shadow map, 1280x720, "
                "%d frames\n",
                frames);
    std::printf("separate renderers: %.2f ms/frame, %d draw calls + %d shadow draw calls, %d triangles\n",
                a.msPerFrame, a.drawCalls, a.shadowDrawCalls, a.triangles);
    std::printf("merged into one buffer: %.2f ms/frame, %d draw calls + %d shadow draw calls, %d triangles\n",
                b.msPerFrame, b.drawCalls, b.shadowDrawCalls, b.triangles);
    std::printf("ratio separate / merged: %.2fx\n", b.msPerFrame > 0 ? a.msPerFrame / b.msPerFrame : 0.0);
    return 0;
}
