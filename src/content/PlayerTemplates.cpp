/*
 * Registers the two player templates and assembles a whole player on an empty root: body, model,
 * cameras, sounds, screen, joystick and menus. BuildPlayer does the work for both, and its flag
 * adds the network components and the chat. The helpers pass their results on through
 * PlayerHandler's fields, above all the canvas, which BuildScreen stores and the joystick, chat
 * and menus then build on. The order of calls in BuildPlayer therefore matters.
 */
#include "content/PlayerTemplates.h"
#include "content/AbilityContent.h"
#include "building/StructureSelectionScreen.h"
#include "content/CharacterModel.h"
#include "content/ChatContent.h"
#include "content/DailyContent.h"
#include "content/IslandScene.h"
#include "content/PlayerMenus.h"
#include "content/EnvironmentContent.h"
#include "content/SoundBank.h"
#include "economy/DailyQuestScreen.h"
#include "player/DailyShopScreen.h"
#include "economy/TimedEventScreen.h"
#include "economy/ZoneGateScreen.h"
#include "engine/core/Device.h"
#include "engine/net/NetworkObject.h"
#include "engine/net/NetworkTransform.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/PanelSprite.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiTexture.h"
#include "player/AbilityScreen.h"
#include "player/CameraScript.h"
#include "player/DesktopKeys.h"
#include "player/ChatScreen.h"
#include "player/JoinCodeScreen.h"
#include "player/MenuScreen.h"
#include "player/JoystickScript.h"
#include "player/PlayerAbilities.h"
#include "player/PlayerHand.h"
#include "player/PlayerHandler.h"
#include "player/PlayerMovement.h"
#include "presentation/GameSfxManager.h"
#include "prompts/InteractKey.h"
#include "vehicles/SubmarineRemoteScreen.h"
#include "world/MeteorAltars.h"
#include "world/TutorialScreen.h"
#include <algorithm>
#include <cmath>

