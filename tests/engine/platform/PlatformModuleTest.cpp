/*
 * Checks which addresses the platform module agrees to open, and that clipboard, link opening and
 * quitting work on a device without a window. The first test calls the static URL check directly;
 * the second goes through a module added to a device built from Options().
 */
#include "engine/platform/PlatformModule.h"
#include "engine/core/Device.h"
#include <filesystem>
#include <gtest/gtest.h>

namespace bramble {
namespace {

DeviceOptions Options() {
    DeviceOptions o;
    o.dataDir = std::filesystem::temp_directory_path() / "bramble-platform-test";
    o.echoLog = false;
    o.logToDataFolder = false;
    o.seed = 1;
    return o;
}

TEST(PlatformTest, OnlyWebAddressesAreOpened) {
    struct Case {
        const char* url;
        bool ok;
    };
    // The scheme may be in capitals, but a host must follow it, and a space, line break or quote
    // anywhere refuses the address.
    const Case cases[] = {
        {"https://bramblecrest.example/invite", true},
        {"HTTP://example.org/a?b=c", true},
        {"http://", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://example.org", false},
        {"https://example.org/a b", false},
        {"https://example.org/\n--flag", false},
        {"https://example.org/\"quoted\"", false},
        {"  https://example.org", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlatformModule::IsOpenableUrl(c.url), c.ok) << c.url;
    // Every character here is acceptable, so the length of 3020 alone must cause the refusal.
    EXPECT_FALSE(PlatformModule::IsOpenableUrl("https://example.org/" + std::string(3000, 'a')));
}

TEST(PlatformTest, HeadlessServicesWorkWithoutAWindow) {
    Device device(Options());
    auto& p = device.AddModule<PlatformModule>(device, PlatformOptions{});
    EXPECT_FALSE(p.HasWindow());
    EXPECT_TRUE(p.SetClipboardText("ABC123"));
    EXPECT_EQ(p.GetClipboardText(), "ABC123");

    EXPECT_TRUE(p.OpenURL("https://example.org/join"));
    EXPECT_EQ(p.LastOpenedUrl(), "https://example.org/join");
    EXPECT_FALSE(p.OpenURL("file:///etc/shadow"));
    // A refused address must leave the last opened one in place.
    EXPECT_EQ(p.LastOpenedUrl(), "https://example.org/join");
    EXPECT_TRUE(device.GetLog().Contains("refused to open"));

    EXPECT_TRUE(p.PumpEvents());
    p.Quit();
    EXPECT_TRUE(device.QuitRequested());
    // The false return is how a loop pumping events learns of the quit.
    EXPECT_FALSE(p.PumpEvents());
}

} // namespace
} // namespace bramble
