/*
 * Turns lists of boxes into buildable structure templates and sets up the scene's building system.
 * A shape function returns a StructureShape, and BuildStructure makes from it a pad, a model with
 * merged meshes, colliders and an anchor for the panel. BuildingContentData keeps meshes and
 * materials per device, so copies of a structure share them. RegisterBuildingContent has to run
 * before AddBuildingSystem, because it registers the templates and loads the catalogue that the
 * latter checks and copies into StructureHandler. AddBuildingSystem also lays out the build grid,
 * connects BuildingHandler to its helpers and makes the toolbar.
 */
#include "content/BuildingContent.h"
#include "building/BuildLayers.h"
#include "building/BuildingHandler.h"
#include "building/CheckPlacement.h"
#include "building/SelectManager.h"
#include "building/StructureCatalogue.h"
#include "building/StructureHandler.h"
#include "building/StructureMoveScript.h"
#include "building/StructureProximityDetector.h"
#include "building/StructureSelectionScreen.h"
#include "content/ContentKit.h"
#include "content/FarmStructures.h"
#include "content/IslandScene.h"
#include "content/PlayerTemplates.h"
#include "engine/core/Device.h"
#include "engine/math/Matrix4x4.h"
#include "engine/net/NetworkObject.h"
#include "engine/net/NetworkTransform.h"
#include "engine/physics/BoxCollider.h"
#include "engine/platform/ContentFolder.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderModule.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UiBuild.h"
#include "engine/ui/UiTexture.h"
#include "farming/PaintableSurface.h"
#include "persistence/PlotSaveSystem.h"
#include "player/PlayerHandler.h"
#include "presentation/TopRowLayout.h"
#include "prompts/KeyHints.h"
#include "prompts/PromptContent.h"
#include <map>
#include <optional>

namespace bramble {

namespace {

using namespace BuildSizes;
constexpr float kFloorHeight = 2 * kFloorDifference;
// The plot's soil top, where the ground floor's grid lies.
constexpr Vector3 kPlotCenter{18, 0.2f, 0};
constexpr float kPlotSize = 24.0f;

// What the structure templates of one device share: the catalogue and one mesh per part list.
class BuildingContentData : public DeviceModule {
public:
    // Empty until RegisterBuildingContent has loaded it, and still empty if the load gives
    // nothing; AddBuildingSystem then logs an error and StructureHandler's lists stay empty.
    std::optional<StructureCatalogue> catalogue;
    // Holds two sorts of mesh: merged parts under a structure's name, a slash and the look's
    // number, such as "Table/1", and pads under "pad" followed by their size. Pad keys have no
    // slash, so the two sorts can't collide.
    std::map<std::string, std::shared_ptr<Mesh>> meshes;
    std::map<std::string, std::shared_ptr<bramble::Material>> materials;