namespace bramble {

namespace {

// The anchor is a fraction of the parent, with {0, 0} at the lower left and {1, 1} at the upper
// right. The position is an offset from that point, so elements keep to their corner at any screen
// size.
RectTransform* Element(Device& d, Transform* parent, const char* name, Vector2 anchor, Vector2 position,
                       Vector2 size) {
    GameObject* g = d.CreateObject(name, parent);
    auto* rt = g->AddComponent<RectTransform>();
    rt->AnchorAt(anchor);
    rt->anchoredPosition = position;
    rt->sizeDelta = size;
    return rt;
}

Text* Label(Device& d, Transform* parent, const char* name, Vector2 anchor, Vector2 position, Vector2 size,
            std::string text, int fontSize, TextAlignment alignment) {
    RectTransform* rt = Element(d, parent, name, anchor, position, size);
    auto* label = rt->gameObject().AddComponent<Text>();
    label->text = std::move(text);
    label->fontSize = fontSize;
    label->alignment = alignment;
    // Text lets presses through. The settings caption covers its whole button and would otherwise
    // stand in the way of the click.
    label->raycastTarget = false;
    return label;
}

// The game screen of Parts that exist so far: money, the autosave notice, the loading notice and
// the settings button. Later screen elements join this canvas.
void BuildScreen(Device& d, GameObject& root, PlayerHandler& player) {
    GameObject* canvasObject = d.CreateObject("PlayerCanvas", &root.transform());
    canvasObject->AddComponent<Canvas>();
    Transform* canvas = &canvasObject->transform();
    // BuildJoystick and BuildPlayerMenus both give up without this canvas, so BuildScreen has to
    // run before them.
    player.CameraCanvasGameobject = canvasObject;

    // Anchored at the top left, so a y of -40 goes down into the screen.
    RectTransform* moneyPanel = Element(d, canvas, "MoneyPanel", {0, 1}, {40, -40}, {360, 90});
    auto* back = moneyPanel->gameObject().AddComponent<Image>();
    back->sprite = PanelSprite::Rounded();
    back->color = {0.08f, 0.12f, 0.08f, 0.55f};
    back->raycastTarget = false;
    // The dollar sign is a text of its own, which leaves MoneyDisplay with the amount alone.
    Text* sign = Label(d, &moneyPanel->transform(), "MoneySign", {0, 0.5f}, {20, 0}, {60, 80}, "$", 56,
                       TextAlignment::MiddleLeft);
    sign->color = {0.55f, 0.95f, 0.45f, 1};
    Text* money = Label(d, &moneyPanel->transform(), "MoneyDisplay", {0, 0.5f}, {80, 0}, {270, 80}, "0", 56,
                        TextAlignment::MiddleLeft);
    // A long amount stays on one line instead of breaking within the panel.
    money->wrap = false;
    player.MoneyDisplay = money;

    player.AutoSaveText = Label(d, canvas, "AutoSaveText", {0, 0}, {40, 40}, {600, 60}, "Autosaving...", 36,
                                TextAlignment::LowerLeft);
    player.GameLoadingText = Label(d, canvas, "GameLoadingText", {0.5f, 0.5f}, {0, 0}, {900, 120},
                                   "Loading your plot...", 64, TextAlignment::MiddleCenter);

    // Shared by the button and its caption, so the centred text spans the whole face.
    constexpr Vector2 kSettingsSize{240, 96};
    RectTransform* settings = Element(d, canvas, "SettingsButton", {1, 1}, {-40, -40}, kSettingsSize);
    auto* face = settings->gameObject().AddComponent<Image>();
    face->sprite = PanelSprite::Rounded();
    face->color = {0.22f, 0.47f, 0.86f, 1};
    settings->gameObject().AddComponent<Button>();
    Text* caption = Label(d, &settings->transform(), "Label", {0.5f, 0.5f}, {0, 0}, kSettingsSize, "Settings",
                          36, TextAlignment::MiddleCenter);
    caption->fontStyle = UiFontStyle::Bold;
    // Starts hidden and without an action. BuildPlayerMenus binds it to Pause through the field
    // set below.
    settings->gameObject().SetActive(false);
    player.SettingsButton = &settings->gameObject();
}

// A white disc with a soft edge, tinted by the image colour; a ring when hollow.
std::shared_ptr<UiTexture> DiscTexture(bool hollow) {
    constexpr int kSize = 128;
    auto tex = std::make_shared<UiTexture>(kSize, kSize);
    std::vector<uint8_t>& px = tex->Pixels();
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            // Maps pixel centres to the range -1 to 1: column 0 gives about -0.992 and column 127
            // about 0.992, so the disc is centred exactly.
            float dx = (float(x) + 0.5f) / kSize * 2 - 1, dy = (float(y) + 0.5f) / kSize * 2 - 1;
            float r = std::sqrt(dx * dx + dy * dy);
            // Opaque up to a radius of 0.975, then fading to nothing at 1, which is about 1.6
            // pixels of soft edge. The corners lie beyond 1, and the clamp keeps them at zero.
            float a = std::clamp((1.0f - r) * 40.0f, 0.0f, 1.0f);
            // The hollow disc keeps a faint middle: 45 percent up to a radius of 0.8, rising to
            // full strength at 0.85. At 0.825 the factor is 0.725.
            if (hollow) a *= 0.45f + 0.55f * std::clamp((r - 0.8f) * 20.0f, 0.0f, 1.0f);
            uint8_t* p = &px[size_t(y * kSize + x) * 4];
            // White even where alpha is zero, so that smoothing between neighbouring pixels does
            // not darken the rim and the image colour tints it evenly.
            p[0] = p[1] = p[2] = 255;
            p[3] = uint8_t(a * 255.0f);
        }
    }
    // The pixels were written straight into the buffer, so the texture is told once, after the
    // last of them.
    tex->MarkChanged();
    return tex;
}

