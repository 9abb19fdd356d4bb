#include "content/EnvironmentContent.h"
#include "content/ContentKit.h"
#include "content/IslandScene.h"
#include "content/SoundBank.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Device.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshRenderer.h"
#include "world/DayNightCycle.h"
#include "world/DepthLightingHandler.h"
#include "world/MirrorScript.h"
#include "world/RopeScript.h"

namespace bramble {

namespace {

// Facing the spawn, so a player sees themselves on arrival.
constexpr Vector3 kMirror{3, 0, 11};
constexpr int kMirrorBody = 14; // the render layer of the mirror's frame and feet
constexpr float kGlassWidth = 1.6f, kGlassHeight = 2.0f, kGlassBottom = 0.35f;
// Posts of a rope fence along the path north of the plot.
constexpr Vector3 kRopePosts[] = {{8, 0, 16}, {12, 0, 16}, {16, 0, 16}, {20, 0, 16}};
constexpr float kPostHeight = 1.1f;

Vector3 OnGround(Vector3 p) {
    return {p.x, IslandHeight(p.x, p.z), p.z};
}

void PlaceMirror(Device& d) {
    GameObject* root = d.CreateObject("Mirror");
    root->transform().SetPosition(OnGround(kMirror));
    Transform* t = &root->transform();
    auto wood = ContentKit::Paint(d, "Wood", "woodDark");
    float midY = kGlassBottom + kGlassHeight * 0.5f;
    // The frame and feet stand behind the glass's plane: its camera, looking from behind the glass,
    // leaves them out rather than show the mirror's own back in it.
    ContentKit::AddVisual(d, t, "Frame", ContentKit::RoundedBox(d, {kGlassWidth + 0.3f, kGlassHeight + 0.3f, 0.16f}, 0.05f),
                          wood, {0, midY, 0.1f})
        ->SetLayer(kMirrorBody);
    for (float x : {-0.6f, 0.6f})
        ContentKit::AddVisual(d, t, "Foot", ContentKit::RoundedBox(d, {0.25f, 0.16f, 0.9f}, 0.04f), wood,
                              {x, 0.08f, 0.1f})
            ->SetLayer(kMirrorBody);
    auto* body = root->AddComponent<BoxCollider>();
    body->SetSize({kGlassWidth + 0.3f, kGlassHeight + 0.5f, 0.3f});
    body->SetCenter({0, midY, 0.1f});

    // The glass faces -z, the way the spawn lies; its camera sits in it and looks out.
    GameObject* glass = ContentKit::AddVisual(d, t, "Glass", ContentKit::Shape(d, "mirror-glass", [] {
        return MeshBuilder::Quad(kGlassWidth, kGlassHeight);
    }), nullptr, {0, midY, 0.0f});
    auto* surface = glass->GetComponent<MeshRenderer>();
    surface->castShadows = false;
    GameObject* eye = d.CreateObject("MirrorCamera", t);
    eye->transform().SetLocalPositionAndRotation({0, midY, -0.05f}, Quaternion::Euler(0, 180, 0));
    auto* camera = eye->AddComponent<Camera>();
    camera->fieldOfView = 70;
    // Far things are fog anyway; a short view keeps the second picture cheap.
    camera->farClipPlane = 120;
    camera->depth = -10;
    camera->cullingMask &= ~(1u << kMirrorBody);

    auto* mirror = root->AddComponent<MirrorScript>();
    mirror->mirrorCamera = camera;
    mirror->mirrorRenderer = surface;
    auto glassLook = std::make_shared<Material>();
    glassLook->name = "MirrorGlass";
    glassLook->unlit = true;
    glassLook->color = {0.93f, 0.97f, 1.0f, 1};
    mirror->MaterialTemplate = glassLook;
}

void PlaceRopes(Device& d) {
    GameObject* fence = d.CreateObject("RopeFence");
    auto wood = ContentKit::Paint(d, "Wood", "wood");
    auto rope = ContentKit::Paint(d, "Default", "sand");
    std::vector<GameObject*> ends;
    for (Vector3 p : kRopePosts) {
        Vector3 at = OnGround(p);
        GameObject* post = ContentKit::AddVisual(d, &fence->transform(), "Post", ContentKit::Cylinder(d, 0.12f, kPostHeight, 6),
                                                 wood, at + Vector3{0, kPostHeight * 0.5f, 0});
        post->AddComponent<BoxCollider>()->SetSize({0.24f, kPostHeight, 0.24f});
        GameObject* end = d.CreateObject("RopeEnd", &fence->transform());
        end->transform().SetPosition(at + Vector3{0, kPostHeight - 0.12f, 0});
        ends.push_back(end);
    }
    for (size_t i = 0; i + 1 < ends.size(); ++i) {
        GameObject* r = ContentKit::AddVisual(d, &fence->transform(), "Rope",
                                              ContentKit::Rope(d, RopeScript::kModelLength, 0.05f, 0.3f), rope, {});
        auto* script = r->AddComponent<RopeScript>();
        script->pointA = ends[i];
        script->pointB = ends[i + 1];
    }
}

} // namespace

void PlaceEnvironment(Device& d) {
    if (GameObject* sun = d.Find("Sun")) sun->AddComponent<DayNightCycle>();
    PlaceMirror(d);
    PlaceRopes(d);
}

void AddDepthLighting(GameObject& playerRoot) {
    Device& d = playerRoot.device();
    GameObject* holder = d.CreateObject("DepthLighting", &playerRoot.transform());
    auto* sound = holder->AddComponent<AudioSource>();
    sound->clip = SoundBank::Of(d).Get(d, "cave_ambience");
    sound->loop = true;
    sound->volume = 0.5f;
    auto* depth = playerRoot.AddComponent<DepthLightingHandler>();
    depth->caveambience = sound;
}

} // namespace bramble
