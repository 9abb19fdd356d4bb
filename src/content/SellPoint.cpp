/*
 * Defines the sell panel and the market stall as templates and places one stall on the island. The
 * stall's trigger volume carries a proximity script that refers to the panel by its template name,
 * so the two are registered together. The panel hands its empty texts to a popup script, and its
 * button calls that script's SellItem. Registration has to come before placement, which
 * instantiates the stall by name.
 */
#include "content/SellPoint.h"
#include "content/ContentKit.h"
#include "content/IslandScene.h"
#include "economy/SellPopupScript.h"
#include "economy/SellProximityScript.h"
#include "economy/SellScript.h"
#include "engine/core/Device.h"
#include "engine/physics/BoxCollider.h"
#include "engine/ui/Button.h"
#include "engine/ui/PanelSprite.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiBuild.h"
#include "prompts/PromptContent.h"

namespace bramble {

namespace {

constexpr Color kPanelColor{0.1f, 0.12f, 0.16f, 0.88f};
constexpr Color kButtonColor{0.35f, 0.8f, 0.35f, 1.0f};

void SellPanel(GameObject& root) {
    Device& d = root.device();
    Image* back = AddPromptPanelBack(root, {340, 200}, kPanelColor);
    auto* popup = root.AddComponent<SellPopupScript>();
    popup->Background = back;
    popup->ItemValue = UiBuild::Label(d, &root.transform(), "ItemValue", "", {0, 58}, {320, 50}, 40,
                                      Color::White(), UiFontStyle::Regular);
    popup->ItemRarity = UiBuild::Label(d, &root.transform(), "ItemRarity", "", {0, 16}, {320, 36}, 28,
                                       Color::White(), UiFontStyle::Regular);
    auto* gold = UiBuild::Rect(d, &root.transform(), "GoldenText", {0, 96}, {200, 40});
    UiBuild::Label(d, &gold->transform(), "Label", "GOLDEN", {0, 0}, {200, 40}, 28, {1.0f, 0.84f, 0.2f, 1},
                   UiFontStyle::Regular);
    // The popup gets the outer object, so switching that one object shows or hides the label
    // inside it. It starts hidden.
    gold->gameObject().SetActive(false);
    popup->goldentext = &gold->gameObject();
    auto* buttonRect = UiBuild::Rect(d, &root.transform(), "Button", {0, -64}, {300, 56});
    auto* face = buttonRect->gameObject().AddComponent<Image>();
    face->sprite = PanelSprite::Rounded();
    face->color = kButtonColor;
    auto* button = buttonRect->gameObject().AddComponent<Button>();
    UiBuild::Label(d, &buttonRect->transform(), "Label", "Sell", {0, 0}, {300, 56}, 30,
                   {0.05f, 0.15f, 0.05f, 1}, UiFontStyle::Regular);
    // The listener holds a Ref and tests it on each click, so a click after the popup is gone does
    // nothing.
    Ref<SellPopupScript> self = popup;
    button->onClick.AddListener([self] {
        if (self) self->SellItem();
    });
}

constexpr const char* kPiece = "sellPoint";

// A market stall: a counter the player stands at (and cannot walk through) under a striped roof
// on four posts, with a coin sign above its front, and a walk-in volume in front of the counter.
// The stall faces -z, towards the path from the spawn.
void SellPointStall(GameObject& root) {
    Device& d = root.device();
    root.AddComponent<SellScript>();
    auto* volume = root.AddComponent<BoxCollider>();
    // With this centre and size the volume covers y 0 to 2 and z -2 to 2 around the stall's
    // origin. A counter 0.8 deep at z 1.6 fills z 1.2 to 2.0, the back of the volume, which leaves
    // the -z side free to walk into.
    volume->SetCenter({0, 1, 0});
    volume->SetSize({4, 2, 4});
    volume->SetIsTrigger(true);
    auto* prompt = root.AddComponent<SellProximityScript>();
    prompt->uiPanelPrefab = "SellPanel";
    prompt->TextColors = {Color{0.55f, 1.0f, 0.55f, 1}, Color{1.0f, 0.84f, 0.2f, 1}};

    Transform* stall = &root.transform();
    // The positions below are worked out from the sizes these lookups return, so the parts still
    // meet when a size differs from the literal given here.
    const Vector3 counter = ContentKit::Size(d, kPiece, "counter", {2.6f, 1.0f, 0.8f});
    const Vector3 roof = ContentKit::Size(d, kPiece, "roof", {3.2f, 0.16f, 1.8f});
    const Vector3 sign = ContentKit::Size(d, kPiece, "sign", {1.8f, 0.5f, 0.08f});
    const float postHeight = ContentKit::Number(d, kPiece, "postHeight", 2.6f);
    const float post = ContentKit::Number(d, kPiece, "post", 0.16f);
    const float counterZ = 1.6f;
    auto wood = ContentKit::Paint(d, "Wood", "wood");
    auto woodDark = ContentKit::Paint(d, "Wood", "woodDark");

    GameObject* body = ContentKit::AddVisual(d, stall, "Counter", ContentKit::RoundedBox(d, counter, 0.06f),
                                             woodDark, {0, counter.y * 0.5f, counterZ});
    // The collider takes the same size as the drawn counter, so what blocks the player matches
    // what is seen.
    body->AddComponent<BoxCollider>()->SetSize(counter);
    body->SetLayer(IslandLayers::kScenery);
    // The top is a child of the counter, so its height counts from the counter's centre. For a
    // counter 1.0 high that is 0.5 + 0.05 = 0.55, which rests the 0.1 slab on the counter's upper
    // face.
    ContentKit::AddVisual(d, &body->transform(), "CounterTop",
                          ContentKit::RoundedBox(d, {counter.x + 0.12f, 0.1f, counter.z + 0.12f}, 0.03f),
                          wood, {0, counter.y * 0.5f + 0.05f, 0});

    // Posts stand on the ground at the roof's corners.
    auto postMesh = ContentKit::RoundedBox(d, {post, postHeight, post}, post * 0.2f);
    // Post centres sit one post width in from the roof's edges. A 3.2 by 1.8 roof and 0.16 posts
    // give px = 1.44 and pz = 0.74, so a post's outer face is 0.08 inside the edge.
    const float px = roof.x * 0.5f - post, pz = roof.z * 0.5f - post;
    for (float sx : {-1.0f, 1.0f})
        for (float sz : {-1.0f, 1.0f})
            ContentKit::AddVisual(d, stall, "Post", postMesh, wood,
                                  {sx * px, postHeight * 0.5f, counterZ + sz * pz});

    // Half the roof's thickness is added so that its underside meets the post tops: 2.6 + 0.08 =
    // 2.68.
    const float roofY = postHeight + roof.y * 0.5f;
    ContentKit::AddVisual(d, stall, "Roof", ContentKit::RoundedBox(d, roof, 0.04f),
                          ContentKit::Paint(d, "Default", "roof"), {0, roofY, counterZ});
    // A striped valance hangs along the front edge of the roof.
    constexpr int kStripes = 6;
    // The flaps divide the roof's width evenly. For a 3.2 roof each is about 0.533 wide, and their
    // centres run from -1.333 to 1.333, so the outer flaps end flush with the roof.
    const float stripe = roof.x / kStripes;
    auto flap = ContentKit::RoundedBox(d, {stripe, 0.3f, 0.06f}, 0.02f);
    auto red = ContentKit::Paint(d, "Default", "roof");
    auto cream = ContentKit::Paint(d, "Default", "roofStripe");
    for (int i = 0; i < kStripes; ++i)
        ContentKit::AddVisual(
            d, stall, "Valance", flap, i % 2 ? cream : red,
            {-roof.x * 0.5f + stripe * (float(i) + 0.5f), postHeight - 0.1f, counterZ - roof.z * 0.5f});

    // The sign stands on the roof's front edge: a board with a gold coin on it.
    const Vector3 signAt{0, postHeight + roof.y + sign.y * 0.5f + 0.02f, counterZ - roof.z * 0.5f + 0.2f};
    GameObject* board = ContentKit::AddVisual(d, stall, "Sign", ContentKit::RoundedBox(d, sign, 0.04f),
                                              ContentKit::Paint(d, "Default", "signBoard"), signAt);
    // The coins are children of the board and share one mesh. Their z offset puts them at the
    // board's -z face, the side the stall shows to the path.
    auto coin = ContentKit::Disc(d, sign.y * 0.36f, 0.05f, 12);
    for (float x : {-sign.x * 0.3f, 0.0f, sign.x * 0.3f})
        ContentKit::AddVisual(d, &board->transform(), "Coin", coin, ContentKit::Paint(d, "Default", "coin"),
                              {x, 0, -sign.z * 0.5f - 0.02f});
}

} // namespace

void RegisterSellPoint(Device& device) {
    device.Content().RegisterTemplate("SellPanel", SellPanel);
    device.Content().RegisterTemplate("SellPoint", SellPointStall);
}

void PlaceSellPoint(Device& device) {
    // When no object comes back from the template, there is nothing to rename and the island goes
    // without a stall.
    if (GameObject* stall = device.Instantiate("SellPoint", IslandPlaces::kSellPoint, Quaternion::Identity()))
        stall->SetName("SellPoint");
}

} // namespace bramble
