#include "persistence/MoneyPreference.h"
#include "engine/core/Log.h"
#include "engine/storage/Preferences.h"
#include "support/TestDevice.h"
#include <gtest/gtest.h>

namespace bramble {
namespace {

TEST(MoneyPreference, IsWrittenInvariantAndSurvivesTheStore) {
    test::TempDir dir;
    auto file = dir.Path() / "prefs.json";
    {
        Preferences prefs(file, [](const std::string&) {});
        ASSERT_TRUE(MoneyPreference::Save(prefs, 1234.75));
        EXPECT_EQ(prefs.GetString("Money"), "1234.75");
    }
    Preferences again(file, [](const std::string&) {});
    again.Load();
    Log log;
    log.SetEcho(false);
    EXPECT_EQ(MoneyPreference::Load(again, log), 1234.75);
    EXPECT_TRUE(log.Lines().empty());
}

TEST(MoneyPreference, ReadsEitherFormAndFallsBackToTwentyOnBadText) {
    struct Case {
        const char* text; // nullptr: no key
        double money;
        bool logged;
    } cases[] = {{nullptr, 20.0, false},    {"0", 0.0, false},     {"1234.5", 1234.5, false},
                 {"1234,5", 1234.5, false}, {" 99 ", 99.0, false}, {"-3.25", -3.25, false},
                 {"0.1", 0.1, false},       {"", 20.0, true},      {"lots", 20.0, true},
                 {"1.234,5", 20.0, true},   {"NaN", 20.0, true},   {"Infinity", 20.0, true}};
    test::TempDir dir;
    for (const auto& c : cases) {
        Preferences prefs(dir.Path() / "prefs.json", [](const std::string&) {});
        if (c.text) prefs.SetString("Money", c.text);
        Log log;
        log.SetEcho(false);
        EXPECT_EQ(MoneyPreference::Load(prefs, log), c.money) << (c.text ? c.text : "(absent)");
        EXPECT_EQ(log.Contains("is not a number"), c.logged) << (c.text ? c.text : "(absent)");
    }
    EXPECT_EQ(MoneyPreference::Format(0.1 + 0.2), "0.30000000000000004");
}

} // namespace
} // namespace bramble
