#pragma once
#include "engine/animation/Animator.h"
#include "engine/core/Component.h"
#include "engine/math/Color.h"
#include <string>

namespace bramble {

class Collider;

// The entrance of one of the island's zones. The first pass through it discovers the zone, which
// is announced once and remembered in this device's preferences.
class ZoneGateHandler : public Component {
public:
    bool GateFound = false;
    int GateID = 0;
    int ContributionToIndex = 0;
    Color NotificationColor = Color::White();
    Ref<Animator> GateAnimator;
    BRAMBLE_FIELDS(ZoneGateHandler, GateFound, GateID, ContributionToIndex, NotificationColor, GateAnimator)

    static constexpr const char* kDiscoveredParameter = "Discovered";
    static constexpr const char* kAnnouncement = "New zone\ndiscovered!";
    static constexpr float kAnnouncementSeconds = 3.5f;
    static std::string Key(int gateID) { return "FoundGate" + std::to_string(gateID); }

    void OnFirstFrame() override;
    void OnTriggerEnter(Collider& other) override;
    void ApplyContributions();

private:
    GameObject* Contribution() const;
};

} // namespace bramble
