/*
 * Plays the game from a command line plan, checked at the end of each frame. In the menu it starts
 * a single player, hosted or joined game; once in the game it can call the meteor and send one
 * chat line. A flag for each of these steps is set only when the step is carried out, so a step
 * whose objects are not ready is tried again next frame. CutLink stands apart and acts when it is
 * called.
 */
#include "multiplayer/CommandLinePlay.h"
#include "engine/net/NetModule.h"
#include "engine/core/Device.h"
#include "engine/net/NetworkManager.h"
#include "engine/net/enet/RelayTransport.h"
#include "engine/ui/InputField.h"
#include "events/EventManager.h"
#include "flow/MainMenuScript.h"
#include "multiplayer/ChatManager.h"
#include "multiplayer/MultiplayerManager.h"
#include "session/Session.h"
#include <algorithm>
#include <cstdio>
#include <thread>

namespace bramble {

void CommandLinePlay::CutLink(Device& device) {
    if (plan_.cutLinkSeconds <= 0) return;
    auto* net = device.GetModule<NetModule>();
    NetworkManager* manager = net ? net->Manager() : nullptr;
    // The cast gives null for any other transport, so that case and a missing manager both end in
    // the warning below.
    if (auto* relay = manager ? dynamic_cast<RelayTransport*>(manager->GetTransport()) : nullptr) {
        device.GetLog().Info(Str("command line: the network link is cut for ", plan_.cutLinkSeconds, " s"));
        relay->CutLinkFor(std::chrono::seconds(plan_.cutLinkSeconds));
        return;
    }
    device.GetLog().Warning("command line: no network game to cut the link of");
}

void CommandLinePlay::OnFrameEnd(Device& device) {
    if (device.Headless() && (plan_.host || plan_.join)) {
        using namespace std::chrono;
        auto now = steady_clock::now();
        if (nextFrame_ > now) std::this_thread::sleep_until(nextFrame_);
        // Paces headless network games at about 60 frames a second. Taking the later time drops
        // lost frames instead of rushing to catch up: a frame due at 100 ms but reached at 150
        // sets the next for about 167.
        nextFrame_ = std::max(nextFrame_, now) + microseconds(16667);
    }
    if (!started_ && device.ActiveScene() == "MainMenu") {
        auto* menu = device.FindObjectOfType<MainMenuScript>();
        auto* multiplayer = device.FindObjectOfType<MultiplayerManager>();
        if (plan_.single && menu) {
            started_ = true;
            menu->LoadSinglePlayer();
        } else if (plan_.host && multiplayer && multiplayer->SignedIn()) {
            started_ = true;
            // Set before HostGame, so the callback is in place whenever the code arrives.
            multiplayer->onJoinCode = [](const std::string& code) {
                std::printf("JOIN CODE: %s\n", code.c_str());
                // Flushed at once so that a program reading the output through a pipe gets the
                // code while the game is still running.
                std::fflush(stdout);
            };
            multiplayer->HostGame();
        } else if (plan_.join && multiplayer && multiplayer->SignedIn()) {
            started_ = true;
            if (InputField* input = multiplayer->joinCodeInput.Get()) input->SetText(plan_.code);
            multiplayer->JoinGame();
        }
    }
    if (plan_.meteor && !meteorCalled_ && device.ActiveScene() == "InGame" && Session::Of(device).OwnsTheWorld()) {
        EventManager* events = device.GetInstance<EventManager>();
        if (events && events->IsActiveAndEnabled()) {
            meteorCalled_ = true;
            device.GetLog().Info("command line: the meteor is called down");
            events->StartMeterEvent();
        }
    }
    if (plan_.chat && !chatSent_ && device.ActiveScene() == "InGame") {
        ChatManager* chat = device.GetInstance<ChatManager>();
        NetworkManager* manager = chat ? chat->GetNetworkManager() : nullptr;
        // A host waits until the client list is longer than the planned visitor count: for 1
        // visitor it needs 2 entries. A joined client does not wait for others.
        bool ready = chat && chat->playerName && manager &&
                     (!manager->IsHost() || manager->ConnectedClientsIds().size() > plan_.chatVisitors);
        double now = device.GetTime().time;
        size_t present = manager ? manager->ConnectedClientsIds().size() : 0;
        // A negative time means the delay has not begun. Any change in the number of clients while
        // ready starts it again, so the line goes out after the list has settled.
        if (ready && (chatReadyAt_ < 0 || present != chatPresent_)) chatReadyAt_ = now + kChatDelaySeconds;
        chatPresent_ = present;
        if (ready && now >= chatReadyAt_) {
            chatSent_ = true;
            chat->SendChatMessage(plan_.chatText, chat->playerName);
        }
    }
}

} // namespace bramble
