/*
 * Runs a prompt from entry to exit. OnTriggerEnter instantiates the panel, lets the member fill it
 * and parents it to a canvas; OnFrame then places or parks it as ShowRule says; OnTriggerExit
 * plays the disappear animation, whose callback calls End. instantiatedPanel, playerTransform,
 * isHidden and disappearing_ together hold the state, and most steps return early when there is no
 * panel. A per-device list remembers which prompts made panels, so asking for them needs no scene
 * search.
 */
#include "prompts/ProximityPrompt.h"
#include "engine/core/Device.h"
#include "engine/net/NetModule.h"
#include "engine/net/NetworkManager.h"
#include "engine/net/NetworkObject.h"
#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "player/PlayerHand.h"
#include "player/PlayerHandler.h"
#include "presentation/EffectsHandler.h"
#include "session/Session.h"
#include <algorithm>

namespace bramble {

namespace {
// Every prompt that made a panel; those whose panel has gone are dropped when next asked.
struct PromptsWithPanel {
    explicit PromptsWithPanel(Device&) {}
    std::vector<Ref<ProximityPrompt>> prompts;
};
} // namespace

// Compacts the list while reading it: live entries slide down over dead ones and the tail is cut
// off. With entries A, B, C and B's panel gone, C moves to slot 1 and the size becomes 2.
std::vector<ProximityPrompt*> ProximityPrompt::WithPanel(Device& device) {
    auto& list = device.State<PromptsWithPanel>().prompts;
    std::vector<ProximityPrompt*> out;
    size_t kept = 0;
    for (auto& ref : list) {
        ProximityPrompt* p = ref.Get();
        if (!p || !p->instantiatedPanel) continue;
        out.push_back(p);
        list[kept++] = ref;
    }
    list.resize(kept);
    return out;
}

// A parked panel still exists and may be active, so isHidden has to be tested as well.
bool ProximityPrompt::PanelOnScreen() const {
    const GameObject* panel = instantiatedPanel.Get();
    return panel && !isHidden && panel->ActiveInHierarchy();
}

bool ProximityPrompt::AnyOnScreen(Device& device) {
    for (ProximityPrompt* prompt : WithPanel(device))
        if (prompt->PanelOnScreen()) return true;
    return false;
}

bool ProximityPrompt::IsLocalBody(Collider& other) {
    GameObject& body = other.gameObject();
    if (!body.CompareTag("Player")) return false;
    Device& d = body.device();
    // In single player the tag is enough. In multiplayer other players' bodies carry it too, so
    // the body must also be the local player's network object, and a device that is not a client
    // has none.
    if (!Session::Of(d).IsMultiplayer()) return true;
    NetModule* net = d.GetModule<NetModule>();
    NetworkManager* m = net ? net->Manager() : nullptr;
    if (!m || !m->IsClient()) return false;
    auto* identity = body.GetComponent<NetworkObject>();
    return identity && identity->IsLocalPlayer();
}

void ProximityPrompt::TintPanel(Image& background, Color color) {
    background.color = color;
    for (Transform* child : background.transform().Children())
        if (child->gameObject().Name() == kPointerName)
            if (auto* tip = child->gameObject().GetComponent<Image>()) tip->color = color;
}

PlayerHandler* ProximityPrompt::Player() const {
    if (playerhandler) return playerhandler.Get();
    return PlayerHandler::Instance();
}

PlayerHand* ProximityPrompt::Hand() const {
    PlayerHandler* p = Player();
    if (!p) return nullptr;
    // The hand found last time is still the one while it is on this player and not going.
    PlayerHand* hand = hand_.Get();
    // The object is compared too, because the player may have changed since the hand was cached.
    if (!hand || hand->IsBeingDestroyed() || &hand->gameObject() != &p->gameObject()) {
        hand = p->Hand();
        hand_ = hand;
    }
    return hand;
}

int ProximityPrompt::HeldItem() const {
    PlayerHand* hand = Hand();
    return hand ? hand->EquippedItem : PlayerHand::kEmptyHand;
}

// Null when the canvas does not exist; OnTriggerEnter then leaves the panel without a parent.
GameObject* ProximityPrompt::ScreenParent() const {
    if (OnPlayerCanvas()) {
        PlayerHandler* p = Player();
        return p && p->CameraCanvasGameobject ? p->CameraCanvasGameobject.Get() : nullptr;
    }
    return device().Find("Canvas");
}

void ProximityPrompt::OnTriggerEnter(Collider& other) {
    // A panel still playing its disappear animation also counts, so re-entering during it makes no
    // second one.
    if (!IsLocalBody(other) || instantiatedPanel) return;
    auto* body = other.gameObject().GetComponent<PlayerHandler>();
    if (ChecksDrivingAtEnter()) {
        // The body that entered is asked first; the stored or global player stands in when it has
        // no handler.
        PlayerHandler* p = body ? body : Player();
        if (p && p->IsDriving) return;
    }
    playerTransform = &other.gameObject();
    if (!playerhandler && body) playerhandler = body;
    Entered();
    GameObject* panel = device().Instantiate(uiPanelPrefab, transform().Position(), Quaternion::Identity());
    if (!panel) return;
    instantiatedPanel = panel;
    disappearing_ = false;
    auto& listed = device().State<PromptsWithPanel>().prompts;
    // A prompt entered several times may still be listed from before, and a second entry would
    // make WithPanel return it twice.
    if (std::find(listed.begin(), listed.end(), Ref<ProximityPrompt>(this)) == listed.end())
        listed.emplace_back(this);
    EffectsHandler::ScaleUpAndAppear(panel);
    FillPanel(*panel);
    // FillPanel is overridden by members and may drop the panel, so the reference is checked again
    // before `panel` is used.
    if (!instantiatedPanel) return;
    if (GameObject* parent = ScreenParent()) {
        panel->transform().SetParent(&parent->transform(), OnPlayerCanvas());
        panel->transform().SetAsFirstSibling();
    }
    if (PlacesAtEnter()) UpdatePanelPosition();
}

void ProximityPrompt::OnTriggerExit(Collider& other) {
    if (!IsLocalBody(other) || !instantiatedPanel || disappearing_) return;
    disappearing_ = true;
    Ref<ProximityPrompt> self = this;
    // The animation ends later, when the prompt may be gone or hold another panel. Both are
    // captured as Refs, and End runs only if the prompt still holds the panel that was fading.
    Ref<GameObject> panel = instantiatedPanel;
    EffectsHandler::ScaleDownAndDisappear(panel.Get(), [self, panel] {
        if (self && self->instantiatedPanel == panel.Get()) self->End();
    });
}

void ProximityPrompt::OnFrame() {
    if (!playerTransform || !instantiatedPanel || disappearing_) return;
    if (ShowRule())
        UpdatePanelPosition();
    else
        HidePanelPosition();
}

Vector3 ProximityPrompt::ThingTop() const {
    // The volume is often a bare child of the thing: then the thing is its parent.
    const GameObject* thing = &gameObject();
    auto renderers = thing->GetComponentsInChildren<MeshRenderer>();
    if (renderers.empty() && transform().Parent()) {
        thing = &transform().Parent()->gameObject();
        renderers = thing->GetComponentsInChildren<MeshRenderer>();
    }
    bool any = false;
    Bounds all;
    for (MeshRenderer* r : renderers) {
        // Renderers without a mesh or switched off would stretch the box with nothing visible.
        if (!r->mesh || !r->Enabled()) continue;
        Bounds b = r->WorldBounds();
        if (!any) {
            all = b;
            any = true;
        } else {
            all.Encapsulate(b.Min());
            all.Encapsulate(b.Max());
        }
    }
    if (!any) return transform().Position();
    return {all.center.x, all.Max().y, all.center.z};
}

Vector2 ProximityPrompt::ThingScreenPoint() const {
    Camera* camera = Camera::Main(device());
    if (!camera) return {0, 0};
    Vector3 p = camera->WorldToScreenPoint(ThingTop());
    // A tall thing seen from close by: the panel comes down until all of it is on the screen.
    if (instantiatedPanel)
        if (auto* rt = RectTransform::Of(*instantiatedPanel)) {
            Transform* parent = instantiatedPanel->transform().Parent();
            float scale = parent ? parent->LossyScale().y : 1.0f;
            // The highest point at which the whole panel still fits. With a 1080-pixel view, a
            // 190-high panel at scale 1 and yOffset 50, room is 840: a thing at 1000 is lowered to
            // 840, the panel's bottom goes to 890 and its top to 1080.
            float room = float(camera->PixelHeight()) - rt->sizeDelta.y * scale - yOffset;
            p.y = std::min(p.y, room);
        }
    return {p.x, p.y};
}

void ProximityPrompt::PlaceOverThing() {
    if (!instantiatedPanel) return;
    // Unparked before it is moved, so that it is laid out and drawn again at the new place.
    if (auto* rt = RectTransform::Of(*instantiatedPanel)) rt->SetParked(false);
    Vector2 at = ThingScreenPoint();
    instantiatedPanel->transform().SetPosition(
        {at.x, at.y + yOffset, instantiatedPanel->transform().Position().z});
    // Only the first placement after hiding plays the animation; otherwise it would restart each
    // frame.
    if (isHidden) {
        EffectsHandler::ScaleUpAndAppear(instantiatedPanel.Get());
        isHidden = false;
    }
}

void ProximityPrompt::UpdatePanelPosition() {
    PlaceOverThing();
}

void ProximityPrompt::HidePanelPosition() {
    if (!instantiatedPanel) return;
    isHidden = true;
    // Parked once, the panel waits off the screen without being laid out, drawn or hit-tested.
    auto* rt = RectTransform::Of(*instantiatedPanel);
    // OnFrame calls this each frame while the rule fails, so a parked panel skips the camera work.
    if (rt && rt->Parked()) return;
    Vector2 at = ThingScreenPoint();
    instantiatedPanel->transform().SetPosition(
        {at.x, at.y + kParkOffset, instantiatedPanel->transform().Position().z});
    if (rt) rt->SetParked(true);
}

// Unlike End, this neither calls Cleared nor resets the flags. Clearing playerTransform stops
// OnFrame until the next entry.
void ProximityPrompt::DropPanelAtOnce() {
    if (instantiatedPanel) device().Destroy(instantiatedPanel.Get());
    instantiatedPanel = nullptr;
    playerTransform = nullptr;
}

// Cleared comes last, so members see the prompt already reset.
void ProximityPrompt::End() {
    if (instantiatedPanel) device().Destroy(instantiatedPanel.Get());
    isHidden = false;
    disappearing_ = false;
    instantiatedPanel = nullptr;
    playerTransform = nullptr;
    Cleared();
}

} // namespace bramble
