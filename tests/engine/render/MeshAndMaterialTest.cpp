/*
 * Covers the parts of rendering that need no graphics context: mesh building and repair, the
 * material library, and scene components on a headless RenderModule. Meshes are checked through
 * their raw arrays, so counts and positions can be derived by hand. Library tests collect warnings
 * through a callback, which shows both what was refused and how often it was reported. Scene tests
 * add components to objects, step the device and then read what the module or the component holds.
 */
#include "RenderTestDevice.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/MaterialLibrary.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleBurst.h"
#include "engine/render/RenderModule.h"
#include <gtest/gtest.h>
#include <set>

namespace bramble {
namespace {

TEST(MeshBuilderTest, PrimitivesAreClosedAndFaceOutwards) {
    struct Case {
        const char* name;
        std::shared_ptr<Mesh> mesh;
        // Expected extent of the bounds, not the arguments given to the builder: a sphere of
        // radius 0.5 measures 1 on each axis.
        Vector3 size;
    };
    const Case cases[] = {
        {"box", MeshBuilder::Box({2, 1, 3}), {2, 1, 3}},
        {"sphere", MeshBuilder::Sphere(0.5f), {1, 1, 1}},
        {"cylinder", MeshBuilder::Cylinder(0.5f, 2), {1, 2, 1}},
        {"capsule", MeshBuilder::Capsule(0.5f, 2), {1, 2, 1}},
        {"cone", MeshBuilder::Cone(0.5f, 1), {1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Mesh& m = *c.mesh;
        ASSERT_GT(m.TriangleCount(), 0u);
        EXPECT_EQ(m.normals.size(), m.positions.size());
        EXPECT_EQ(m.uvs.size(), m.positions.size());
        EXPECT_NEAR(Vector3::Distance(m.GetBounds().Size(), c.size), 0, 1e-3);
        int inward = 0;
        for (size_t i = 0; i < m.indices.size(); i += 3) {
            Vector3 a = m.positions[m.indices[i]], b = m.positions[m.indices[i + 1]],
                    d = m.positions[m.indices[i + 2]];
            Vector3 n = Vector3::Cross(b - a, d - a);
            // A triangle with almost no area has a cross product made of rounding noise, so its
            // direction says nothing.
            if (n.SqrMagnitude() < 1e-12f) continue; // pole slivers
            // The shapes are convex, so an outward normal points the same way as the line from the
            // bounds centre to the triangle's middle. A zero or negative dot product marks a
            // triangle wound the wrong way.
            if (Vector3::Dot(n, (a + b + d) / 3.0f - m.GetBounds().center) <= 0) ++inward;
        }
        EXPECT_EQ(inward, 0) << "triangles wound inwards would be culled from outside";
    }
    // Four segments a side give 5 * 5 = 25 vertices and 4 * 4 cells of two triangles, 32 in all.
    auto plane = MeshBuilder::Plane(10, 10, 4);
    EXPECT_EQ(plane->VertexCount(), 25u);
    EXPECT_EQ(plane->TriangleCount(), 32u);
    Vector3 n = Vector3::Cross(plane->positions[plane->indices[1]] - plane->positions[plane->indices[0]],
                               plane->positions[plane->indices[2]] - plane->positions[plane->indices[0]]);
    EXPECT_GT(n.y, 0) << "a plane faces up";
}

TEST(MeshBuilderTest, AssembledModelsKeepSubmeshesAndTransforms) {
    MeshBuilder b;
    b.BeginSubMesh();
    b.AddBox({0, 0.5f, 0}, {1, 1, 1});
    b.BeginSubMesh();
    // The unit box is stretched to a height of 2 around y = 2, so it spans y from 1 to 3. That top
    // is the maximum the bounds check expects.
    b.Append(*MeshBuilder::Box(), Matrix4x4::TRS({0, 2, 0}, Quaternion::Identity(), {0.5f, 2, 0.5f}),
             Color::Red());
    auto m = b.Build("Tree");
    ASSERT_EQ(m->SubMeshCount(), 2);
    // A box has 6 faces of 2 triangles, 36 indices, so the second submesh starts where the first
    // ends.
    EXPECT_EQ(m->GetSubMesh(0).indexCount, 36u);
    EXPECT_EQ(m->GetSubMesh(1).indexStart, 36u);
    EXPECT_EQ(m->GetSubMesh(1).indexCount, 36u);
    EXPECT_NEAR(m->GetBounds().Max().y, 3.0f, 1e-5);
    EXPECT_EQ(m->colors.back(), Color::Red());
    // Asking for a submesh that does not exist yields an empty range, so callers draw nothing
    // instead of reading past the end.
    EXPECT_EQ(m->GetSubMesh(5).indexCount, 0u);
}

TEST(MeshTest, ValidateRepairsBrokenData) {
    Mesh m;
    m.positions = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}};
    // Three faults at once: index 9 points past the three positions, the seventh index is left
    // over from an incomplete triangle, and the submesh claims 100 indices. Only the first
    // triangle survives, and the submesh is cut to its 3 indices.
    m.indices = {0, 1, 2, 0, 1, 9, 2};
    m.subMeshes = {{0, 100}};
    std::string error;
    // False reports that something was wrong, yet the mesh is usable afterwards, with normals and
    // colours filled in to match its positions.
    EXPECT_FALSE(m.Validate(&error));
    EXPECT_EQ(m.indices, (std::vector<uint32_t>{0, 1, 2}));
    EXPECT_EQ(m.normals.size(), 3u);
    EXPECT_EQ(m.colors.size(), 3u);
    EXPECT_EQ(m.subMeshes[0].indexCount, 3u);
    EXPECT_NE(error.find("out of range"), std::string::npos);
}

TEST(MaterialLibraryTest, TheContentFileLoadsAndResolvesResourcePaths) {
    std::vector<std::string> warnings;
    MaterialLibrary lib([&](const std::string& l) { warnings.push_back(l); });
    ASSERT_TRUE(lib.LoadFile(std::string(BRAMBLE_SOURCE_DIR) + "/content/materials.json"));
    // The streamed message is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    for (const char* name : {"Wood", "Leaf", "Gold", "Water"})
        EXPECT_TRUE(lib.Has(std::string("Materials/") + name)) << name;
    auto wood = lib.Get("Materials/Wood");
    ASSERT_TRUE(wood);
    // Compares pointers: the long and the short name must lead to one and the same Material
    // object.
    EXPECT_EQ(wood, lib.Get("Wood")) << "shared, so renderers batch";
    ASSERT_TRUE(wood->mainTexture);
    EXPECT_EQ(wood->textureScale, (Vector2{1, 2}));
    auto water = lib.Get("Materials/Water");
    EXPECT_TRUE(water->transparent && water->water && !water->depthWrite);
    EXPECT_EQ(water->renderQueue, kQueueTransparent);

    EXPECT_FALSE(lib.Get("Materials/Nope"));
    EXPECT_FALSE(lib.Get("Materials/Nope"));
    EXPECT_EQ(warnings.size(), 1u) << "a missing name is reported once";
    EXPECT_FALSE(lib.Get("Textures/Wood")) << "only the Materials/ resource folder holds materials";
}

TEST(MaterialLibraryTest, BadEntriesAreRefusedOneByOne) {
    std::vector<std::string> warnings;
    MaterialLibrary lib([&](const std::string& l) { warnings.push_back(l); });
    std::string longName(130, 'x');
    // The raw string is closed and reopened to splice in the 130 character name. A texture path
    // that is absolute or climbs upwards costs the whole entry, while one that merely finds no
    // file costs only the picture.
    ASSERT_TRUE(lib.LoadText(R"({
        "Good": {"color": "#FF000080"},
        "BadColor": {"color": [1, "red", 0]},
        "Escape": {"texture": "../../etc/passwd"},
        "Absolute": {"texture": "/etc/passwd"},
        "NotAnObject": 5,
        "BadFlag": {"transparent": "yes"},
        ")" + longName + R"(": {"color": [1, 1, 1]},
        "MissingTexture": {"texture": "textures/none.png"}
    })"));
    auto good = lib.Get("Good");
    ASSERT_TRUE(good);
    // The last two hex digits are the alpha: 80 is 128 of 255, about 0.502.
    EXPECT_NEAR(good->color.a, 128 / 255.0f, 1e-6);
    for (const char* bad : {"BadColor", "Escape", "Absolute", "NotAnObject", "BadFlag"})
        EXPECT_FALSE(lib.Has(bad)) << bad;
    EXPECT_FALSE(lib.Has(longName));
    ASSERT_TRUE(lib.Has("MissingTexture")) << "a missing picture only loses the texture";
    EXPECT_FALSE(lib.Get("MissingTexture")->mainTexture);
    // Five bad entries, the overlong name and the missing picture each earn at least one warning.
    EXPECT_GE(warnings.size(), 7u);
    // Valid JSON is not enough: the root has to be an object of named materials.
    EXPECT_FALSE(lib.LoadText("[1, 2, 3]"));
    EXPECT_FALSE(lib.LoadText("{not json"));
}

class HeadlessSceneTest : public ::testing::Test {
protected:
    // The initialisers rely on the declaration order below: device_ has to exist before render_
    // can be bound to the module it owns. No platform is passed, so the module runs without GL.
    HeadlessSceneTest()
        : device_(testing::RenderDeviceOptions("scene-test")),
          render_(device_.AddModule<RenderModule>(device_)) {}
    Device device_;
    RenderModule& render_;
};

TEST_F(HeadlessSceneTest, ComponentsRegisterWhileActiveAndNothingIsDrawn) {
    GameObject* g = device_.CreateObject("Crate");
    auto* r = g->AddComponent<MeshRenderer>(MeshBuilder::Box(), render_.DefaultMaterial());
    EXPECT_FALSE(render_.HasGL());
    EXPECT_EQ(render_.Renderers().size(), 1u);
    // Deactivating the object and disabling the component are separate switches, and either one
    // takes the renderer off the module's list.
    g->SetActive(false);
    EXPECT_TRUE(render_.Renderers().empty());
    g->SetActive(true);
    r->SetEnabled(false);
    EXPECT_TRUE(render_.Renderers().empty());
    r->SetEnabled(true);
    g->transform().SetPosition({10, 0, 0});
    g->transform().SetLocalScale({2, 2, 2});
    Bounds b = r->WorldBounds();
    EXPECT_NEAR(Vector3::Distance(b.center, {10, 0, 0}), 0, 1e-5);
    EXPECT_NEAR(b.Size().x, 2, 1e-5);
    device_.Step(1.0f / 60.0f);
    EXPECT_EQ(render_.Stats().drawCalls, 0);
    EXPECT_FALSE(render_.ScreenshotToFile((std::filesystem::temp_directory_path() / "never.png").string()));
    device_.Destroy(g);
    // The list is checked only after a step, because destruction completes during the frame and
    // not in the Destroy call.
    device_.Step(1.0f / 60.0f);
    EXPECT_TRUE(render_.Renderers().empty());
}

TEST_F(HeadlessSceneTest, LineRibbonHasItsWidthAndCrawlingTexture) {
    GameObject* g = device_.CreateObject("Laser");
    auto* line = g->AddComponent<LineRenderer>();
    Mesh ribbon;
    EXPECT_FALSE(line->BuildRibbon({0, 0, -10}, ribbon)) << "needs two points";
    line->SetPositions({{0, 0, 0}, {4, 0, 0}, {4, 0, 4}});
    line->startWidth = 0.2f;
    line->endWidth = 0.6f;
    line->textureScale = {0.5f, 1};
    ASSERT_TRUE(line->BuildRibbon({2, 10, 2}, ribbon));
    // Each point becomes a pair of vertices, one on either side of the line, so three points give
    // 6 vertices and two segments give 4 triangles.
    ASSERT_EQ(ribbon.VertexCount(), 6u);
    EXPECT_EQ(ribbon.TriangleCount(), 4u);
    EXPECT_NEAR(Vector3::Distance(ribbon.positions[0], ribbon.positions[1]), 0.2f, 1e-4);
    EXPECT_NEAR(Vector3::Distance(ribbon.positions[4], ribbon.positions[5]), 0.6f, 1e-4);
    // The path is 4 + 4 = 8 units long and the scale is 0.5 repeats per unit, so the last u is 4.
    EXPECT_NEAR(ribbon.uvs[5].x, 8 * 0.5f, 1e-4) << "the texture repeats along the line's length";
    line->textureOffset = {-0.25f, 0};
    // Building into the same mesh replaces the old ribbon. The offset shifts every u alike: the
    // second point goes from 4 * 0.5 = 2 to 1.75.
    ASSERT_TRUE(line->BuildRibbon({2, 10, 2}, ribbon));
    EXPECT_NEAR(ribbon.uvs[0].x, -0.25f, 1e-5);
    EXPECT_NEAR(ribbon.uvs[2].x, 2 - 0.25f, 1e-5);
}

TEST_F(HeadlessSceneTest, ParticleBurstFliesFallsAndFades) {
    GameObject* g = device_.CreateObject("Sparkle");
    g->transform().SetPosition({0, 5, 0});
    auto* burst = g->AddComponent<ParticleBurst>();
    burst->count = 30;
    burst->lifetime = 0.5f;
    burst->spreadAngle = 0; // straight up
    burst->Play();
    ASSERT_EQ(burst->Particles().size(), 30u);
    // Six frames are 0.1 s of a 0.5 s life, so the particles are still rising and already a little
    // transparent. The 30 frames further down bring the total to 0.6 s, past the end.
    for (int i = 0; i < 6; ++i)
        device_.Step(1.0f / 60.0f);
    for (const auto& p : burst->Particles())
        EXPECT_GT(p.position.y, 5.0f);
    Mesh quads;
    burst->BuildQuads(Vector3::Right(), Vector3::Up(), quads);
    // Each particle becomes one quad with its own four vertices: 30 * 4 = 120.
    EXPECT_EQ(quads.VertexCount(), 120u);
    EXPECT_LT(quads.colors[0].a, 1.0f) << "fading out";
    for (int i = 0; i < 30; ++i)
        device_.Step(1.0f / 60.0f);
    EXPECT_FALSE(burst->IsAlive());
    // Emitting works on a burst that has died out, and a request beyond the limit is clamped to
    // it.
    burst->Emit(100000);
    EXPECT_EQ(int(burst->Particles().size()), ParticleBurst::kMaxParticles);
}

} // namespace
} // namespace bramble
