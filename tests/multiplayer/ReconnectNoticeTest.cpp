/*
 * Checks that the reconnect banner follows the transport's own report, frame by frame. The test
 * places the notice on a device, starts a host whose transport reads a local flag, then flips that
 * flag and steps the device to see the banner follow. It begins before a network game exists and
 * ends after one has shut down, when the banner must be hidden.
 */
#include "content/ReconnectContent.h"
#include "engine/core/Device.h"
#include "engine/net/InMemoryHub.h"
#include "engine/net/InMemoryTransport.h"
#include "engine/net/NetModule.h"
#include "engine/net/NetworkManager.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiModule.h"
#include "multiplayer/ReconnectNotice.h"
#include "support/TestDevice.h"
#include <gtest/gtest.h>

namespace bramble {
namespace {

// An in-memory link whose test says when it is being restored.
class HiccupTransport : public InMemoryTransport {
public:
    HiccupTransport(InMemoryHub& hub, const bool& reconnecting) : InMemoryTransport(hub), reconnecting_(reconnecting) {}
    bool Reconnecting() const override { return reconnecting_; }

private:
    // Held by reference, so a change to the test's flag reaches a transport that is already
    // running.
    const bool& reconnecting_;
};

TEST(ReconnectNoticeTest, TheBannerShowsExactlyWhileTheLinkIsBeingRestored) {
    test::TempDir dir;
    Device device(test::QuietOptions(dir.Path(), "notice"));
    Device::Scope scope(device);
    device.AddModule<NetModule>();
    device.AddModule<UiModule>();
    InMemoryHub hub;
    bool hiccup = false;
    PlaceReconnectNotice(device);
    auto* notice = device.FindObjectOfType<ReconnectNotice>();
    ASSERT_NE(notice, nullptr);
    ASSERT_TRUE(notice->Notice);
    Text* caption = notice->Notice->GetComponentInChildren<Text>(true);
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->text, "RECONNECTING…");

    device.Step(1.0f / 60);
    EXPECT_FALSE(notice->Showing()) << "no network game: nothing to restore";

    auto* manager = device.CreateObject("NetworkManager")->AddComponent<NetworkManager>();
    manager->transportFactory = [&](Device&, bool) { return std::make_unique<HiccupTransport>(hub, hiccup); };
    ASSERT_TRUE(manager->StartHost());
    // Holds true for two frames and then alternates, so both a steady state and changes in each
    // direction are checked.
    const bool states[] = {false, true, true, false, true, false};
    for (bool state : states) {
        hiccup = state;
        device.Step(1.0f / 60);
        EXPECT_EQ(notice->Showing(), state);
    }
    // The flag stays true through the shutdown, so hiding the banner must come from the game
    // ending and not from the link recovering.
    hiccup = true;
    manager->Shutdown();
    device.Step(1.0f / 60);
    EXPECT_FALSE(notice->Showing()) << "a game that ended is not reconnecting";
}

} // namespace
} // namespace bramble
