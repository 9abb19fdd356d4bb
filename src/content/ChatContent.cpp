/*
 * Assembles the chat interface and the multiplayer pieces around it in code: templates, role look,
 * chat panel and spawn places. AddNetworkPlayerParts creates the chat component and passes it to
 * BuildChatPanel, which builds the widgets, stores those the component needs in it and returns the
 * rest as a ChatPanel. The caller then gives that ChatPanel to BindChatScreen, which needs its
 * buttons to exist already. Button callbacks hold a Ref and test it on each click, so they do
 * nothing once their target is gone.
 */
#include "content/ChatContent.h"
#include "content/CharacterModel.h"
#include "content/ContentKit.h"
#include "engine/core/Device.h"
#include "engine/math/Mathf.h"
#include "engine/net/NetworkObject.h"
#include "engine/net/NetworkTransform.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiBuild.h"
#include "multiplayer/ChatLinesLayout.h"
#include "multiplayer/ChatManager.h"
#include "multiplayer/ChatMessage.h"
// Placed nowhere, but its calls are part of what a peer may send: the include registers them.
#include "multiplayer/ChatNetworkManager.h"
#include "multiplayer/PlayerSpawner.h"
#include "multiplayer/RoleVisualScript.h"
#include "player/ChatScreen.h"
#include <cmath>
#include <string>

