/*
 * Walks the way a player takes to the list of coming events: touching the event sign brings up a
 * prompt panel, and its button opens the schedule. The clock and the time zone are both fixed, so
 * the rows can be compared as exact text.
 */
#include "engine/physics/CharacterController.h"
#include "engine/ui/Button.h"
#include "events/EventGame.h"
#include "events/EventSignPrompt.h"
#include "events/UpcomingEventsPanel.h"
#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>

namespace bramble {
namespace {

using namespace test;

// Local times in UTC, so the rows below are the slots' own times.
struct InUtc {
    // tzset makes the C library take up the changed variable, so it follows each change. An unset
    // TZ is kept apart from an empty one, because the two are put back differently.
    InUtc() {
        const char* tz = std::getenv("TZ");
        saved = tz ? tz : "";
        had = tz != nullptr;
        setenv("TZ", "UTC", 1);
        tzset();
    }
    ~InUtc() {
        if (had)
            setenv("TZ", saved.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    std::string saved;
    bool had = false;
};

TEST(UpcomingEventsTest, TheEventSignOpensTheNextEightSlotsWithTheirEventAndFruit) {
    InUtc utc;
    TempDir dir;
    // 00:40 lies inside the 00:30 slot, so the list must begin with the slot already running.
    EventGame g(dir.Path(), Utc(2026, 12, 18, 0, 40));
    ASSERT_TRUE(g.Start());
    auto* prompt = g.game->device().FindObjectOfType<EventSignPrompt>(true);
    auto* schedule = g.game->device().FindObjectOfType<UpcomingEventsPanel>(true);
    ASSERT_TRUE(prompt && schedule);
    EXPECT_FALSE(schedule->IsOpen());

    auto* body = g.game->Player()->GetComponent<CharacterController>();
    g.game->With([&] { prompt->OnTriggerEnter(*body); });
    g.game->Step(2);
    ASSERT_TRUE(prompt->instantiatedPanel);
    auto* button = prompt->instantiatedPanel->GetComponentInChildren<Button>();
    ASSERT_NE(button, nullptr);
    g.game->With([&] { button->onClick.Invoke(); });
    ASSERT_TRUE(schedule->IsOpen());

    // Worked out by hand from the draw rules for the build's odds and project id.
    const char* expected[] = {"00:30   Flood",   "00:45   Flood",
                              "01:00   No event", "01:15   x2 value: Emberchili",
                              "01:30   No event", "01:45   Quest: sell 4 UNCOMMON fruit"};
    ASSERT_EQ(schedule->Rows.size(), size_t(UpcomingEventsPanel::kSlots));
    // The first six rows are compared in full; the remaining ones just have to hold some text.
    for (size_t i = 0; i < std::size(expected); ++i)
        EXPECT_EQ(schedule->Rows[i]->text, expected[i]) << i;
    for (const auto& row : schedule->Rows)
        EXPECT_FALSE(row->text.empty());
}

} // namespace
} // namespace bramble
