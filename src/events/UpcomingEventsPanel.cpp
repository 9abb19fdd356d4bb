/*
 * Shows the coming slots as rows of text, computed on the device at the moment the panel opens.
 * Open takes odds and project id from the EventManager, draws each slot and lets RowText name the
 * result through the ItemsHandler. The component registers itself with its device on creation,
 * which is how Instance finds it.
 */
#include "events/UpcomingEventsPanel.h"
#include "engine/core/Device.h"
#include "events/EventManager.h"
#include "farming/ItemsHandler.h"
#include <ctime>

namespace bramble {

UpcomingEventsPanel* UpcomingEventsPanel::Instance() {
    Device* d = Device::CurrentOrNull();
    return d ? d->GetInstance<UpcomingEventsPanel>() : nullptr;
}

void UpcomingEventsPanel::OnCreate() {
    device().SetInstance<UpcomingEventsPanel>(this);
}

void UpcomingEventsPanel::OnDestroy() {
    device().ClearInstance<UpcomingEventsPanel>(this);
}

std::string UpcomingEventsPanel::LocalClock(EventSchedule::TimePoint t) {
    std::time_t seconds = std::chrono::system_clock::to_time_t(t);
    std::tm local{};
    localtime_r(&seconds, &local);
    // "HH:MM" and its terminator take 6 bytes.
    char text[8];
    std::strftime(text, sizeof text, "%H:%M", &local);
    return text;
}

std::string UpcomingEventsPanel::RowText(const std::string& localStart, const EventSchedule::SlotDraws& draws,
                                         const ItemsHandler& items) {
    std::string what;
    switch (draws.index) {
    case EventSchedule::kEventA: what = "x2 value: " + items.NameOf(draws.fruitA); break;
    case EventSchedule::kFlood: what = "Flood"; break;
    case EventSchedule::kEventB: what = "x3 value: " + items.NameOf(draws.fruitB); break;
    case EventSchedule::kQuest: what = "Quest: sell 4 " + items.RarityName(draws.quest.rarity) + " fruit"; break;
    // Covers both kNothing and -1, the draw that matched no odds.
    default: what = "No event"; break;
    }
    return localStart + "   " + what;
}

void UpcomingEventsPanel::Open() {
    EventManager* events = EventManager::Instance();
    ItemsHandler* items = ItemsHandler::Instance();
    // Fruit and rarity names come from the items, so without them the panel stays as it is.
    if (!items) return;
    // Without an EventManager the odds are empty, every draw gives -1 and all rows read "No
    // event".
    std::vector<float> odds = events ? events->eventOdds : std::vector<float>{};
    std::string project = events ? events->cloudProjectId : std::string();
    EventSchedule::TimePoint slot = EventSchedule::SlotStart(device().UtcNow());
    // The slot advances even past an unset row, so row i stands for the slot i * 15 minutes after
    // the current one.
    for (size_t i = 0; i < Rows.size(); ++i, slot += EventSchedule::kSlotLength)
        if (Rows[i]) Rows[i]->text = RowText(LocalClock(slot), EventSchedule::DrawSlot(slot, odds, project), *items);
    if (Panel) Panel->SetActive(true);
}

void UpcomingEventsPanel::Close() {
    if (Panel) Panel->SetActive(false);
}

bool UpcomingEventsPanel::IsOpen() const {
    return Panel && Panel->ActiveSelf();
}

} // namespace bramble
