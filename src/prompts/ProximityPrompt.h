#pragma once
#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/net/NetworkedComponent.h"
#include <vector>

namespace bramble {

class Collider;
class Image;
class PlayerHand;
class PlayerHandler;

// The shared mechanism of every proximity prompt: when this device's own player body enters the
// trigger volume, a panel is made from the template, kept above the thing on screen each frame,
// parked far above the screen while its action is not possible, and removed when the body
// leaves. Members say what differs: their show rule, how they fill the panel, where it goes.
class ProximityPrompt : public NetworkedComponent {
public:
    static constexpr float kParkOffset = 1000000.0f;
    static constexpr const char* kPointerName = "Pointer";

    TemplateRef uiPanelPrefab;
    Ref<GameObject> instantiatedPanel;
    Ref<GameObject> playerTransform;
    bool isHidden = false;
    float yOffset = 50.0f;
    Ref<PlayerHandler> playerhandler;

    // Written with the thing it stands on (the save format lists each member's fields).
    bool SavedWithPlot() const override { return true; }
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerExit(Collider& other) override;
    void OnFrame() override;

    virtual void UpdatePanelPosition();
    void HidePanelPosition();
    void End();

    // The prompts of a device that have a panel now (shown or parked), without a scan of the
    // scene: a built-up plot holds thousands of prompts and only a few ever have a panel.
    static std::vector<ProximityPrompt*> WithPanel(Device& device);
    // Whether this prompt's panel is up on screen, and whether any prompt's is.
    bool PanelOnScreen() const;
    static bool AnyOnScreen(Device& device);

    // Colours a panel's background and the pointer under it alike.
    static void TintPanel(Image& background, Color color);
    // Whether a collider is this device's own player body.
    static bool IsLocalBody(Collider& other);
    // The screen point the panel is placed at now, before the height offset: above the top of
    // the thing, lower only where the panel would leave the screen. The panel's pivot is its
    // bottom edge, so it never covers what it names.
    Vector2 ThingScreenPoint() const;
    // The highest point of the thing's meshes in the world (the volume's position without any).
    Vector3 ThingTop() const;

protected:
    // --- what members decide ---
    virtual bool ChecksDrivingAtEnter() const { return true; }
    virtual bool ShowRule() const = 0;
    virtual void FillPanel(GameObject& panel) = 0;
    // The item prompt goes on the player's own screen and waits for the frame tick.
    virtual bool OnPlayerCanvas() const { return false; }
    virtual bool PlacesAtEnter() const { return true; }
    virtual void Entered() {}
    virtual void Cleared() {}

    // Places the panel over the thing; plays the appear animation when it was parked.
    void PlaceOverThing();
    // Destroys the panel at once, without animation.
    void DropPanelAtOnce();
    PlayerHandler* Player() const;
    PlayerHand* Hand() const;
    // The item in the player's hand (the empty hand without a player).
    int HeldItem() const;
    GameObject* ScreenParent() const;

private:
    bool disappearing_ = false;
    // Every prompt with a panel asks for the hand each frame; it stays the same component.
    mutable Ref<PlayerHand> hand_;
};

} // namespace bramble
