/*
 * Builds the main menu scene in code: camera, network and advertising objects, the menu canvas
 * with its pages, and the loading screen on a canvas of its own. Pages are sibling panels under
 * one canvas, and the sub-pages made here start hidden, leaving the main buttons in view. Button
 * presses go to MainMenuScript, MultiplayerManager or PlotsMenuScript through references tested at
 * the time of the press. The scripts find their pages and fields through links set near the end,
 * once the objects exist, and the loading screen is built last because it needs the menu script
 * and its canvas.
 */
#include "content/MainMenuScene.h"
#include "ads/AdLoader.h"
#include "ads/GDPR.h"
#include "content/PlotsPage.h"
#include "content/TileWorkshopContent.h"
#include "engine/animation/Animator.h"
#include "engine/core/Device.h"
#include "engine/net/NetworkManager.h"
#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/PanelSprite.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiBuild.h"
#include "engine/ui/UiTexture.h"
#include "flow/CacheHandler.h"
#include "flow/FlowData.h"
#include "flow/LoadingScreenAnimation.h"
#include "flow/LoadingScreenScript.h"
#include "flow/MainMenuScript.h"
#include "flow/PlotsMenuScript.h"
#include "flow/ServerHandler.h"
#include "multiplayer/MultiplayerManager.h"
#include "multiplayer/NearbyGamesList.h"
#include "multiplayer/NetworkManagerPersists.h"
#include "presentation/BackgroundMusic.h"
#include <algorithm>
#include <cmath>