namespace bramble {

using namespace UiBuild;

void RegisterChatContent(Device& device) {
    device.Content().RegisterTemplate("ChatMessage", [](GameObject& root) {
        auto* rt = root.AddComponent<RectTransform>();
        rt->sizeDelta = {0, 84};
        auto* text = root.AddComponent<Text>();
        text->fontSize = 30;
        text->color = Color{0.85f, 0.85f, 0.85f, 1};
        // Keeps a line of text from catching pointer input meant for what lies beneath it.
        text->raycastTarget = false;
        text->alignment = TextAlignment::UpperLeft;
        root.AddComponent<ChatMessage>()->messageText = text;
    });
    // The check makes order matter: a game that wants its own player template has to register it
    // before this call.
    if (!device.HasTemplate("NetworkPlayer"))
        device.Content().RegisterTemplate("NetworkPlayer", [](GameObject& root) {
            Device& d = root.device();
            root.SetTag("Player");
            root.AddComponent<NetworkObject>();
            // The peer that owns the player drives its movement, and the others follow.
            root.AddComponent<NetworkTransform>()->authority = NetworkTransform::Authority::Owner;
            CharacterModel::Build(root);
            GameObject* canvas = d.CreateObject("PlayerCanvas", &root.transform());
            canvas->AddComponent<Canvas>();
#include "player/ChatScreen.h"
#include <cmath>
#include <string>
        });
}

ChatPanel AddNetworkPlayerParts(GameObject& root, const CharacterParts& body, Transform* canvas) {
    Device& d = root.device();
    auto* chat = root.AddComponent<ChatManager>();
    auto* role = root.AddComponent<RoleVisualScript>();
    // The torso object is a bare pivot with its renderer on a child, hence the search through
    // children.
    role->playerrenderer = body.torso ? body.torso->GetComponentInChildren<MeshRenderer>() : nullptr;
    role->chatmanager = chat;
    // Role 0 is the host, 1 a visitor: each has its shirt and its badge.
    role->RoleMaterials = {ContentKit::Paint(d, "Default", "shirtHost"),
                           ContentKit::Paint(d, "Default", "shirtVisitor")};
    // Same order as RoleMaterials: a further role needs an entry at the same index in both lists.
    role->RoleBadges = {body.hostBadge, body.visitorBadge};
    return BuildChatPanel(d, canvas, *chat);
}

void AddPlayerSpawner(Device& d, const TemplateRef& playerTemplate, GameObject& spawnPoint) {
    GameObject* spawner = d.CreateObject("PlayerSpawner");
    spawner->AddComponent<NetworkObject>();
    auto* spawning = spawner->AddComponent<PlayerSpawner>();
    spawning->playerPrefab = playerTemplate;
    // The spawn point itself (where drowning brings a player back), then a ring around it: the host
    // and up to four visitors, and one to spare while a leaving player's body is still there.
    constexpr int kRing = 5;
    constexpr float kRingRadius = 1.8f;
    spawning->SpawnPlaces.emplace_back(&spawnPoint);
    // Five places 72 degrees apart: the first at (0, 0, 1.8), the second at about (1.71, 0, 0.56),
    // with neighbours about 2.1 apart. As children of the spawn point they move and turn with it.
    // Since the spawn point takes index 0, SpawnPlace1 is at index 1 of the list, and the list
    // holds six places in all.
    for (int i = 0; i < kRing; ++i) {
        float angle = 2.0f * Mathf::Pi * float(i) / float(kRing);
        GameObject* place = d.CreateObject("SpawnPlace" + std::to_string(i + 1), &spawnPoint.transform());
        place->transform().SetLocalPosition({kRingRadius * std::sin(angle), 0, kRingRadius * std::cos(angle)});
        spawning->SpawnPlaces.emplace_back(place);
    }
}

void BindChatScreen(GameObject& root, const ChatPanel& chat, bool playerBindsButtons) {
    auto* screen = root.GetComponent<ChatScreen>();
    // A chat screen already on the player is reused, so fields set on it earlier survive, apart
    // from the three below.
    if (!screen) screen = root.AddComponent<ChatScreen>();
    screen->ChatMenu = chat.chatMenu;
    screen->ChatButton = chat.chatButton;
    screen->ChatNotificationLogo = chat.notification;
    // The fields above are filled in either case; only the click handlers depend on the flag. Each
    // call that gets past this point adds another pair of listeners, so bind a panel once.
    if (playerBindsButtons) return;
    Ref<ChatScreen> self(screen);
    chat.chatButton->GetComponent<Button>()->onClick.AddListener([self] {
        if (ChatScreen* s = self.Get()) s->OpenChat();
    });
    chat.closeButton->GetComponent<Button>()->onClick.AddListener([self] {
        if (ChatScreen* s = self.Get()) s->CloseChat();
    });
}

ChatPanel BuildChatPanel(Device& d, Transform* canvas, ChatManager& chat) {
    ChatPanel out;
    // The send button's callback outlives this function, so it captures this Ref and not the
    // reference parameter.
    Ref<ChatManager> manager(&chat);

    Image* button = Box(d, canvas, "ChatButton", {0, 0}, {170, 90}, {0.22f, 0.47f, 0.86f, 1});
    auto* brt = button->gameObject().GetComponent<RectTransform>();
    brt->AnchorAt({0, 1});
    // Below the hats button: the daily quest panel fills the corner under the money.
    brt->anchoredPosition = {130, -590};
    Label(d, &button->transform(), "Text", "CHAT", {0, 0}, {170, 90}, 36, Color::White());
    button->gameObject().AddComponent<Button>();
    Image* marker =
        Box(d, &button->transform(), "NotificationLogo", {80, 40}, {34, 34}, {0.95f, 0.25f, 0.2f, 1});
    // The marker lies over the button's corner, and without this it would take the clicks that
    // land there.
    marker->raycastTarget = false;
    marker->gameObject().SetActive(false);
    button->gameObject().SetActive(false);

    // Child positions count from the panel's centre, so the usable range is -450 to 450 across and
    // -320 to 320 up. The lines take -200 to 240 in height, the title sits above them and the
    // input row below. In that row the field ends at x = 200 and the send button starts at 220.
    Image* panel = Box(d, canvas, "ChatMenu", {0, 0}, {900, 640}, {0.08f, 0.1f, 0.14f, 0.88f}, false);
    auto* prt = panel->gameObject().GetComponent<RectTransform>();
    prt->AnchorAt({0, 1});
    prt->anchoredPosition = {30, -250};
    Label(d, &panel->transform(), "Title", "CHAT", {0, 280}, {860, 60}, 36, Color::White());

    GameObject* frame = &Rect(d, &panel->transform(), "Lines", {0, 20}, {860, 440})->gameObject();
    // Clips lines that run past the frame, so a long conversation does not draw over the title or
    // the input row.
    frame->AddComponent<RectMask>();
    GameObject* content = &Panel(d, &frame->transform(), "ChatContent")->gameObject();
    content->AddComponent<ChatLinesLayout>();
    // The content has its own inactive state, separate from that of the menu around it.
    content->SetActive(false);

    // The limit comes from ChatManager, so the field and the component share a single number.
    InputField* input = Field(d, &panel->transform(), "ChatInput", "Say something...", {-110, -265},
                              {620, 80}, ChatManager::kCharacterLimit);
    input->textComponent->fontSize = 30;
    input->textComponent->alignment = TextAlignment::MiddleLeft;
    input->placeholderComponent->fontSize = 30;
    BigButton(d, &panel->transform(), "SendButton", "SEND", {320, -265}, {0.30f, 0.72f, 0.34f, 1},
              [manager] {
                  if (ChatManager* c = manager.Get()) c->Sendmsg();
              },
              {200, 80});
    // The callback is empty because closing is bound later, by BindChatScreen or by the player's
    // own actions.
    Button* close = BigButton(d, &panel->transform(), "CloseButton", "X", {410, 280},
                              {0.86f, 0.30f, 0.28f, 1}, [] {}, {60, 60});
    panel->gameObject().SetActive(false);

    // Must equal the name under which RegisterChatContent registers the line template.
    chat.chatMessagePrefab = "ChatMessage";
    chat.chatContent = content;
    chat.chatInput = input;
    // The chat component and the returned panel point at the same marker, so a change made through
    // one shows through the other.
    chat.NotificationLogo = &marker->gameObject();

    out.chatMenu = &panel->gameObject();
    out.chatButton = &button->gameObject();
    out.notification = &marker->gameObject();
    out.closeButton = &close->gameObject();
    return out;
}

} // namespace bramble