// The floating joystick: a wide invisible panel over the lower left of the screen, where a thumb
// lands, with the ring and knob resting in its corner.
void BuildJoystick(Device& d, PlayerHandler& player, PlayerMovement& walking) {
    if (!player.CameraCanvasGameobject) return;
    Transform* canvas = &player.CameraCanvasGameobject->transform();
    RectTransform* panel = Element(d, canvas, "JoystickPanel", {0, 0}, {0, 0}, {760, 620});
    // With the pivot in its own lower left corner and no offset, the panel covers 0 to 760 across
    // and 0 to 620 up from the screen's corner.
    panel->pivot = {0, 0};
    panel->anchoredPosition = {0, 0};
    auto* catcher = panel->gameObject().AddComponent<Image>();
    // Fully transparent, yet still an image, because something has to be there to catch the touch.
    catcher->color = {0, 0, 0, 0};
    catcher->raycastFallback = true;
    // Ring and knob share the centre (230, 230) and a middle pivot, so the 110 wide knob rests in
    // the 240 wide ring with 65 to spare on each side. Neither takes touches; those belong to the
    // panel.
    auto disc = [&](const char* name, float size, Color color, bool hollow) {
        RectTransform* rt = Element(d, &panel->transform(), name, {0, 0}, {230, 230}, {size, size});
        rt->pivot = {0.5f, 0.5f};
        auto* image = rt->gameObject().AddComponent<Image>();
        image->color = color;
        image->sprite = UiSprite::FromPixels(DiscTexture(hollow), {0, 0, 128, 128});
        image->raycastTarget = false;
        return &rt->gameObject();
    };
    auto* stick = panel->gameObject().AddComponent<JoystickScript>();
    stick->joystickbackground = disc("JoystickRing", 240, {1, 1, 1, 0.5f}, true);
    stick->joystick = disc("JoystickKnob", 110, {1, 1, 1, 0.75f}, false);
    stick->joystickPanel = panel;
    walking.joystick = stick;
}

// The orbit camera follows a point at head height and is blocked by the island's scenery.
void WireOrbitCamera(Device& d, GameObject& root, PlayerHandler& player) {
    // A child of the root, so it moves along with the player without any code of its own.
    // NormalCamera must already be set when this runs.
    GameObject* aim = d.CreateObject("CameraTarget", &root.transform());
    aim->transform().SetLocalPosition({0, 1.5f, 0});
    auto* orbit = player.NormalCamera->gameObject().AddComponent<CameraScript>();
    orbit->target = aim;
    orbit->offset = {0, 2.2f, -4.0f};
    // On foot both ground and scenery block the camera; while driving only scenery does. The
    // player's own layer is in neither mask, so the body does not get in the way of the view.
    orbit->collisionLayers = LayerMask::Of(IslandLayers::kGround) | LayerMask::Of(IslandLayers::kScenery);
    orbit->drivingcollisionLayers = LayerMask::Of(IslandLayers::kScenery);
}

// Each call adds another AudioSource to the same object, so every sound has its own clip and
// volume and one need not cut off another.
AudioSource* Source(Device& d, GameObject& on, const char* sound, float volume = 1.0f) {
    auto* s = on.AddComponent<AudioSource>();
    s->clip = SoundBank::Of(d).Get(d, sound);
    s->volume = volume;
    return s;
}

void BuildSounds(Device& d, GameObject& root, PlayerHandler& player) {
    GameObject* sounds = d.CreateObject("Sounds", &root.transform());
    auto* sfx = sounds->AddComponent<GameSfxManager>();
    // Footsteps are kept as a bare clip, and PlayerAudioSource is made without one, unlike the
    // sources below that carry a fixed sound.
    sfx->FootstepSound = SoundBank::Of(d).Get(d, "footstep");
    sfx->PlayerAudioSource = sounds->AddComponent<AudioSource>();
    sfx->PurchaseAudioSource = Source(d, *sounds, "purchase");
    sfx->SellAudioSource = Source(d, *sounds, "sell");
    sfx->InterractAudioSource = Source(d, *sounds, "interact");
    sfx->StartCarAudioSource = Source(d, *sounds, "car_start");
    sfx->CarIddleAudioSource = Source(d, *sounds, "car_idle", 0.6f);
    sfx->CarRevAudioSource = Source(d, *sounds, "car_rev", 0.7f);
    sfx->EventBegin = Source(d, *sounds, "event_begin");
    sfx->ZoneBegin = Source(d, *sounds, "zone_begin");
    player.soundhandler = sfx;
    // The splash belongs to AbilityScreen, so that component must be on the root before the sounds
    // are built.
    if (auto* abilities = root.GetComponent<AbilityScreen>())
        abilities->PaintSplashAudio = Source(d, *sounds, "splash");
}