namespace bramble {

namespace {

using namespace UiBuild;

const Color kSky{0.36f, 0.72f, 0.93f, 1};
const Color kGreen{0.30f, 0.72f, 0.34f, 1};
const Color kOrange{0.97f, 0.58f, 0.18f, 1};
const Color kBlue{0.22f, 0.47f, 0.86f, 1};
const Color kRed{0.86f, 0.30f, 0.28f, 1};
const Color kGrey{0.45f, 0.50f, 0.56f, 1};
const Color kPurple{0.46f, 0.40f, 0.86f, 1};

// A round fruit with a leaf, for the loading screen's swinging icon.
UiSprite FruitIcon(Color skin) {
    auto tex = std::make_shared<UiTexture>(64, 64);
    auto& px = tex->Pixels();
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            // Four bytes per pixel, row after row.
            size_t i = size_t(y * 64 + x) * 4;
            float fx = float(x) + 0.5f, fy = float(y) + 0.5f;
            // How far the pixel lies inside the fruit's edge, in pixels: positive inside a circle
            // of radius 26 around (32, 28), negative outside.
            float body = 26 - std::hypot(fx - 32, fy - 28);
            // The same for the leaf, with the axes stretched so that the circle of 7 becomes an
            // ellipse about 8.75 wide and 4.4 high to either side of (40, 56). Where the two
            // overlap, the fruit is drawn.
            float leaf = 7 - std::hypot((fx - 40) * 0.8f, (fy - 56) * 1.6f);
            Color c{0, 0, 0, 0};
            if (body > 0) {
                // Brightest at (24, 36) and darker with distance, down to 0.55 from 18 pixels
                // away.
                float shade = std::clamp(1.0f - (std::hypot(fx - 24, fy - 36) / 40.0f), 0.55f, 1.0f);
                // Shaded parts get back a little red, so they look warm and not grey. The alpha
                // follows the distance to the edge: 0.4 pixels inside gives 0.4, which smooths the
                // outline.
                c = Color{skin.r * shade + 0.15f * (1 - shade), skin.g * shade, skin.b * shade,
                          std::min(1.0f, body)};
            } else if (leaf > 0) {
                c = Color{0.25f, 0.65f, 0.2f, std::min(1.0f, leaf)};
            }
            px[i] = uint8_t(std::clamp(c.r, 0.0f, 1.0f) * 255);
            px[i + 1] = uint8_t(std::clamp(c.g, 0.0f, 1.0f) * 255);
            px[i + 2] = uint8_t(std::clamp(c.b, 0.0f, 1.0f) * 255);
            px[i + 3] = uint8_t(std::clamp(c.a, 0.0f, 1.0f) * 255);
        }
    // Comes after the loop, as the pixels were written straight into the texture's buffer.
    tex->MarkChanged();
    UiSprite s;
    s.texture = tex;
    return s;
}

// Beside the code field: the games heard on the local network; pressing one types its code.
void BuildNearbyGames(Device& d, GameObject* join, InputField* code) {
    auto* list = join->AddComponent<NearbyGamesList>();
    Ref<NearbyGamesList> l(list);
    // The same field that the JOIN button's code is read from, so a chosen game and a typed code
    // take the same way in.
    list->CodeInput = code;
    Label(d, &join->transform(), "NearbyTitle", "GAMES NEARBY", {620, 190}, {520, 60}, 36, Color::White());
    for (int i = 0; i < 4; ++i) {
        // Rows step down by 70 and are 60 high, which leaves a gap of 10: their centres are at
        // 120, 50, -20 and -90.
        Image* face = Box(d, &join->transform(), "NearbyGame" + std::to_string(i), {620, 120 - 70.0f * i},
                          {520, 60}, {1, 1, 1, 0.25f});
        Text* row = Label(d, &face->transform(), "Text", "", {0, 0}, {500, 60}, 30, Color::White());
        row->fontStyle = UiFontStyle::Regular;
        // The handler passes the row's number, so Rows must be filled in the same order as the
        // buttons, as it is at the end of this loop.
        face->gameObject().AddComponent<Button>()->onClick.AddListener([l, i] {
            if (NearbyGamesList* s = l.Get()) s->ClickRow(size_t(i));
        });
        list->Rows.emplace_back(row);
    }
}

// Builds the loading screen on its own canvas and stores its panel in the menu script. The fruit
// icon, the tips and the background are created first and handed to the two scripts that run them.
void BuildLoadingScreen(Device& d, MainMenuScript& menu, GameObject* menuCanvas) {
    GameObject* canvasObject = d.CreateObject("LoadingScreenCanvas");
    // Puts this canvas above those with a lower order, so the loading screen covers the menu,
    // which keeps the default.
    canvasObject->AddComponent<Canvas>()->sortOrder = 10;

    GameObject* screen = &Panel(d, &canvasObject->transform(), "LoadingScreen")->gameObject();
    // The zero size is only a placeholder; Stretch below makes the background fill the screen.
    Image* background =
        Box(d, &screen->transform(), "Background", {0, 0}, {0, 0}, {0.24f, 0.62f, 0.36f, 1}, false);
    background->gameObject().GetComponent<RectTransform>()->Stretch();

    Text* loading =
        Label(d, &screen->transform(), "LoadingText", "LOADING", {0, 120}, {900, 140}, 96, Color::White());

    // The tip display is shown at a fixed, squashed scale; its holder scales it back to size.
    GameObject* tipHolder = &Rect(d, &screen->transform(), "TipHolder", {0, -260}, {1400, 120})->gameObject();
    // The inverse of the scale the tip is shown at: 1 / 0.06529779 is about 15.3, and 15.3 times
    // 0.06529779 is 1 again. If that scale changes, these three numbers must change with it.
    tipHolder->transform().SetLocalScale({1.0f / 0.06529779f, 1.0f / 0.15665172f, 1.0f / 0.48728475f});
    Text* tip =
        Label(d, &tipHolder->transform(), "PlayerTipDisplay", "", {0, 0}, {1400, 120}, 40, Color::White());
    tip->fontStyle = UiFontStyle::Regular;

    // An object without an image at the icon's starting position, given to the animation as its
    // centre. If the icon is moved, this must move with it.
    GameObject* centre = &Rect(d, &screen->transform(), "IconCentre", {0, -60}, {10, 10})->gameObject();
    Image* icon =
        Rect(d, &screen->transform(), "FruitIcon", {0, -60}, {150, 150})->gameObject().AddComponent<Image>();
    icon->raycastTarget = false;
    auto* swing = icon->gameObject().AddComponent<LoadingScreenAnimation>();
    for (Color c : {Color{0.9f, 0.2f, 0.2f, 1}, Color{1.0f, 0.6f, 0.1f, 1}, Color{0.95f, 0.85f, 0.2f, 1},
                    Color{0.55f, 0.3f, 0.75f, 1}, Color{0.5f, 0.85f, 0.3f, 1}})
        swing->PotentialIcons.push_back(FruitIcon(c));
    // Gives the icon a picture from the start, before the animation has chosen one.
    icon->sprite = swing->PotentialIcons.front();
    swing->AnimatedIcon = icon;
    swing->centerObject = centre;

    auto* script = screen->AddComponent<LoadingScreenScript>();
    script->LoadingScreenCanvas = canvasObject;
    script->MainMenuCanvas = menuCanvas;
    script->LoadingText = loading;
    script->PlayerTips = FlowData::LoadTips(d.GetLog());
    script->PlayerTipDisplay = tip;
    script->AllObjects = {&loading->gameObject(), &tip->gameObject(), &icon->gameObject()};
    script->Background = background;
    // BuildMainMenu reads this back to give MultiplayerManager the same screen.
    menu.loadingScreen = screen;
}

} // namespace

