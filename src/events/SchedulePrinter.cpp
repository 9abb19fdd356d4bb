/*
 * Formats slot draws as text lines, one per slot. PrintSchedule aligns the starting time and steps
 * through the slots, and ScheduleLine makes the draws for each from the settings alone.
 */
#include "events/SchedulePrinter.h"

#include "events/EventSettings.h"

#include <cstdio>

namespace bramble {

std::string ScheduleLine(EventSchedule::TimePoint slotStart, const EventSettings& settings) {
    const int index = EventSchedule::DrawEventIndex(slotStart, settings.eventOdds);
    const int fruitA = EventSchedule::DrawBoostedFruit(slotStart, settings.cloudProjectId, "EventA");
    const int fruitB = EventSchedule::DrawBoostedFruit(slotStart, settings.cloudProjectId, "EventB");
    const EventSchedule::QuestDraw quest = EventSchedule::DrawQuest(slotStart, settings.cloudProjectId);
    // A 12-digit start, five integers of up to 11 characters, five spaces, the newline and the
    // terminator need 74 bytes.
    char buf[96];
    std::snprintf(buf, sizeof buf, "%s %d %d %d %d %d\n", EventSchedule::SlotText(slotStart).c_str(), index,
                  fruitA, fruitB, quest.rarity, static_cast<int>(quest.hash));
    return buf;
}

std::string PrintSchedule(EventSchedule::TimePoint from, int64_t count, const EventSettings& settings) {
    std::string out;
    // Starting from 12:07 the lines are for 12:00, 12:15 and so on; a count of zero or less gives
    // an empty text.
    EventSchedule::TimePoint slot = EventSchedule::SlotStart(from);
    for (int64_t i = 0; i < count; ++i, slot += EventSchedule::kSlotLength)
        out += ScheduleLine(slot, settings);
    return out;
}

} // namespace bramble
