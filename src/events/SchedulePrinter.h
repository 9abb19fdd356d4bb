#pragma once
#include "events/EventSchedule.h"

#include <cstdint>
#include <string>

namespace bramble {

struct EventSettings;

// One line per slot: start, drawn index (-1 for none), the x2 fruit, the x3 fruit, the quest's
// rarity and the quest's hash, whatever the slot's drawn event is.
std::string ScheduleLine(EventSchedule::TimePoint slotStart, const EventSettings& settings);
// Writes count lines from the slot holding from; returns the text.
std::string PrintSchedule(EventSchedule::TimePoint from, int64_t count, const EventSettings& settings);

} // namespace bramble