// Builds the whole scene from nothing on the given device. Creation order matters in several
// places: later siblings on the canvas are drawn over earlier ones, and the helper builders are
// handed objects made before them.
void BuildMainMenu(Device& d) {
    GameObject* cam = d.CreateObject("Main Camera");
    cam->SetTag("MainCamera");
    cam->AddComponent<Camera>();

    GameObject* netObject = d.CreateObject("NetworkManager");
    netObject->AddComponent<NetworkManagerPersists>();
    netObject->AddComponent<NetworkManager>();
    d.CreateObject("ServerHandler")->AddComponent<ServerHandler>();

    // The banner and the consent flow start with the menu and stay for the whole run; a later
    // visit to the menu builds another, which gives way to the first.
    GameObject* ads = d.CreateObject("AdLoader");
    d.DontDestroyOnLoad(ads);
    auto* gdpr = ads->AddComponent<GDPR>();
    ads->AddComponent<AdLoader>()->gdprscript = gdpr;
    d.CreateObject("Music")->AddComponent<BackgroundMusic>();

    GameObject* canvasObject = d.CreateObject("Canvas");
    canvasObject->AddComponent<Canvas>();
    Transform* root = &canvasObject->transform();
    // Created first on the canvas, so that everything else is drawn in front of it.
    Image* sky = Box(d, root, "Background", {0, 0}, {0, 0}, kSky, false);
    sky->gameObject().GetComponent<RectTransform>()->Stretch();
    Box(d, root, "Sea", {0, -470}, {1920, 140}, {0.16f, 0.5f, 0.78f, 1}, false);
    Box(d, root, "Island", {0, -400}, {1300, 90}, {0.93f, 0.84f, 0.56f, 1});
    // Fits the width: on an upright phone the canvas is narrower than the title's box.
    Text* title = Label(d, root, "Title", "BRAMBLECREST", {0, 380}, {1600, 180}, 128, Color::White());
    RectTransform* titleRect = title->rectTransform();
    // The anchors span 4 to 96 percent of the canvas, and a size difference of 0 makes the box
    // exactly that wide: about 1766 on a canvas 1920 wide. The 1600 given above no longer counts.
    titleRect->anchorMin.x = 0.04f;
    titleRect->anchorMax.x = 0.96f;
    titleRect->sizeDelta.x = 0;
    // Lets the text get smaller when the narrower box cannot hold it at size 128.
    title->shrinkToFit = true;
    Label(d, root, "Subtitle", "grow, build and sail with friends", {0, 275}, {1200, 60}, 40, {1, 1, 1, 0.9f})
        ->fontStyle = UiFontStyle::Regular;

    GameObject* managerObject = d.CreateObject("MenuManager");
    auto* menu = managerObject->AddComponent<MainMenuScript>();
    auto* multiplayer = managerObject->AddComponent<MultiplayerManager>();
    managerObject->AddComponent<CacheHandler>();
    // The menu holds the object that carries the network components, not the manager component
    // itself.
    menu->MainMenuNetworkManager = netObject;
    menu->inviteLink = FlowData::LoadInviteLink(d.GetLog());
    Ref<MainMenuScript> m(menu);
    Ref<MultiplayerManager> mp(multiplayer);
    // Turns a MainMenuScript method into a click handler. The handler keeps a reference and not a
    // raw pointer, so a press after the script is gone does nothing.
    auto call = [m](void (MainMenuScript::*fn)()) {
        return [m, fn] {
            if (MainMenuScript* s = m.Get()) (s->*fn)();
        };
    };

    GameObject* mainButtons = &Panel(d, root, "MainButtons")->gameObject();
    BigButton(d, &mainButtons->transform(), "PlayButton", "PLAY", {0, 110}, kGreen,
              call(&MainMenuScript::ClickPlay));
    // Needs the main buttons' panel, so it comes after that; the PLOTS button in turn needs the
    // script returned here.
    PlotsMenuScript* plots = BuildPlotsPage(d, root, managerObject, mainButtons);
    Ref<PlotsMenuScript> plotsRef(plots);
    // PLOTS and CREDITS share a row: 250 wide and centred at -135 and 135, they leave a gap of 20
    // in the middle.
    BigButton(d, &mainButtons->transform(), "PlotsButton", "PLOTS", {-135, -20}, kOrange,
              [plotsRef] {
                  if (PlotsMenuScript* p = plotsRef.Get()) p->ClickPlots();
              },
              {250, 110});
    BigButton(d, &mainButtons->transform(), "CreditsButton", "CREDITS", {135, -20}, kBlue,
              call(&MainMenuScript::ClickCredits), {250, 110});
    BigButton(d, &mainButtons->transform(), "InviteButton", "JOIN OUR CHAT", {0, -150}, kPurple,
              call(&MainMenuScript::ClickDiscord));
    BigButton(d, &mainButtons->transform(), "QuitButton", "QUIT", {0, -280}, kRed,
              call(&MainMenuScript::ClickQuit));

    GameObject* modes = &Panel(d, root, "GamemodesUI")->gameObject();
    BigButton(d, &modes->transform(), "SinglePlayerButton", "SINGLE PLAYER", {0, 110}, kGreen,
              call(&MainMenuScript::LoadSinglePlayer));
    BigButton(d, &modes->transform(), "MultiplayerButton", "MULTIPLAYER", {0, -20}, kOrange,
              call(&MainMenuScript::ClickMultiplayer));
    AddTileWorkshopButton(d, *modes, *managerObject);
    BigButton(d, &modes->transform(), "ReturnButton", "BACK", {0, -280}, kGrey,
              call(&MainMenuScript::ClickReturn1));
    // Hidden only after its buttons are in place; the pages below do the same. The menu script is
    // given the panels and so can switch them.
    modes->SetActive(false);

    GameObject* options = &Panel(d, root, "MultiplayerOptionsUI")->gameObject();
    // HOST GAME goes straight to MultiplayerManager, while JOIN GAME goes to the menu script,
    // because a code has to be entered first.
    BigButton(d, &options->transform(), "HostButton", "HOST GAME", {0, 110}, kGreen, [mp] {
        if (MultiplayerManager* s = mp.Get()) s->HostGame();
    });
    BigButton(d, &options->transform(), "JoinButton", "JOIN GAME", {0, -20}, kOrange,
              call(&MainMenuScript::ClickJoinButton));
    BigButton(d, &options->transform(), "ReturnButton", "BACK", {0, -150}, kGrey,
              call(&MainMenuScript::ClickReturn2));
    options->SetActive(false);

    GameObject* join = &Panel(d, root, "JoinMultiplayerOptions")->gameObject();
    Label(d, &join->transform(), "Prompt", "ENTER THE 6-LETTER CODE", {0, 190}, {1000, 70}, 44,
          Color::White());
    InputField* code = Field(d, &join->transform(), "CodeInput", "CODE", {0, 90}, {520, 110}, 0);
    BigButton(d, &join->transform(), "JoinServerButton", "JOIN", {0, -40}, kGreen, [mp] {
        if (MultiplayerManager* s = mp.Get()) s->JoinGame();
    });
    // The cover lies over the join button and swallows presses until the code is complete.
    Image* cover =
        Box(d, &join->transform(), "JoinServerOverlay", {0, -40}, {520, 110}, {0.3f, 0.33f, 0.38f, 0.92f});
    // The cover is created after the join button and so lies on top. It hides that button's text,
    // which is why it carries a JOIN label of its own, in grey.
    Label(d, &cover->transform(), "Text", "JOIN", {0, 0}, {520, 110}, 44, {0.8f, 0.8f, 0.8f, 1});
    BigButton(d, &join->transform(), "ReturnButton", "BACK", {0, -170}, kGrey,
              call(&MainMenuScript::ClickReturn3));
    // Comes after the code field, which the list of nearby games is handed.
    BuildNearbyGames(d, join, code);
    join->SetActive(false);

    GameObject* credits = &Panel(d, root, "CreditsMenu")->gameObject();
    Box(d, &credits->transform(), "Card", {0, 20}, {1100, 420}, {1, 1, 1, 0.92f});
    Label(d, &credits->transform(), "CreditsText",
          "BRAMBLECREST\n\nDesign, code and art\nby the Bramblecrest team\n\nThanks for playing!", {0, 40},
          {1000, 380}, 40);
    BigButton(d, &credits->transform(), "ReturnButton", "BACK", {0, -280}, kGrey,
              call(&MainMenuScript::LeaveCredits));
    credits->SetActive(false);

    // Placed on the canvas itself and not inside a page, so a message stays visible when the pages
    // change. Created after them, it is also drawn over them.
    Text* error = Label(d, root, "MultiplayerErrorText", "", {0, -380}, {1400, 80}, 48, {1, 0.95f, 0.3f, 1});
    // On the same object as the text, so the animation moves or fades the message itself.
    auto* errorAnimator = error->gameObject().AddComponent<Animator>();

    // The links are set by hand here, so a new page or field has to be added to this list before
    // the menu script can reach it.
    menu->CreditsMenu = credits;
    menu->MainButtons = mainButtons;
    menu->GamemodesUI = modes;
    menu->MultiplayerOptionsUI = options;
    menu->JoinMultiplayerOptions = join;
    menu->JoinServerOverlay = &cover->gameObject();
    menu->CodeInput = code;
    // The same field the menu script holds: both work on one text.
    multiplayer->joinCodeInput = code;
    multiplayer->MultiplayerErrorText = error;
    multiplayer->MultiplayerError = errorAnimator;

    // Takes the menu canvas so that the loading screen's script can reach it.
    BuildLoadingScreen(d, *menu, canvasObject);
    // Must follow BuildLoadingScreen, which is what sets menu->loadingScreen.
    multiplayer->LoadingScreen = menu->loadingScreen;
    // The menu script gets a list of its own; the loading screen's script loaded the same tips
    // separately.
    menu->PlayerTips = FlowData::LoadTips(d.GetLog());
}

} // namespace bramble
