/*
 * Builds a player's ability visuals and hands them to the components that use them.
 * AddAbilityParts looks up AbilityScreen and PlayerHandler on the root, then makes the laser eyes,
 * the speed trails, the countdown and, where a TimedEventScreen exists, the announcement text. The
 * finished objects are stored in fields of those screens. They start inactive or disabled, so they
 * stay hidden until other code turns them on. The components must already be on the root, as they
 * are looked up once.
 */
#include "content/AbilityContent.h"
#include "content/CharacterModel.h"
#include "content/ContentKit.h"
#include "content/IslandScene.h"
#include "economy/TimedEventScreen.h"
#include "engine/core/Device.h"
#include "engine/render/MeshBuilder.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiBuild.h"
#include "player/AbilityScreen.h"
#include "player/PlayerHandler.h"
#include "world/LazerScript.h"

namespace bramble {

namespace {

constexpr Color kLaserRed{1.0f, 0.15f, 0.1f, 1};
constexpr Color kTrailCyan{0.3f, 0.95f, 1.0f, 1};
constexpr float kEyeBeamReach = 3.2f; // as far as the beams drawn on the face

void LaserEyes(Device& d, AbilityScreen& screen, GameObject& head) {
    GameObject* eyes = d.CreateObject("FaceLazers", &head.transform());
    auto glow = ContentKit::Tint(d, "White", kLaserRed);
    for (float x : {-0.08f, 0.08f}) {
        ContentKit::AddVisual(d, &eyes->transform(), "Eye", MeshBuilder::Box({0.07f, 0.05f, 0.03f}), glow,
                              {x, 0.03f, 0.2f});
        // The beam is 3 units long and centred at z 1.7, so it runs from 0.2, where the eye sits,
        // to 3.2. That end is kEyeBeamReach; change one and the other has to follow.
        ContentKit::AddVisual(d, &eyes->transform(), "Beam", MeshBuilder::Box({0.03f, 0.03f, 3.0f}), glow,
                              {x, 0.03f, 1.7f});
    }
    // The eyes' beams wear stones down like the island's laser, on every device that shows them.
    auto* beam = eyes->AddComponent<LazerScript>();
    beam->trainPrefab = "LaserEnd";
    beam->maxLaserDistance = kEyeBeamReach;
    beam->wallMask = LayerMask::Of(IslandLayers::kGround) | LayerMask::Of(IslandLayers::kScenery);
    eyes->SetActive(false);
    screen.FaceLazers = eyes;
}

void SpeedTrails(Device& d, AbilityScreen& screen, GameObject& root) {
    GameObject* trails = d.CreateObject("SpeedTrails", &root.transform());
    auto streak = ContentKit::Tint(d, "White", kTrailCyan);
    const Vector3 spots[] = {{-0.35f, 0.5f, -0.9f}, {0.35f, 0.5f, -0.9f}, {0, 1.1f, -1.0f}};
    for (Vector3 at : spots)
        ContentKit::AddVisual(d, &trails->transform(), "Trail", MeshBuilder::Box({0.05f, 0.05f, 1.2f}),
                              streak, at);
    trails->SetActive(false);
    screen.SpeedTrails = trails;
}

} // namespace

void AddAbilityParts(GameObject& root, const CharacterParts& parts) {
    Device& d = root.device();
    auto* screen = root.GetComponent<AbilityScreen>();
    auto* player = root.GetComponent<PlayerHandler>();
    // Without either component nothing is built. A missing head leaves out just the eyes, and a
    // missing canvas leaves out the countdown and the announcement while the trails are still
    // made.
    if (!screen || !player) return;
    if (parts.head) LaserEyes(d, *screen, *parts.head);
    SpeedTrails(d, *screen, root);
    if (!player->CameraCanvasGameobject) return;
    Transform* canvas = &player->CameraCanvasGameobject->transform();

    RectTransform* countdown = UiBuild::Rect(d, canvas, "AbilityCountdown", {0, 0}, {200, 110});
    countdown->AnchorAt({1, 0.5f});
    countdown->anchoredPosition = {-140, 120};
    auto* back = countdown->gameObject().AddComponent<Image>();
    back->color = {0.05f, 0.2f, 0.25f, 0.7f};
    back->raycastTarget = false;
    UiBuild::Label(d, &countdown->transform(), "Label", "ABILITY", {0, 30}, {190, 34}, 28, kTrailCyan,
                   UiFontStyle::Regular);
    screen->AbilityTimeDisplay =
        UiBuild::Label(d, &countdown->transform(), "AbilityTimeDisplay", "0", {0, -16}, {190, 60}, 52,
                       Color::White(), UiFontStyle::Regular);
    countdown->gameObject().SetActive(false);
    screen->AbilityCountdownGameobject = &countdown->gameObject();

    if (auto* events = root.GetComponent<TimedEventScreen>()) {
        RectTransform* notice = UiBuild::Rect(d, canvas, "QuestNotifierText", {0, 0}, {1800, 200});
        notice->AnchorAt({0.5f, 0.5f});
        notice->anchoredPosition = {0, 260};
        auto* text = notice->gameObject().AddComponent<Text>();
        text->fontSize = 150;
        text->alignment = TextAlignment::MiddleCenter;
        text->raycastTarget = false;
        // The component is disabled here while its object stays active, unlike the countdown, so
        // showing the announcement means enabling the Text and not activating the object.
        text->SetEnabled(false);
        events->QuestNotifierText = text;
    }
}

} // namespace bramble
