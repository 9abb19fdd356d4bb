/*
 * Offers the sign's panel only to a player who exists and is not driving, and makes its button
 * open the device's schedule.
 */
#include "events/EventSignPrompt.h"
#include "engine/ui/Button.h"
#include "events/UpcomingEventsPanel.h"
#include "player/PlayerHandler.h"

namespace bramble {

bool EventSignPrompt::ShowRule() const {
    PlayerHandler* p = Player();
    return p && !p->IsDriving;
}

void EventSignPrompt::FillPanel(GameObject& panel) {
    Button* button = panel.GetComponentInChildren<Button>();
    if (!button) return;
    // Cleared first so that filling the same panel again does not stack listeners.
    button->onClick.RemoveAllListeners();
    button->onClick.AddListener([] {
        if (UpcomingEventsPanel* schedule = UpcomingEventsPanel::Instance()) schedule->Open();
    });
}

} // namespace bramble
