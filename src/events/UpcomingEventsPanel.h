#pragma once
#include "engine/core/Component.h"
#include "engine/ui/Text.h"
#include "events/EventSchedule.h"
#include <string>
#include <vector>

namespace bramble {

class ItemsHandler;

// The schedule of the next slots, so players can plan: the schedule is the same on every device,
// so this needs nothing from any peer. Opened from the event sign.
class UpcomingEventsPanel : public Component {
public:
    static constexpr int kSlots = 8;

    Ref<GameObject> Panel;
    std::vector<Ref<Text>> Rows;
    BRAMBLE_FIELDS(UpcomingEventsPanel, Panel, Rows)

    static UpcomingEventsPanel* Instance();
    void OnCreate() override;
    void OnDestroy() override;

    // Fills the rows from the current slot on and shows the panel.
    void Open();
    void Close();
    bool IsOpen() const;

    // One row: the slot's local start time, its event and the fruit or rarity it concerns.
    static std::string RowText(const std::string& localStart, const EventSchedule::SlotDraws& draws,
                               const ItemsHandler& items);
    // "HH:MM" of t in the device's time zone.
    static std::string LocalClock(EventSchedule::TimePoint t);
};

} // namespace bramble