// Components come first, because later steps look them up on the root. Then follow the model, the
// cameras, the sounds and the screen, and last the menus, which need nearly all of these.
void BuildPlayer(GameObject& root, bool networked) {
    Device& d = root.device();
    root.SetTag("Player");
    auto* body = root.AddComponent<CharacterController>();
    // The capsule is 1.8 high with its centre at 0.9, so its bottom is at y = 0 and the root's
    // origin lies at the feet.
    body->height = 1.8f;
    body->radius = 0.4f;
    body->center = {0, 0.9f, 0};
    if (networked) {
        root.AddComponent<NetworkObject>();
        // Each device walks its own player; the host checks who sends and passes it on.
        root.AddComponent<NetworkTransform>()->authority = NetworkTransform::Authority::Owner;
    }
    auto* player = root.AddComponent<PlayerHandler>();
    root.AddComponent<PlayerHand>();
    auto* walking = root.AddComponent<PlayerMovement>();
    // Each feature's part of the player, filled as those features arrive.
    root.AddComponent<AbilityScreen>();
    root.AddComponent<PlayerAbilities>();
    root.AddComponent<StructureSelectionScreen>();
    root.AddComponent<DailyQuestScreen>();
    // This screen, MenuScreen and JoinCodeScreen must all be present before BuildPlayerMenus,
    // which builds nothing if one of them is missing.
    root.AddComponent<DailyShopScreen>();
    root.AddComponent<MenuScreen>();
    root.AddComponent<JoinCodeScreen>();
    root.AddComponent<ChatScreen>();
    root.AddComponent<DesktopKeys>();
    root.AddComponent<InteractKey>();
    root.AddComponent<TimedEventScreen>();
    root.AddComponent<ZoneGateScreen>();
    root.AddComponent<SubmarineRemoteScreen>();
    root.AddComponent<MeteorAltars>();
    root.AddComponent<TutorialScreen>();
    player->PlayerAnimator = root.AddComponent<Animator>();

    CharacterParts parts = CharacterModel::Build(root);
    // The model's parts are optional. Without a torso the renderer stays unset and the material
    // list below is not filled.
    if (parts.torso) player->playerrenderer = parts.torso->GetComponentInChildren<MeshRenderer>();
    if (parts.rightHand) parts.rightHand->SetName("HandAnchor");
    // The first slot holds the model's own material and the second starts empty.
    if (player->playerrenderer) player->PlayerMaterials = {player->playerrenderer->GetMaterial(), nullptr};

    GameObject* normal = d.CreateObject("NormalCamera", &root.transform());
    normal->SetTag("MainCamera");
    // The builder runs before the root is placed, so aim in the root's own frame.
    normal->transform().SetLocalPositionAndRotation(
        {0, 4.5f, -7.5f}, Quaternion::LookRotation(Vector3{0, 1.2f, 0} - Vector3{0, 4.5f, -7.5f}));
    player->NormalCamera = normal->AddComponent<Camera>();
    player->NormalCamera->depth = 1;

    // Stands 2.2 in front of the player at a height of 1.7 and looks back at a point 1.5 up, so it
    // faces the player; the normal camera starts behind.
    GameObject* close = d.CreateObject("CinematicCamera", &root.transform());
    close->transform().SetLocalPositionAndRotation(
        {0, 1.7f, 2.2f}, Quaternion::LookRotation(Vector3{0, 1.5f, 0} - Vector3{0, 1.7f, 2.2f}));
    player->CinematicCamera = close->AddComponent<Camera>();
    // Ranks above the normal camera's depth of 1, so this view takes precedence once its object is
    // switched on.
    player->CinematicCamera->depth = 2;
    close->SetActive(false);

    BuildSounds(d, root, *player);
    AddDepthLighting(root);
    BuildScreen(d, root, *player);
    AddAbilityParts(root, parts);
    root.SetLayer(IslandLayers::kPlayer);
    walking->MovementSpeed = 10;
    BuildJoystick(d, *player, *walking);
    BuildDailyWidgets(d, root, *player);
    WireOrbitCamera(d, root, *player);
    if (networked) {
        // Chat parts are made on the canvas before the menus, which then bind the chat buttons.
        // The struct is a local, lent to BuildPlayerMenus by address for that call.
        ChatPanel chat = AddNetworkPlayerParts(root, parts, &player->CameraCanvasGameobject->transform());
        BuildPlayerMenus(root, *player, &chat);
    } else {
        BuildPlayerMenus(root, *player, nullptr);
    }
}

} // namespace

// Nothing is built here: the callbacks run when a template is used and take the device from the
// root they are given. Both names are lookup keys, so code that spawns players must use the same
// spelling.
void RegisterPlayerTemplates(Device& device) {
    device.Content().RegisterTemplate("Player", [](GameObject& root) { BuildPlayer(root, false); });
    device.Content().RegisterTemplate("NetworkPlayer", [](GameObject& root) { BuildPlayer(root, true); });
}

} // namespace bramble
