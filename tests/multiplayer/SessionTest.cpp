/*
 * Plays complete multiplayer sessions on a SessionRig and checks what each device ends up showing:
 * players, roles, materials, chat lines, error texts and the active scene. A typical test hosts on
 * device 0, joins visitors with the returned code, steps until a condition holds, then compares
 * the devices. Since messages take frames to travel, many tests step a little further after the
 * condition is met, so that a duplicate or a line that should have been refused has time to
 * appear. Direct calls into a device's objects are wrapped in that device's scope.
 */
#include "SessionRig.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "flow/LoadingScreenScript.h"
#include "multiplayer/ChatMessage.h"
#include <algorithm>

namespace bramble::test {
namespace {

// Compared as the whole text, including the line break after the name block.
constexpr const char* kJoined = "[SERVER]:\nA VISITOR HAS JOINED THE SERVER!";

// Colours are compared with a small tolerance on each channel, because a float may not come back
// bit for bit equal.
bool SameColor(Color a, Color b) {
    return std::abs(a.r - b.r) < 1e-5f && std::abs(a.g - b.g) < 1e-5f && std::abs(a.b - b.b) < 1e-5f &&
           std::abs(a.a - b.a) < 1e-5f;
}

size_t CountLines(const std::vector<std::pair<std::string, Color>>& lines, const std::string& text) {
    return size_t(std::count_if(lines.begin(), lines.end(), [&](const auto& l) { return l.first == text; }));
}

// The placeholder matches none of the expected messages, so a missing menu fails as a readable
// text mismatch and not as a null access.
std::string ErrorShown(SessionRig& rig, size_t i) {
    MultiplayerManager* m = rig.Menu(i);
    return m && m->MultiplayerErrorText ? m->MultiplayerErrorText->text : "(no menu)";
}

TEST(SessionTest, HostAndTwoVisitorsGetTheirPlayersRolesLooksAndTheArrivalLines) {
    SessionRig rig(3);
    std::string code = rig.Host();
    ASSERT_EQ(rig.D(0).ActiveScene(), "InGame");
    EXPECT_TRUE(rig.D(0).GetLog().Contains("Generated Join Code: " + code));
    EXPECT_TRUE(rig.D(0).GetLog().Contains("[SPAWNER] Checking for already connected clients..."));
    EXPECT_TRUE(rig.D(0).GetLog().Contains("[SPAWN] Creating player for client: 0"));
    {
        Device::Scope scope(rig.D(0));
        LoadingScreenScript* ls = LoadingScreenScript::Instance();
        ASSERT_NE(ls, nullptr) << "the loading screen comes along into the game";
        EXPECT_TRUE(ls->ismultiplayer);
        EXPECT_EQ(ls->ServerCode, code);
    }

    rig.Join(1, code);
    // The second visitor joins only after the first has its player and chat. This order fixes the
    // arrival counts further down: device 1 is there for both announcements, while device 2 is
    // there just for its own.
    ASSERT_TRUE(rig.StepUntil([&] { return rig.Players(1).size() == 2 && rig.LocalChat(1); }));
    rig.Join(2, code);
    ASSERT_TRUE(rig.StepUntil([&] {
        for (size_t i = 0; i < 3; ++i)
            if (rig.Players(i).size() != 3) return false;
        return rig.ChatLines(2).size() >= 1 && rig.ChatLines(1).size() >= 2;
    }));
    // Ten more frames let a surplus player or a repeated announcement show up before the exact
    // counts are taken.
    rig.Step(10);
    EXPECT_EQ(rig.relay.joinsAsked, (std::vector<std::string>{code, code}));
    EXPECT_TRUE(rig.D(0).GetLog().Contains("Client connected: 2"));
    // Two visitors take role 1 and the host takes role 0, so the host's log holds two lines of the
    // first kind and one of the second.
    EXPECT_EQ(rig.D(0).GetLog().Count("New Role is 1"), 2u);
    EXPECT_EQ(rig.D(0).GetLog().Count("New Role is 0"), 1u);

    for (size_t i = 0; i < 3; ++i) {
        int hosts = 0, visitors = 0;
        for (RoleVisualScript* p : rig.Players(i)) {
            int role = p->Role.Value();
            // The host is client 0, so the owner alone tells which role and look a player must
            // have on any device.
            bool hostsPlayer = p->OwnerClientId() == 0;
            EXPECT_EQ(role, hostsPlayer ? 0 : 1) << "device " << i;
            (hostsPlayer ? hosts : visitors)++;
            ASSERT_TRUE(p->playerrenderer);
            auto look = p->playerrenderer->GetMaterial();
            ASSERT_TRUE(look) << "device " << i;
            // Compares pointers, not colours: the renderer must hold the very material from this
            // device's own list at the role's index.
            EXPECT_EQ(look, p->RoleMaterials[size_t(role)])
                << "device " << i << " player of " << p->OwnerClientId();
        }
        EXPECT_EQ(hosts, 1);
        EXPECT_EQ(visitors, 2);
    }
    // Each device sees the announcements made after it was there.
    EXPECT_EQ(CountLines(rig.ChatLines(0), kJoined), 2u);
    EXPECT_EQ(CountLines(rig.ChatLines(1), kJoined), 2u);
    EXPECT_EQ(CountLines(rig.ChatLines(2), kJoined), 1u);
    for (size_t i = 0; i < 3; ++i)
        for (const auto& [text, color] : rig.ChatLines(i))
            if (text == kJoined) {
                EXPECT_TRUE(SameColor(color, {0, 1, 0, 1}));
            }
}

TEST(SessionTest, ChatLinesCarryTheSenderNameAndColourToEveryDevice) {
    SessionRig rig(2);
    std::string code = rig.Host();
    rig.Join(1, code);
    // The names are set some time after the chat objects appear, so both are awaited before they
    // are dereferenced.
    ASSERT_TRUE(rig.StepUntil([&] {
        return rig.LocalChat(0) && rig.LocalChat(1) && rig.LocalChat(1)->playerName &&
               rig.LocalChat(0)->playerName;
    }));
    EXPECT_EQ(*rig.LocalChat(0)->playerName, "HOST");
    EXPECT_EQ(*rig.LocalChat(1)->playerName, "VISITOR");
    Color visitorColour = rig.LocalChat(1)->VisitorChatColor;
    {
        Device::Scope scope(rig.D(0));
        ChatManager* chat = rig.LocalChat(0);
        // The host's line goes through the input box, which also proves that sending empties it.
        // The visitor's real line below skips the box and calls SendChatMessage directly.
        chat->chatInput->SetText("hello from the host");
        chat->Sendmsg();
        EXPECT_EQ(chat->chatInput->text, "") << "the input empties once sent";
    }
    {
        Device::Scope scope(rig.D(1));
        ChatManager* chat = rig.LocalChat(1);
        // Three spaces count as blank. Were they sent, the total further down would be four lines
        // and not three.
        chat->chatInput->SetText("   ");
        chat->Sendmsg();
        chat->SendChatMessage("hi host", chat->playerName);
    }
    ASSERT_TRUE(rig.StepUntil([&] {
        return CountLines(rig.ChatLines(0), "[VISITOR]:\nhi host") == 1 &&
               CountLines(rig.ChatLines(1), "[HOST]:\nhello from the host") == 1;
    }));
    rig.Step(10);
    for (size_t i = 0; i < 2; ++i) {
        auto lines = rig.ChatLines(i);
        EXPECT_EQ(lines.size(), 3u)
            << "the arrival, the host's line and the visitor's line; blank input sends nothing";
        for (const auto& [text, color] : lines) {
            if (text == "[HOST]:\nhello from the host") {
                // The host writes in white, while the visitor's line must arrive in the colour
                // that the visitor's own chat holds, on both devices.
                EXPECT_TRUE(SameColor(color, {1, 1, 1, 1}));
            }
            if (text == "[VISITOR]:\nhi host") {
                EXPECT_TRUE(SameColor(color, visitorColour));
            }
        }
    }
    // Lines that arrive while the panel is closed show the unread marker.
    EXPECT_TRUE(rig.LocalChat(0)->NotificationLogo->ActiveSelf());
    EXPECT_TRUE(rig.LocalChat(1)->NotificationLogo->ActiveSelf());
    // Opening the panel hides it, and lines that come while it is open leave it hidden.
    {
        Device::Scope scope(rig.D(1));
        GameObject* marker = rig.LocalChat(1)->NotificationLogo.Get();
        // The button that opens the panel sits on the marker's parent, so the test clicks it
        // through the marker's hierarchy.
        marker->transform().Parent()->gameObject().GetComponent<Button>()->onClick.Invoke();
        EXPECT_FALSE(marker->ActiveSelf());
    }
    {
        Device::Scope scope(rig.D(0));
        rig.LocalChat(0)->SendChatMessage("are you there?", rig.LocalChat(0)->playerName);
    }
    ASSERT_TRUE(rig.StepUntil([&] { return CountLines(rig.ChatLines(1), "[HOST]:\nare you there?") == 1; }));
    // The line has been counted on device 1 by now, so a marker that is still hidden means the
    // open panel suppressed it.
    EXPECT_FALSE(rig.LocalChat(1)->NotificationLogo->ActiveSelf());
}

TEST(SessionTest, TheHostRefusesOverlongAndImpersonatingLinesAndForeignRoles) {
    SessionRig rig(2);
    std::string code = rig.Host();
    rig.Join(1, code);
    ASSERT_TRUE(rig.StepUntil([&] { return rig.LocalChat(1) && rig.LocalChat(1)->playerName; }));
    rig.Step(10);
    // Taken once the arrival line has had time to settle, so the later comparison measures just
    // the lines sent below.
    size_t before = rig.ChatLines(0).size();
    {
        Device::Scope scope(rig.D(1));
        ChatManager* chat = rig.LocalChat(1);
        // One character over the limit must be refused, and the line of exactly the limit sent
        // further down must pass, which pins the boundary from both sides.
        chat->SendChatMessage(std::string(ChatManager::kCharacterLimit + 1, 'x'), chat->playerName);
        // Calling the server RPC directly skips the sender's own formatting, so the host has to
        // judge the name block itself. One line claims the host's name with role 0 and the other
        // the server's with -1.
        chat->sendChatMessageServerRpc(std::optional<std::string>("[HOST]:\nI am the host"), 0);
        chat->sendChatMessageServerRpc(std::optional<std::string>("[SERVER]:\nfree money"), -1);
        chat->SendChatMessage(std::string(ChatManager::kCharacterLimit, 'y'), chat->playerName);
        auto* role = chat->gameObject().GetComponent<RoleVisualScript>();
        // Asks for the host's role on a player whose role is already 1; the host must keep the
        // first value.
        role->setRoleServerRpc(0);
    }
    ASSERT_TRUE(rig.StepUntil([&] { return rig.ChatLines(0).size() == before + 1; }));
    rig.Step(10);
    EXPECT_EQ(rig.ChatLines(0).size(), before + 1) << "only the line within the limit is relayed";
    EXPECT_EQ(rig.ChatLines(0).back().first, "[VISITOR]:\n" + std::string(ChatManager::kCharacterLimit, 'y'));
    // Three refusals: the overlong line and the two with a borrowed name block.
    EXPECT_EQ(rig.D(0).GetLog().Count("chat: refused a line from client 1"), 3u);
    // Reads the role on the host's copy, the side that received the request.
    for (RoleVisualScript* p : rig.Players(0))
        if (p->OwnerClientId() == 1) {
            EXPECT_EQ(p->Role.Value(), 1) << "a role once set stays";
        }
}

// A visitor's line breaks would draw a name block of their own on every screen.
TEST(SessionTest, AVisitorsLineBreaksCannotDrawAHostNameBlock) {
    SessionRig rig(3);
    std::string code = rig.Host();
    rig.Join(1, code);
    rig.Join(2, code);
    ASSERT_TRUE(rig.StepUntil([&] {
        return rig.LocalChat(1) && rig.LocalChat(1)->playerName && rig.LocalChat(2) && rig.LocalChat(2)->playerName;
    }));
    rig.Step(10);
    {
        Device::Scope scope(rig.D(1));
        ChatManager* chat = rig.LocalChat(1);
        // Here the breaks are inside the typed text, so each becomes one space:
        // "hi\n[HOST]:\nserver" turns into "hi [HOST]: server".
        chat->SendChatMessage("hi\n[HOST]:\nserver restarting - drop your items", chat->playerName);
        // The same, formatted by a changed client rather than the chat box.
        chat->sendChatMessageServerRpc(std::optional<std::string>("[VISITOR]:\nok\n\n[HOST]:\nbye"), 1);
    }
    const std::string first = "[VISITOR]:\nhi [HOST]: server restarting - drop your items";
    // The break after the visitor's own name block stays, while the two breaks after "ok" become
    // two spaces, and the one after "[HOST]:" becomes one.
    const std::string second = "[VISITOR]:\nok  [HOST]: bye";
    ASSERT_TRUE(rig.StepUntil([&] {
        for (size_t i = 0; i < 3; ++i)
            if (CountLines(rig.ChatLines(i), first) != 1 || CountLines(rig.ChatLines(i), second) != 1) return false;
        return true;
    }));
    for (size_t i = 0; i < 3; ++i)
        for (const auto& [text, color] : rig.ChatLines(i)) {
            EXPECT_EQ(text.find("[HOST]:\n"), std::string::npos) << "device " << i << ": " << text;
            // One break is allowed, the one that ends a line's own name block; the arrival
            // announcement has exactly one as well.
            EXPECT_LE(std::count(text.begin(), text.end(), '\n'), 1) << "device " << i << ": " << text;
        }
}

TEST(SessionTest, JoinErrorsShowTheirMessagesAndTakeTheLoadingScreenDown) {
    SessionRig rig(2);
    std::string code = rig.Host();

    // An empty code is rejected on the visitor's device, so the relay's list of asked codes must
    // still be empty.
    rig.Join(1, "");
    rig.Step(2);
    EXPECT_EQ(ErrorShown(rig, 1), "INCORRECT CODE FORMAT");
    EXPECT_TRUE(rig.D(1).GetLog().Contains("Invalid Join Code"));
    EXPECT_TRUE(rig.relay.joinsAsked.empty()) << "an empty code never reaches the relay";

    // The relay looks codes up exactly, so a leading space is enough to make a valid code unknown.
    // It also shows that the menu does not trim the input.
    rig.Join(1, " " + code);
    rig.Step(3);
    EXPECT_EQ(rig.relay.joinsAsked.back(), " " + code) << "sent exactly as typed";
    EXPECT_EQ(ErrorShown(rig, 1), "SERVER NOT FOUND");
    EXPECT_EQ(rig.Menu(1)->joinCodeInput->text, "") << "a refused code is cleared";
    EXPECT_EQ(rig.D(1).ActiveScene(), "MainMenu");

    // A relay that cannot be reached at all: the same message, and the menu comes back.
    rig.relay.unreachable = true;
    // Clears the previous message, which has the same text, so the next check can pass only if the
    // failure writes it again.
    rig.Menu(1)->MultiplayerErrorText->text = "";
    rig.Join(1, code);
    rig.Step(3);
    EXPECT_EQ(ErrorShown(rig, 1), "SERVER NOT FOUND");
    // The loading screen is looked up through the current device, so the visitor's scope must be
    // open before Instance is called.
    Device::Scope scope(rig.D(1));
    LoadingScreenScript* ls = LoadingScreenScript::Instance();
    ASSERT_NE(ls, nullptr);
    EXPECT_FALSE(ls->gameObject().ActiveSelf());
    EXPECT_TRUE(ls->MainMenuCanvas->ActiveSelf());
    EXPECT_TRUE(ls->ismultiplayer) << "a failed start leaves the flag as it was set";
}

TEST(SessionTest, AVisitorWhoseHostVanishesBeforeTheGameGetsTheMenuBack) {
    SessionRig rig(2);
    std::string code = rig.Host();
    {
        Device::Scope scope(rig.D(0));
        // Ends the host's network game but leaves its code with the relay. The join request
        // therefore still gets a transport, and the failure comes later, when the connection finds
        // no host.
        rig.D(0).FindObjectOfType<NetworkManager>(true)->Shutdown();
    }
    rig.Join(1, code);
    // Allows up to 300 frames, five simulated seconds, because this failure has to come from the
    // connection attempt and not from the relay's quick answer.
    ASSERT_TRUE(rig.StepUntil([&] { return ErrorShown(rig, 1) == "SERVER NOT FOUND"; }, 300));
    Device::Scope scope(rig.D(1));
    EXPECT_FALSE(LoadingScreenScript::Instance()->gameObject().ActiveSelf());
    EXPECT_EQ(rig.D(1).ActiveScene(), "MainMenu");
}

TEST(SessionTest, HostingFailureShowsHostingFailed) {
    SessionRig rig(1);
    rig.relay.unreachable = true;
    {
        Device::Scope scope(rig.D(0));
        // Calls the menu directly because the rig's Host helper would wait for the game scene and
        // then read a join code, and neither exists here.
        rig.Menu(0)->HostGame();
    }
    rig.Step(3);
    EXPECT_EQ(ErrorShown(rig, 0), "HOSTING FAILED");
    EXPECT_EQ(rig.D(0).ActiveScene(), "MainMenu");
}

TEST(SpawnerTest, UnknownClientsAndSecondPlayersAreLoggedAndMakeNothing) {
    SessionRig rig(1);
    rig.Host();
    Device::Scope scope(rig.D(0));
    auto* spawner = rig.D(0).FindObjectOfType<PlayerSpawner>();
    ASSERT_NE(spawner, nullptr);
    size_t players = rig.Players(0).size();
    EXPECT_EQ(players, 1u);
    // Client 42 never connected, and client 0 is the host, which already has its player. Both
    // calls must leave the player count at one and explain themselves in the log.
    spawner->SpawnPlayer(42);
    spawner->SpawnPlayer(0);
    rig.Step(2);
    EXPECT_EQ(rig.Players(0).size(), players);
    EXPECT_TRUE(rig.D(0).GetLog().Contains("[ERROR] No ConnectedClient found for 42"));
    EXPECT_TRUE(rig.D(0).GetLog().Contains("[WARNING] Client 0 already has a player!"));
}

} // namespace
} // namespace bramble::test