    static BuildingContentData& Of(Device& d) {
        if (auto* c = d.GetModule<BuildingContentData>()) return *c;
        return d.AddModule<BuildingContentData>();
    }
    std::shared_ptr<bramble::Material> Look(Device& d, const std::string& key, std::string_view base, Color c,
                                       bool transparent = false) {
        // The key alone decides which material comes back. The first call for a key creates it,
        // and later calls get the same object whatever base, colour or transparency they pass, so
        // a different look needs a different key. The reference into the map stays valid while
        // other entries are added.
        auto& m = materials[key];
        if (!m) {
            m = ContentKit::Tint(d, base, c);
            if (!m) m = std::make_shared<bramble::Material>();
            m->color = c;
            m->name = key;
            if (transparent) m->SetTransparent(true);
        }
        return m;
    }
};

// One box of a structure's model. Parts of one look are merged into one mesh per template.
enum class Look { Wood, Paint, Glass, Dark, Leaf, Soil, Light, Metal };
struct Part {
    // Measured from the model's origin, with the ground at y 0. The size is the full extent, so a
    // box resting on the ground has its centre at half its height.
    Vector3 center;
    Vector3 size;
    Look look = Look::Paint;
    // A solid part gets a collider of its own in BuildStructure; the others are only drawn. Small
    // trim is left non-solid so that walkers don't catch on it.
    bool solid = true;
    Quaternion turn = Quaternion::Identity();
};

struct StructureShape {
    std::vector<Part> parts;
    Vector3 overlapCenter, overlapSize; // the "Building" trigger on the model
    std::optional<std::pair<Vector3, Vector3>> glass; // a "GlassBuilding" trigger (center, size)
    Vector2 footprint{1.9f, 1.9f};
    // The height of the structure, from which BuildStructure hangs the panel anchor 0.3 higher.
    float top = 2.0f;
    // The working parts a machine adds after the structure's own children (slots, a pot).
    void (*fit)(GameObject& root) = nullptr;
};

Color LookColor(Look l) {
    switch (l) {
    case Look::Wood: return {0.62f, 0.45f, 0.3f, 1};
    case Look::Paint: return {0.93f, 0.89f, 0.8f, 1};
    // The alpha of 0.4 goes with BuildStructure asking for a transparent material when the look is
    // Glass.
    case Look::Glass: return {0.75f, 0.9f, 1.0f, 0.4f};
    case Look::Dark: return {0.3f, 0.24f, 0.2f, 1};
    case Look::Leaf: return {0.33f, 0.64f, 0.27f, 1};
    case Look::Soil: return {0.36f, 0.25f, 0.17f, 1};
    case Look::Light: return {1.0f, 0.93f, 0.62f, 1};
    case Look::Metal: return {0.95f, 0.55f, 0.2f, 1};
    }
    return Color::White();
}

const char* LookBase(Look l) {
    return l == Look::Wood || l == Look::Dark ? "Wood" : l == Look::Leaf ? "Leaf" : "Default";
}

// Slab, wall band and furniture volumes keep apart: a wall stands on a tile and a table beside
// the wall, while two of a kind in one place overlap.
constexpr float kBand = -0.9f; // the wall line, just inside the cell's south edge
// The centre is the midpoint between 0.3 and the top, and the height is 0.1 less than that span,
// leaving 0.05 free at both ends. For a top of 1.0 the centre is 0.65 and the height 0.6, so the
// volume reaches from 0.35 to 0.95.
Vector3 WallOverlapCenter(float top) { return {0, 0.3f + (top - 0.3f) * 0.5f, kBand}; }
// The length is 1.6 and not the wall's full 2, so walls on two adjoining edges of a cell keep
// apart at the corner: one ends at 0.8 along the edge, while the other begins at 0.82.
Vector3 WallOverlapSize(float top) { return {1.6f, top - 0.4f, 0.16f}; }

// The kinds are 0 plain, 1 window, 2 door and anything else the half wall. All stand on the same
// line with the same sort of volume, so two walls on one edge overlap whichever kinds they are.
StructureShape WallShape(int kind) {
    StructureShape s;
    const float t = 0.2f, h = kFloorHeight;
    if (kind == 0) {
        s.parts.push_back({{0, h / 2, kBand}, {2, h, t}});
    } else if (kind == 1) { // window
        s.parts.push_back({{0, 0.45f, kBand}, {2, 0.9f, t}});
        s.parts.push_back({{0, h - 0.3f, kBand}, {2, 0.6f, t}});
        s.parts.push_back({{-0.8f, h / 2, kBand}, {0.4f, h, t}});
        s.parts.push_back({{0.8f, h / 2, kBand}, {0.4f, h, t}});
        s.parts.push_back({{0, 0.92f, kBand - 0.05f}, {1.3f, 0.06f, 0.3f}, Look::Wood, false});
        // The pane fills the gap of 1.2 between the side pieces, whose inner faces are at -0.6 and
        // 0.6. It is solid, so a walker can't step through the window.
        s.parts.push_back({{0, 1.4f, kBand}, {1.2f, 1.0f, 0.04f}, Look::Glass, true});
        // This trigger is a little smaller than the pane across and up, but thicker, 0.1 against
        // 0.04.
        s.glass = std::pair{Vector3{0, 1.4f, kBand}, Vector3{1.1f, 0.9f, 0.1f}};
    } else if (kind == 2) { // door
        s.parts.push_back({{0, h - 0.35f, kBand}, {2, 0.7f, t}});
        s.parts.push_back({{-0.75f, h / 2, kBand}, {0.5f, h, t}});
        s.parts.push_back({{0.75f, h / 2, kBand}, {0.5f, h, t}});
        // The door leaf and its handle are not solid. The posts leave a gap from -0.5 to 0.5, and
        // a walker passes through the leaf there; making it solid would close the doorway.
        s.parts.push_back({{0.1f, 1.0f, kBand - 0.02f}, {0.92f, 2.0f, 0.08f}, Look::Wood, false});
        s.parts.push_back({{0.42f, 1.0f, kBand - 0.1f}, {0.08f, 0.08f, 0.08f}, Look::Dark, false});
    } else { // half wall
        s.parts.push_back({{0, 0.55f, kBand}, {2, 1.1f, t}});
        s.parts.push_back({{0, 1.13f, kBand}, {2.1f, 0.06f, 0.32f}, Look::Wood, false});
    }
    // The half wall's cap ends at 1.16, so 1.2 clears it. The overlap volume then spans 0.35 to
    // 1.15 by the formulas above.
    s.top = kind == 3 ? 1.2f : h;
    s.overlapCenter = WallOverlapCenter(s.top);
    s.overlapSize = WallOverlapSize(s.top);
    s.footprint = {2.0f, 0.3f};
    return s;
}

StructureShape FloorShape() {
    StructureShape s;
    s.parts.push_back({{0, kSlab / 2, 0}, {2, kSlab, 2}, Look::Paint});
    for (int i = 0; i < 4; ++i) // plank seams
        s.parts.push_back({{-0.75f + 0.5f * float(i), kSlab + 0.003f, 0}, {0.03f, 0.006f, 1.96f}, Look::Dark, false});
    s.overlapCenter = {0, kSlab / 2, 0};
    // Smaller than the 2 by 2 slab on each side, so tiles laid edge to edge don't overlap, while
    // two in the same cell do.
    s.overlapSize = {1.6f, kSlab * 0.6f, 1.6f};
    s.footprint = {2, 2};
    s.top = kSlab;
    return s;
}

// Furniture volumes sit above the slab and inside the wall band.
void Furniture(StructureShape& s, Vector3 size, Vector3 center = {}) {
    // The volume starts above the slab, using the same height rule as the walls. A table 0.82 high
    // gets centre 0.56 and height 0.42, so it spans 0.35 to 0.77. The y of the given centre is not
    // used; x and z shift the volume for long pieces such as the bed.
    s.overlapCenter = {center.x, 0.3f + (size.y - 0.3f) * 0.5f, center.z};
    // The width is held to 1.5 so that wide pieces can stand side by side and keep off walls at
    // their sides; a shelf 1.9 wide is drawn in full but tested as 1.5. The height never drops
    // below 0.2, which matters for pieces lower than 0.6. The depth is taken as given.
    s.overlapSize = {std::min(size.x, 1.5f), std::max(0.2f, size.y - 0.4f), size.z};
    s.footprint = {size.x, size.z};
    s.top = size.y;
}

StructureShape StairsShape() {
    StructureShape s;
    const int steps = 9;
    // Nine steps share the climb to the top of the next floor's slab, so the last step is level
    // with the floor above. The run of 4 units goes from z -1 to 3, about 0.44 for each step.
    const float rise = (kFloorHeight + kSlab) / steps, run = 4.0f / steps;
    for (int i = 0; i < steps; ++i) {
        float z = -1.0f + run * (float(i) + 0.5f);
        float y = rise * float(i + 1);
        // Each step is a full block from the ground up to its tread, which leaves no gaps beneath.
        // None is solid, since the ramp carries the walker.
        s.parts.push_back({{0, y / 2, z}, {1.8f, y, run}, i % 2 ? Look::Paint : Look::Wood, false});
    }
    // One ramp underfoot so a walker climbs without catching on the steps.
    float len = std::sqrt(16.0f + (kFloorHeight + kSlab) * (kFloorHeight + kSlab));
    // The ramp is the hypotenuse of a 4 unit run and the full climb, and the factor turns radians
    // into the degrees Euler takes. Centred at half the height and z 1, it goes from the ground at
    // z -1 to the top at z 3, meeting each tread at its back edge. The negative angle lifts the +z
    // end.
    float angle = std::atan2(kFloorHeight + kSlab, 4.0f) * 57.29578f;
    s.parts.push_back({{0, (kFloorHeight + kSlab) / 2, 1.0f}, {1.8f, 0.05f, len}, Look::Wood, true,
                       Quaternion::Euler(-angle, 0, 0)});
    s.parts.back().look = Look::Dark;
    // These numbers are fixed and don't follow kFloorHeight or kSlab: the volume spans y 0.35 to
    // 2.55 and z -0.8 to 2.8. Check them when the floor height changes.
    s.overlapCenter = {0, 1.45f, 1.0f};
    s.overlapSize = {1.5f, 2.2f, 3.6f};
    s.footprint = {1.9f, 4.0f};
    s.top = kFloorHeight + kSlab;
    return s;
}

StructureShape RoofShape() {
    StructureShape s;
    float angle = 30.0f, half = 1.16f;
    // Tilted by 30 degrees, a slope of about 1.18 covers about 1.02 units across. Centred at z
    // -0.5 and 0.5, the two slopes therefore meet over the middle and reach the cell's edges.
    s.parts.push_back({{0, 0.55f, -0.5f}, {2.2f, 0.12f, half * 1.02f}, Look::Paint, true, Quaternion::Euler(-angle, 0, 0)});
    s.parts.push_back({{0, 0.55f, 0.5f}, {2.2f, 0.12f, half * 1.02f}, Look::Paint, true, Quaternion::Euler(angle, 0, 0)});
    s.parts.push_back({{0, 1.1f, 0}, {2.25f, 0.1f, 0.14f}, Look::Dark, false});
    s.parts.push_back({{0, 0.1f, 0}, {2.0f, 0.2f, 2.0f}, Look::Wood, true});
    Furniture(s, {1.9f, 1.2f, 1.5f});
    return s;
}

StructureShape FenceShape() {
    StructureShape s;
    for (float x : {-0.9f, 0.0f, 0.9f})
        s.parts.push_back({{x, 0.5f, kBand}, {0.14f, 1.0f, 0.14f}, Look::Paint});
    s.parts.push_back({{0, 0.75f, kBand}, {2.0f, 0.1f, 0.06f}, Look::Paint});
    s.parts.push_back({{0, 0.4f, kBand}, {2.0f, 0.1f, 0.06f}, Look::Paint});
    // A fence uses the wall band's volume, so it overlaps a wall on the same edge just as a second
    // fence would.
    s.overlapCenter = WallOverlapCenter(1.0f);
    s.overlapSize = WallOverlapSize(1.0f);
    s.footprint = {2.0f, 0.3f};
    s.top = 1.0f;
    return s;
}

StructureShape TableShape() {
    StructureShape s;
    s.parts.push_back({{0, 0.78f, 0}, {1.3f, 0.08f, 0.8f}, Look::Paint});
    for (float x : {-0.55f, 0.55f})
        for (float z : {-0.32f, 0.32f}) s.parts.push_back({{x, 0.38f, z}, {0.08f, 0.76f, 0.08f}, Look::Wood});
    Furniture(s, {1.3f, 0.82f, 0.8f});
    return s;
}

StructureShape ChairShape() {
    StructureShape s;
    s.parts.push_back({{0, 0.45f, 0}, {0.5f, 0.06f, 0.5f}, Look::Paint});
    s.parts.push_back({{0, 0.75f, 0.22f}, {0.5f, 0.55f, 0.06f}, Look::Paint});
    for (float x : {-0.2f, 0.2f})
        for (float z : {-0.2f, 0.2f}) s.parts.push_back({{x, 0.22f, z}, {0.05f, 0.44f, 0.05f}, Look::Wood});
    Furniture(s, {0.5f, 1.02f, 0.5f});
    return s;
}

StructureShape BedShape() {
    StructureShape s;
    s.parts.push_back({{0, 0.25f, 1.0f}, {1.4f, 0.3f, 3.4f}, Look::Wood});
    s.parts.push_back({{0, 0.48f, 1.1f}, {1.3f, 0.18f, 3.1f}, Look::Light, false});
    // The blanket's look is replaced after the push, so it lands in the Paint mesh and takes the
    // player's colour. back() means the part added last, so this line has to stay right after its
    // push.
    s.parts.back().look = Look::Paint;
    s.parts.push_back({{0, 0.62f, -0.4f}, {0.9f, 0.14f, 0.4f}, Look::Light, false});
    s.parts.push_back({{0, 0.65f, -0.68f}, {1.4f, 0.9f, 0.1f}, Look::Wood});
    // The bed reaches beyond its own cell. Shifting the volume by 1 in z makes it span -0.7 to
    // 2.7, which covers the cell behind as well.
    Furniture(s, {1.4f, 0.7f, 3.4f}, {0, 0, 1.0f});
    return s;
}

StructureShape LampShape() {
    StructureShape s;
    s.parts.push_back({{0, 0.04f, 0}, {0.4f, 0.08f, 0.4f}, Look::Dark});
    s.parts.push_back({{0, 0.8f, 0}, {0.07f, 1.5f, 0.07f}, Look::Dark});
    s.parts.push_back({{0, 1.6f, 0}, {0.45f, 0.35f, 0.45f}, Look::Light, false});
    // The shade is moved to the Paint look like the bed's blanket, so painting a lamp colours its
    // shade along with nothing else; stand and foot are Dark.
    s.parts.back().look = Look::Paint;
    s.parts.push_back({{0, 1.55f, 0}, {0.2f, 0.2f, 0.2f}, Look::Light, false});
    Furniture(s, {0.45f, 1.8f, 0.45f});
    return s;
}

StructureShape PlanterShape(bool round) {
    StructureShape s;
    if (round) {
        s.parts.push_back({{0, 0.25f, 0}, {0.6f, 0.5f, 0.6f}, Look::Paint});
        s.parts.push_back({{0, 0.5f, 0}, {0.5f, 0.04f, 0.5f}, Look::Soil, false});
        s.parts.push_back({{0, 0.8f, 0}, {0.5f, 0.5f, 0.5f}, Look::Leaf, false, Quaternion::Euler(0, 45, 0)});
        Furniture(s, {0.6f, 1.05f, 0.6f});
    } else {
        s.parts.push_back({{0, 0.25f, 0}, {1.6f, 0.5f, 0.7f}, Look::Paint});
        s.parts.push_back({{0, 0.5f, 0}, {1.5f, 0.04f, 0.6f}, Look::Soil, false});
        for (float x : {-0.5f, 0.0f, 0.5f})
            s.parts.push_back({{x, 0.72f, 0}, {0.38f, 0.4f, 0.38f}, Look::Leaf, false, Quaternion::Euler(0, 30 * x, 0)});
        Furniture(s, {1.5f, 0.95f, 0.7f});
    }
    return s;
}

StructureShape BookshelfShape() {
    StructureShape s;
    s.parts.push_back({{-0.58f, 0.9f, 0}, {0.06f, 1.8f, 0.4f}, Look::Paint});
    s.parts.push_back({{0.58f, 0.9f, 0}, {0.06f, 1.8f, 0.4f}, Look::Paint});
    s.parts.push_back({{0, 0.9f, 0.18f}, {1.2f, 1.8f, 0.04f}, Look::Paint});
    for (int i = 0; i < 4; ++i) {
        // Boards lie at 0.05, 0.62, 1.19 and 1.76. The top board carries no books, hence the check
        // for i below 3. Odd books are 0.03 shorter and take the other colour.
        s.parts.push_back({{0, 0.05f + 0.57f * float(i), 0}, {1.1f, 0.05f, 0.38f}, Look::Wood});
        if (i < 3)
            for (int b = 0; b < 5; ++b)
                s.parts.push_back({{-0.4f + 0.2f * float(b), 0.25f + 0.57f * float(i), -0.02f},
                                   {0.12f, 0.34f - 0.03f * float(b % 2), 0.28f},
                                   b % 2 ? Look::Metal : Look::Leaf, false});
    }
    Furniture(s, {1.2f, 1.8f, 0.4f});
    return s;
}

StructureShape TruckShape() {
    StructureShape s;
    s.parts.push_back({{0, 0.75f, 1.4f}, {1.7f, 1.2f, 2.6f}, Look::Paint});              // cargo box
    s.parts.push_back({{0, 0.6f, -0.5f}, {1.7f, 0.9f, 1.1f}, Look::Metal});              // cab
    s.parts.push_back({{0, 1.2f, -0.35f}, {1.5f, 0.45f, 0.8f}, Look::Metal});
    s.parts.push_back({{0, 1.22f, -0.76f}, {1.3f, 0.36f, 0.04f}, Look::Glass, false});   // windscreen
    for (float z : {-0.5f, 2.0f})
        for (float x : {-0.85f, 0.85f})
            s.parts.push_back({{x, 0.3f, z}, {0.2f, 0.6f, 0.6f}, Look::Dark, false});
    // The truck faces -z and its body is longer than a cell, so the volume is shifted by 0.8 and
    // spans z -1.0 to 2.6.
    Furniture(s, {1.7f, 1.5f, 3.6f}, {0, 0, 0.8f});
    return s;
}

// A raised bed with one large pot: what the store's crop plot box holds.
StructureShape CropPlotShape() {
    StructureShape s;
    // Each pass adds one board along z and one along x, making four in all. The boards along x are
    // 1.54 long, which just fits between the inner faces of the others at -0.77 and 0.77.
    for (float side : {-0.85f, 0.85f}) {
        s.parts.push_back({{side, 0.15f, 0}, {0.16f, 0.3f, 1.86f}, Look::Wood});
        s.parts.push_back({{0, 0.15f, side}, {1.54f, 0.3f, 0.16f}, Look::Wood});
    }
    s.parts.push_back({{0, 0.12f, 0}, {1.54f, 0.2f, 1.54f}, Look::Soil, false});
    Furniture(s, {1.7f, 1.0f, 1.7f});
    // The fit field is a plain function pointer, so these lambdas can't capture anything; what
    // they need has to come from the root.
    s.fit = [](GameObject& root) {
        GameObject* bed = root.device().CreateObject("Bed", &root.transform());
        bed->transform().SetLocalPosition({0, 0.2f, 0});
        AddPlantPot(*bed, {0.5f, 4, 2, 4});
    };
    return s;
}

// A tank on legs with a hopper on top; a fruit dropped in comes out of the spout as paint.
StructureShape PaintMachineShape() {
    StructureShape s;
    s.parts.push_back({{0, 0.55f, 0}, {1.3f, 0.9f, 0.9f}, Look::Paint});
    for (float x : {-0.55f, 0.55f})
        for (float z : {-0.35f, 0.35f}) s.parts.push_back({{x, 0.05f, z}, {0.14f, 0.1f, 0.14f}, Look::Dark});
    s.parts.push_back({{0, 1.1f, 0}, {0.7f, 0.2f, 0.6f}, Look::Metal});
    s.parts.push_back({{0, 1.25f, 0}, {0.9f, 0.1f, 0.8f}, Look::Metal, false});
    s.parts.push_back({{0, 0.45f, -0.5f}, {0.2f, 0.2f, 0.2f}, Look::Dark, false}); // spout
    for (int i = 0; i < 3; ++i) // gauges of colour
        s.parts.push_back({{-0.35f + 0.35f * float(i), 0.75f, -0.46f}, {0.22f, 0.3f, 0.02f}, Look::Glass, false});
    Furniture(s, {1.3f, 1.3f, 0.9f});
    s.fit = [](GameObject& root) {
        // The hopper slot is created first because the paint output is given a reference to it.
        // The slot lies at 1.3, the upper face of the hopper's rim, and the paint comes out at z
        // -0.9, in front of the spout.
        ItemStorageSlot* hopper = AddStorageSlot(root, "Hopper", {0, 1.3f, 0}, false, true);
        AddPaintOutput(root, *hopper, {0, 0.25f, -0.9f});
    };
    return s;
}

StructureShape StorageShelfShape() {
    StructureShape s;
    for (float x : {-0.95f, 0.95f}) s.parts.push_back({{x, 0.55f, 0}, {0.08f, 1.1f, 0.6f}, Look::Wood});
    s.parts.push_back({{0, 0.08f, 0}, {1.9f, 0.06f, 0.6f}, Look::Wood});
    s.parts.push_back({{0, 1.0f, 0}, {1.9f, 0.06f, 0.6f}, Look::Paint});
    s.parts.push_back({{0, 0.55f, 0.28f}, {1.9f, 1.1f, 0.04f}, Look::Paint});
    Furniture(s, {1.9f, 1.1f, 0.6f});
    s.fit = [](GameObject& root) {
        for (int i = 0; i < 3; ++i)
            AddStorageSlot(root, ("Slot" + std::to_string(i + 1)).c_str(), {0.6f * float(i - 1), 1.03f, 0}, false, false);
    };
    return s;
}

StructureShape StorageCrateShape() {
    StructureShape s;
    s.parts.push_back({{0, 0.35f, 0}, {1.1f, 0.7f, 1.1f}, Look::Wood});
    for (float y : {0.15f, 0.55f}) s.parts.push_back({{0, y, 0}, {1.14f, 0.08f, 1.14f}, Look::Dark, false});
    s.parts.push_back({{0, 0.71f, 0}, {1.0f, 0.02f, 1.0f}, Look::Paint, false});
    Furniture(s, {1.1f, 0.72f, 1.1f});
    s.fit = [](GameObject& root) { AddStorageSlot(root, "Slot", {0, 0.72f, 0}, true, false); };
    return s;
}

std::shared_ptr<Mesh> MergedMesh(Device& d, const std::string& key, const std::vector<Part>& parts, Look look) {
    auto& data = BuildingContentData::Of(d);
    // The key must stand for one list of parts and one look, because a mesh found here is returned
    // without comparing the parts. If no part has the look, the entry stays null and the caller
    // skips it.
    auto& mesh = data.meshes[key];
    if (mesh) return mesh;
    MeshBuilder b;
    auto box = MeshBuilder::Box();
    bool any = false;
    for (const Part& p : parts)
        if (p.look == look) {
            // The box is scaled by the part's size, turned, then moved to its centre. One merged
            // mesh for a look means one renderer instead of one for each box.
            b.Append(*box, Matrix4x4::TRS(p.center, p.turn, p.size));
            any = true;
        }
    if (any) mesh = b.Build(key);
    return mesh;
}

// Root (pad, anchor trigger, network identity, paint), child 0 the model with its overlap trigger,
// child 1 the panel anchor, child 2 a glass trigger where the structure has glass.
void BuildStructure(GameObject& root, const std::string& name, const StructureShape& s) {
    Device& d = root.device();
    auto& data = BuildingContentData::Of(d);
    root.SetTag(PlotSaveSystem::kSaveableTag);
    root.AddComponent<NetworkObject>();
    root.AddComponent<NetworkTransform>();
    // The pad under the structure takes the placement colours; placed, it is a soft contact shadow.
    std::string padKey = Str("pad", s.footprint.x, "x", s.footprint.y);
    // Pads are shared by size and not by structure, so the walls and the fence, all 2 by 0.3, use
    // one mesh.
    auto& pad = data.meshes[padKey];
    if (!pad) pad = MeshBuilder::Box({s.footprint.x, 0.02f, s.footprint.y});
    auto* padRenderer = root.AddComponent<MeshRenderer>();
    padRenderer->mesh = pad;
    // A new structure starts with the placed look. AddBuildingSystem asks for the same key when it
    // fills BuildingHandler's materials, so both hold the same material object.
    padRenderer->SetMaterial(data.Look(d, "BuildPlaced", "Default", {0.1f, 0.08f, 0.05f, 0.18f}, true));
    auto* anchor = root.AddComponent<BoxCollider>();
    anchor->SetCenter({0, 0.01f, 0});
    anchor->SetSize({0.1f, 0.02f, 0.1f});
    anchor->SetIsTrigger(true);
    auto* paint = root.AddComponent<PaintableSurface>();

    // The model, the panel anchor and the glass pane are created in this order to become children
    // 0, 1 and 2. Visuals and solid boxes go under the model, so they don't shift those places.
    GameObject* model = d.CreateObject("Model", &root.transform());
    model->SetTag(BuildLayers::kBuildingName);
    model->SetLayer(BuildLayers::kBuilding);
    auto* overlap = model->AddComponent<BoxCollider>();
    overlap->SetCenter(s.overlapCenter);
    overlap->SetSize(s.overlapSize);
    overlap->SetIsTrigger(true);
    model->AddComponent<CheckPlacement>();
    for (Look look : {Look::Paint, Look::Wood, Look::Dark, Look::Leaf, Look::Soil, Look::Light, Look::Metal,
                      Look::Glass}) {
        // A table gives "Table/1" for its Paint part and "Table/0" for its legs; the other looks
        // return null and add no visual. Materials are keyed by look alone and so shared between
        // structures.
        auto mesh = MergedMesh(d, name + "/" + std::to_string(int(look)), s.parts, look);
        if (!mesh) continue;
        std::string key = Str("Build", int(look));
        auto material = data.Look(d, key, LookBase(look), LookColor(look), look == Look::Glass);
        GameObject* visual = ContentKit::AddVisual(d, &model->transform(), look == Look::Paint ? "Paint" : "Part",
                                                   mesh, material, {0, 0, 0});
        // Just the Paint visual is handed to the PaintableSurface, so a part given another look
        // keeps its colour when the structure is painted.
        if (look == Look::Paint) paint->Paintedobjects.push_back(visual->GetComponent<MeshRenderer>());
    }
    // Walls, floors and steps are solid to walkers and the camera.
    for (const Part& p : s.parts) {
        if (!p.solid) continue;
        // Each solid part gets its own object because a box collider has no turn of its own; the
        // ramp and the roof slopes need the object's rotation.
        GameObject* solid = d.CreateObject("Solid", &model->transform());
        solid->SetLayer(IslandLayers::kScenery);
        solid->transform().SetLocalPosition(p.center);
        solid->transform().SetLocalRotation(p.turn);
        solid->AddComponent<BoxCollider>()->SetSize(p.size);
    }

    GameObject* panelAnchor = d.CreateObject("PanelAnchor", &root.transform());
    panelAnchor->transform().SetLocalPosition({0, s.top + 0.3f, 0});
    panelAnchor->AddComponent<StructureProximityDetector>();

    if (s.glass) {
        GameObject* pane = d.CreateObject("GlassPane", &root.transform());
        pane->SetTag(BuildLayers::kGlassBuildingName);
        pane->SetLayer(BuildLayers::kGlassBuilding);
        auto* glass = pane->AddComponent<BoxCollider>();
        glass->SetCenter(s.glass->first);
        glass->SetSize(s.glass->second);
        glass->SetIsTrigger(true);
    }
    // Runs last, so slots and pots come after the fixed children and don't take their places.
    if (s.fit) s.fit(root);
}

struct Kind {
    const char* name;
    StructureShape (*shape)();
};

// The names become template names, and the prefab names in structures.json are matched against
// registered templates. After a rename here, a catalogue entry with the old name is logged as an
// error and gets an empty prefab.
const Kind kKinds[] = {
    {"FloorTile", FloorShape},
    {"WallPlain", [] { return WallShape(0); }},
    {"WallWindow", [] { return WallShape(1); }},
    {"WallDoor", [] { return WallShape(2); }},
    {"WallHalf", [] { return WallShape(3); }},
    {"Stairs", StairsShape},
    {"Roof", RoofShape},
    {"Fence", FenceShape},
    {"Table", TableShape},
    {"Chair", ChairShape},
    {"Bed", BedShape},
    {"FloorLamp", LampShape},
    {"PlanterBox", [] { return PlanterShape(false); }},
    {"RoundPlanter", [] { return PlanterShape(true); }},
    {"Bookshelf", BookshelfShape},
    {"TutorialTruck", TruckShape},
    {"CropPlot", CropPlotShape},
    {"PaintMachineStand", PaintMachineShape},
    {"StorageShelfUnit", StorageShelfShape},
    {"StorageCrateBox", StorageCrateShape},
};

// A 32-pixel box icon: a little house in the structure's colour on a light card.
UiSprite StructureIcon(const StructureEntry& e) {
    return ContentKit::PaintIcon([&](int x, int y) {
        bool body = x >= 8 && x <= 23 && y >= 6 && y <= 17;
        // The roof narrows by one pixel on each side for each row up: at y 17 it spans x 7 to 25,
        // and at y 26 just x 16. The door is painted afterwards, over the body.
        bool roof = y >= 17 && y <= 26 && std::abs(x - 16) <= 26 - y;
        Color c = body || roof ? e.icon : Color{0.96f, 0.92f, 0.8f, 1};
        if (body && x >= 14 && x <= 17 && y <= 12) c = {0.3f, 0.22f, 0.16f, 1};
        return c;
    });
}

Button* PanelButton(Device& d, Transform* parent, const char* name, const char* caption, Vector2 at,
                    Color color, std::function<void()> click, Vector2 size = {150, 90}) {
    return UiBuild::BigButton(d, parent, name, caption, at, color, std::move(click), size);
}

// The placement panel: hold MOVE and drag, turn, floors up and down, undo.
void BuildPlacementPanel(GameObject& root) {
    Device& d = root.device();
    auto* rt = root.AddComponent<RectTransform>();
    rt->sizeDelta = {860, 120};
    auto* script = root.AddComponent<StructureMoveScript>();
    // The buttons hold a Ref and test it, so a press that arrives after the script is gone does
    // nothing.
    Ref<StructureMoveScript> self = script;
    // The click is left empty on purpose: moving lasts from press to release, which the two
    // pointer listeners below handle.
    Button* move = PanelButton(d, &root.transform(), "MoveHandle", "MOVE", {-270, 0}, {0.25f, 0.6f, 0.95f, 1}, [] {});
    move->onPointerDown.AddListener([self] { if (self) self->Moving(); });
    move->onPointerUp.AddListener([self] { if (self) self->StopMoving(); });
    PanelButton(d, &root.transform(), "RotateButton", "TURN", {-110, 0}, {0.95f, 0.7f, 0.2f, 1},
                [self] { if (self) self->rotate(); });
    script->UpButton = &PanelButton(d, &root.transform(), "UpButton", "UP", {35, 0}, {0.35f, 0.75f, 0.35f, 1},
                                    [self] { if (self) self->BuildUP(); }, {110, 90})->gameObject();
    script->DownButton = &PanelButton(d, &root.transform(), "DownButton", "DOWN", {175, 0},
                                      {0.35f, 0.55f, 0.35f, 1}, [self] { if (self) self->BuildDOWN(); },
                                      {150, 90})->gameObject();
    PanelButton(d, &root.transform(), "UndoButton", "UNDO", {345, 0}, {0.55f, 0.5f, 0.65f, 1}, [] {
        if (BuildingHandler* h = BuildingHandler::Instance()) h->Undo();
    }, {170, 90});
}

// Pinned to the bottom edge above the banner's 100 canvas units, whatever the screen's height: on a
// wide phone a panel placed from the centre sank under the banner, which is drawn over the game.
void AboveBottomBanner(Image& panel) {
    auto* rt = panel.gameObject().GetComponent<RectTransform>();
    rt->AnchorAt({0.5f, 0});
    rt->anchoredPosition = {0, 120};
}

// The structure and paint panels on the player's own canvas.
void AddSelectionPanels(GameObject& root) {
    Device& d = root.device();
    auto* screen = root.GetComponent<StructureSelectionScreen>();
    auto* player = root.GetComponent<PlayerHandler>();
    if (!screen || !player || !player->CameraCanvasGameobject) return;
    Transform* canvas = &player->CameraCanvasGameobject->transform();
    // The buttons are the player's screen actions, which forward to build mode and its selection.
    Ref<PlayerHandler> self = player;
    // Makes a click handler from a PlayerHandler method. The player's Ref and the method pointer
    // are copied into the handler, because it outlives this function.
    auto press = [self](void (PlayerHandler::*action)()) {
        return [self, action] {
            if (self) (self.Get()->*action)();
        };
    };
    Image* panel = UiBuild::Box(d, canvas, "SelectUI", {0, 0}, {760, 150}, {0.1f, 0.12f, 0.16f, 0.85f});
    AboveBottomBanner(*panel);
    GameObject* info = &UiBuild::Panel(d, &panel->transform(), "MainStructureInfo")->gameObject();
    PanelButton(d, &info->transform(), "MoveButton", "MOVE", {-220, 0}, {0.25f, 0.6f, 0.95f, 1},
                press(&PlayerHandler::MoveTile), {200, 100});
    PanelButton(d, &info->transform(), "DeleteButton", "DELETE", {10, 0}, {0.86f, 0.3f, 0.28f, 1},
                press(&PlayerHandler::DeleteTile), {220, 100});
    PanelButton(d, &info->transform(), "CloseButton", "X", {250, 0}, {0.5f, 0.5f, 0.55f, 1},
                press(&PlayerHandler::Deselect), {100, 100});
    // The question shares the panel with the normal buttons and starts hidden. DELETE calls
    // DeleteTile, YES calls ConfirmDeleteTile and NO calls NormalTileInfo, so each step of the
    // dialogue is a method on the player.
    GameObject* confirm = &UiBuild::Panel(d, &panel->transform(), "DeleteConfirmation")->gameObject();
    UiBuild::Label(d, &confirm->transform(), "Question", "DELETE IT?", {-200, 0}, {300, 100}, 40,
                   Color::White());
    PanelButton(d, &confirm->transform(), "YesButton", "YES", {60, 0}, {0.86f, 0.3f, 0.28f, 1},
                press(&PlayerHandler::ConfirmDeleteTile), {160, 100});
    PanelButton(d, &confirm->transform(), "NoButton", "NO", {240, 0}, {0.5f, 0.5f, 0.55f, 1},
                press(&PlayerHandler::NormalTileInfo), {160, 100});
    confirm->SetActive(false);
    panel->gameObject().SetActive(false);
    Image* paint = UiBuild::Box(d, canvas, "PaintUI", {0, 0}, {560, 150}, {0.1f, 0.12f, 0.16f, 0.85f});
    AboveBottomBanner(*paint);
    PanelButton(d, &paint->transform(), "PaintButton", "PAINT", {-80, 0}, {0.55f, 0.35f, 0.85f, 1},
                press(&PlayerHandler::ConfirmPaint), {260, 100});
    PanelButton(d, &paint->transform(), "CloseButton", "X", {150, 0}, {0.5f, 0.5f, 0.55f, 1},
                press(&PlayerHandler::Deselect), {100, 100});
    paint->gameObject().SetActive(false);
    screen->selectUI = &panel->gameObject();
    screen->MainStructureInfo = info;
    screen->DeleteConfirmation = confirm;
    screen->paintUI = &paint->gameObject();
    // KeyHints is optional. It is given the two panels, so this has to come after the screen's
    // fields are set.
    if (auto* hints = root.GetComponent<KeyHints>()) hints->screenshotGivesWay = {screen->selectUI, screen->paintUI};
}

// The grid switch, the floor count, undo and redo, on the scene's canvas.
void BuildToolbar(Device& d, BuildingHandler& handler) {
    Transform* canvas = &EnsureScreenCanvas(d)->transform();
    Image* bar = UiBuild::Box(d, canvas, "BuildToolbar", {0, 0}, {700, 90}, {0.1f, 0.12f, 0.16f, 0.75f});
    auto* rt = bar->gameObject().GetComponent<RectTransform>();
    rt->AnchorAt({1, 1});
    rt->anchoredPosition = {-40, -150};
    // Under the settings button; on a narrow screen also under the money and the daily quest. Its
    // own object: the toolbar itself is switched off while nobody builds.
    auto* layout = d.CreateObject("BuildToolbarLayout")->AddComponent<TopRowLayout>();
    layout->row = {rt};
    layout->keepClearOf = {"SettingsButton", "MoneyPanel", "DailyQuest", "HatsButton", "ChatButton"};
    layout->align = 1;
    layout->side = 40;
    layout->gap = 14;
    layout->margin = 40;
    Image* box = UiBuild::Box(d, &bar->transform(), "GridToggle", {-290, 0}, {70, 70}, {0.9f, 0.9f, 0.9f, 1});
    Image* check = UiBuild::Box(d, &box->transform(), "Check", {0, 0}, {44, 44}, {0.3f, 0.7f, 0.35f, 1});
    // The check mark lies over the box that carries the Toggle; if it took pointer hits, it could
    // keep a press from reaching the switch.
    check->raycastTarget = false;
    auto* toggle = box->gameObject().AddComponent<Toggle>();
    toggle->graphic = check;
    toggle->isOn = true;
    UiBuild::Label(d, &bar->transform(), "GridLabel", "GRID", {-205, 0}, {90, 60}, 28, Color::White());
    UiBuild::Label(d, &bar->transform(), "FloorsLabel", "FLOORS", {-80, 0}, {140, 60}, 28, Color::White());
    handler.MaxFloorText =
        UiBuild::Label(d, &bar->transform(), "MaxFloorText", "1", {5, 0}, {40, 60}, 32, Color::White());
    PanelButton(d, &bar->transform(), "UndoButton", "UNDO", {100, 0}, {0.55f, 0.5f, 0.65f, 1}, [] {
        if (BuildingHandler* h = BuildingHandler::Instance()) h->Undo();
    }, {152, 70});
    PanelButton(d, &bar->transform(), "RedoButton", "REDO", {264, 0}, {0.55f, 0.5f, 0.65f, 1}, [] {
        if (BuildingHandler* h = BuildingHandler::Instance()) h->Redo();
    }, {140, 70});
    handler.gridToggle = toggle;
    handler.buildToolbar = &bar->gameObject();
    // Hidden until other code activates it through handler.buildToolbar, which was set just above.
    bar->gameObject().SetActive(false);
}

} // namespace

void RegisterBuildingContent(Device& device) {
    const TemplateTraits saved{.savedWithPlot = true};
    // The closure keeps its own copy of the name and the shape function, and calls the function
    // anew for each structure built. The parts list is therefore rebuilt each time, while meshes
    // and materials come from the device's store.
    for (const Kind& k : kKinds) {
        std::string name = k.name;
        auto shape = k.shape;
        device.Content().RegisterTemplate(
            name, [name, shape](GameObject& root) { BuildStructure(root, name, shape()); }, saved);
    }
    // Registered without the saved traits, since the panel is a tool for placing and not a part of
    // the plot.
    device.Content().RegisterTemplate("PlacementPanel", BuildPlacementPanel);
    auto& data = BuildingContentData::Of(device);
    data.catalogue = StructureCatalogue::Load(ContentFile("structures.json"), device.GetLog());
    ExtendPlayerTemplates(device, AddSelectionPanels);
}

// Builds a structure from plain boxes given by the caller, all with the Paint look, so the whole
// model can be painted. The name is also the mesh key: a name already used with other boxes would
// bring back the earlier mesh.
void BuildBoxStructure(GameObject& root, const std::string& name, const BoxStructure& shape) {
    StructureShape s;
    for (const StructureBox& b : shape.boxes)
        s.parts.push_back({b.center, b.size, Look::Paint, b.solid});
    s.overlapCenter = shape.overlapCenter;
    s.overlapSize = shape.overlapSize;
    s.footprint = shape.footprint;
    s.top = shape.top;
    BuildStructure(root, name, s);
}

void AddBuildingSystem(Device& d) {
    BuildLayers::Name(d);
    auto& data = BuildingContentData::Of(d);
    GameObject* catalogueObject = d.CreateObject("StructureHandler");
    auto* catalogue = catalogueObject->AddComponent<StructureHandler>();
    if (data.catalogue)
        for (const StructureEntry& e : data.catalogue->structures) {
            // An entry without a prefab is accepted silently, while one that names an unregistered
            // template is logged. Both are kept with an empty prefab.
            bool known = !e.prefab.empty() && d.HasTemplate(e.prefab);
            if (!e.prefab.empty() && !known)
                d.GetLog().Error(Str("[STRUCTURES] ", e.name, " names the unknown template ", e.prefab));
            // The five lists are read by the same index, so each entry adds exactly one element to
            // each of them. Skipping an entry or a push would shift the ones after it.
            catalogue->StructureName.push_back(e.name);
            catalogue->StructurePrefab.emplace_back(known ? e.prefab : std::string());
            catalogue->StructureBoxStyle.push_back(e.boxStyle);
            catalogue->StructureIcon.push_back(StructureIcon(e));
            catalogue->StructureUsesGrid.push_back(e.usesGrid);
        }
    else
        d.GetLog().Error("[STRUCTURES] no structure data: boxes open into nothing");

    // The build area sits so that the ground floor's grid height lands on the plot's soil.
    GameObject* area = d.CreateObject("BuildArea");
    // The area is lowered by the ground grid height and the grid child raised by it again, so the
    // grid ends up at the soil's 0.2 whatever that height is.
    area->transform().SetPosition({kPlotCenter.x, kPlotCenter.y - BuildingHandler::kGroundGridHeight, kPlotCenter.z});
    GameObject* grid = d.CreateObject("BuildGrid", &area->transform());
    grid->transform().SetLocalPosition({0, BuildingHandler::kGroundGridHeight, 0});
    grid->SetLayer(BuildLayers::kBuildGrid);
    auto* plane = grid->AddComponent<BoxCollider>();
    plane->SetSize({kPlotSize, 0.02f, kPlotSize});
    // The box is 0.02 thick and lowered by half of that, so its upper face lies exactly at the
    // grid's height.
    plane->SetCenter({0, -0.01f, 0});
    plane->SetIsTrigger(true);
    GameObject* lines = d.CreateObject("GridLines", &grid->transform());
    auto gridLook = data.Look(d, "BuildGridLine", "Default", {1, 1, 1, 0.35f}, true);
    MeshBuilder b;
    auto box = MeshBuilder::Box();
    // One more line than cells is drawn, to close the far edge. With a step of 2 there would be 12
    // cells and 13 lines each way, from -12 to 12.
    int cells = int(kPlotSize / kGrid);
    for (int i = 0; i <= cells; ++i) {
        // Lines through the grid points, where structures centre.
        float at = -kPlotSize / 2 + float(i) * kGrid;
        b.Append(*box, Matrix4x4::TRS({at, 0.015f, 0}, Quaternion::Identity(), {0.04f, 0.01f, kPlotSize}));
        b.Append(*box, Matrix4x4::TRS({0, 0.015f, at}, Quaternion::Identity(), {kPlotSize, 0.01f, 0.04f}));
    }
    auto* lr = lines->AddComponent<MeshRenderer>();
    lr->mesh = b.Build("BuildGridLines");
    lr->SetMaterial(gridLook);
    // The lines are a child of their own, so they can be hidden while the grid's collider stays
    // active.
    lines->SetActive(false);

    GameObject* spawn = d.CreateObject("StructureSpawnPoint");
    spawn->transform().SetPosition(kPlotCenter);

    GameObject* system = d.CreateObject("BuildSystem");
    system->AddComponent<NetworkObject>();
    auto* handler = system->AddComponent<BuildingHandler>();
    auto* select = system->AddComponent<SelectManager>();
    handler->GridObject = grid;
    handler->structurespawnpoint = spawn;
    handler->structurehandler = catalogue;
    handler->selectmanager = select;
    handler->gridSize = kGrid;
    handler->rotateAmount = 90;
    handler->FloorDifference = kFloorDifference;
    handler->layerMask = LayerMask::Of(BuildLayers::kBuildGrid);
    // The order is allowed, refused, placed; keep it, as the list carries no names. The placed
    // entry is the material the pads already wear.
    handler->materials = {data.Look(d, "BuildAllowed", "Default", {0.3f, 0.9f, 0.4f, 0.55f}, true),
                          data.Look(d, "BuildRefused", "Default", {0.95f, 0.25f, 0.2f, 0.6f}, true),
                          data.Look(d, "BuildPlaced", "Default", {0.1f, 0.08f, 0.05f, 0.18f}, true)};
    select->buildinghandler = handler;
    BuildToolbar(d, *handler);
}

} // namespace bramble
