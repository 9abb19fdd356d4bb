// Figures for build mode on a built-up plot: 2,000 catalogue structures of 16 kinds placed through
// build mode's own path, on three floors. Prints figures; never fails.
//
//   bench_building             headless: the overlap check, save and load
//   bench_building --windowed  also draws (needs DISPLAY): draw calls and frame times
//
// The overlap check of a pending structure is timed against one raw Bullet contactTest of the
// same box; the save against an atomic write of the same bytes; the load by its worst frame.
#include "../support/BenchGame.h"
#include "app/GameApp.h"
#include "building/BuildingHandler.h"
#include "building/CheckPlacement.h"
#include "building/StructureHandler.h"
#include "content/Content.h"
#include "engine/core/Device.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderModule.h"
#include "engine/storage/FileIO.h"
#include "flow/GameStartScript.h"
#include "persistence/PlotSaveSystem.h"
#include "persistence/PlotStore.h"
#include <btBulletDynamicsCommon.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace bramble;

namespace {

namespace fs = std::filesystem;
using bench::CountContacts;
using bench::kFrame;
using bench::Median;
using bench::Ms;
using bench::SteadyClock;
// A cell takes six structures, so a floor of 144 cells holds 864 and the 2,000th lands part way
// through the third floor if none is refused.
constexpr int kStructures = 2000;

struct Game : bench::BenchGame {
    using BenchGame::BenchGame;
    // Returns only the frame times of LoadScene; the 30 frames stepped afterwards let the scene
    // settle and are left out of the figures.
    std::vector<double> Load() {
        std::vector<double> frames = LoadScene();
        for (int i = 0; i < 30; ++i)
            Step();
        return frames;
    }
};

// The 16 kinds: tiles and walls on every cell's slab and edges, furniture beside them.
const char* const kKinds[] = {"FloorTile", "WallPlain",  "WallWindow",   "WallDoor", "WallHalf",  "Fence",
                              "Table",     "Chair",      "FloorLamp",    "PlanterBox", "RoundPlanter",
                              "Bookshelf", "Roof",       "StorageCrateBox", "PaintMachineStand", "CropPlot"};

// Places the structures through build mode's host path, cell by cell over the 12 by 12 plot and
// up the floors: a cell takes a tile, four walls (one per edge) and one piece of furniture.
int BuildPlot(Game& g) {
    Device::Scope scope(*g.device);
    BuildingHandler* h = BuildingHandler::Instance();
    if (!h) return 0;
    int made = 0;
    // The bound of twice kStructures gives refused placements a second chance further on and still
    // ends the loop when nothing can be placed.
    for (int i = 0; made < kStructures && i < kStructures * 2; ++i) {
        // The index counts slots within a cell, then cells, then floors. For i = 1000 the slot is
        // 4, the cell is 166 % 144 = 22 and the floor is 1000 / 864 = 1.
        int slot = i % 6, cell = (i / 6) % 144, floor = i / (6 * 144);
        // Slot 0 is the tile, slots 1 to 4 draw from the five wall kinds at 1 to 5, and slot 5
        // from the ten at 6 to 15. For i = 1000 this is 1 + (166 + 4) % 5 = 1, a WallPlain.
        const char* kind = slot == 0 ? kKinds[0] : slot <= 4 ? kKinds[1 + (i / 6 + slot) % 5] : kKinds[6 + (i / 6) % 10];
        StructureSnapshot s;
        s.prefab = kind;
        // Cell centres lie 2 apart, x from 7 to 29 and z from -11 to 11. Cell 22 is column 10 of
        // row 1, so x = 27 and z = -9.
        s.position = {18 - 11 + 2.0f * float(cell % 12), 0.2f + 2 * h->FloorDifference * float(floor),
                      -11 + 2.0f * float(cell / 12)};
        // The four walls share their cell's position and differ only in their turn of 0, 90, 180
        // or 270 degrees, which is what puts each on its own edge.
        s.rotation = Quaternion::Euler(0, slot >= 1 && slot <= 4 ? 90.0f * float(slot - 1) : 0, 0);
        s.level = floor;
        // Only accepted structures are counted, so the result can be below kStructures and is
        // printed as it is.
        if (h->CreateStructure(s)) ++made;
    }
    return made;
}


// Gives the mean time of one call in the quickest of seven batches. Taking the minimum drops
// batches that the scheduler or a cold cache slowed down. f runs 7 * calls times, and calls must
// not be zero.
template <class F> double BestMicros(F f, int calls) {
    double best = 1e30;
    for (int batch = 0; batch < 7; ++batch) {
        auto a = SteadyClock::now();
        for (int i = 0; i < calls; ++i)
            f();
        best = std::min(best, Ms(SteadyClock::now() - a) * 1000.0 / calls);
    }
    return best;
}

// Selects a table in build mode, takes the bounds of its placement collider, and times the
// handler's check and then the bare Bullet query on that box. When a needed object is missing it
// returns without printing.
void OverlapFigures(Game& g) {
    Device::Scope scope(*g.device);
    BuildingHandler* h = BuildingHandler::Instance();
    StructureHandler* catalogue = StructureHandler::Instance();
    int table = catalogue ? catalogue->FindByObjectName("Table") : -1;
    if (!h || table < 0) return;
    // This is the centre of column 6, row 6 on the ground floor, a cell BuildPlot has already
    // visited, so the check runs among neighbours and not on bare ground.
    h->pos = {19, 0.2f, 1};
    h->SelectObject(table);
    // The pending object and its bounds are read only after these frames have run.
    for (int i = 0; i < 5; ++i)
        g.device->Step(kFrame);
    GameObject* pending = h->pendingObj.Get();
    Collider* own = nullptr;
    // With no pending object the loop runs over an empty list and own stays null, which the test
    // below catches. If there are several CheckPlacement components, the last one's collider is
    // used.
    for (CheckPlacement* c : pending ? pending->GetComponentsInChildren<CheckPlacement>(true) : std::vector<CheckPlacement*>{})
        own = c->GetComponent<Collider>();
    auto* world = PhysicsWorld::Of(*g.device);
    if (!own || !world) return;
    Bounds b = own->GetBounds();
    bool overlaps = false;
    double check = BestMicros([&] { overlaps = h->PendingOverlapsStructure(); }, 2000);
    // Bullet's box shape takes half sizes. The bounds are aligned to the axes, so the probe needs
    // no rotation, and it is handed to the query without being added to the world.
    btBoxShape box(btVector3(b.extents.x, b.extents.y, b.extents.z));
    btCollisionObject probe;
    probe.setCollisionShape(&box);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(b.center.x, b.center.y, b.center.z)));
    int found = 0;
    double raw = BestMicros(
        [&] {
            // A new callback for each call starts the count afresh, so found holds the contacts of
            // one query and not a running total.
            CountContacts cb;
            world->Bullet().contactTest(&probe, cb);
            found = cb.n;
        },
        2000);
    std::printf("  overlap check of a pending table    %8.2f us  (overlaps: %s)\n", check, overlaps ? "yes" : "no");
    std::printf("  one raw contactTest, same box       %8.2f us  (%d contacts)\n", raw, found);
    std::printf("  ratio                               %8.2f x   (aim <= 1.2)\n", check / raw);
    // The pending table goes away before the later drawing and saving figures are taken, and the
    // extra frame lets the removal run its course.
    h->DeleteCurrentObject();
    g.device->Step(kFrame);
}

// The counts are read once after the last frame, while frameMs is a median over all 120. drawCalls
// includes the texture passes, which main subtracts to get the screen pass.
struct Drawn {
    int drawCalls = 0, shadowDrawCalls = 0, textureDrawCalls = 0, triangles = 0;
    size_t pairs = 0;
    double frameMs = 0;
};

Drawn DrawFigures(Game& g) {
    Drawn d;
    std::vector<double> frames;
    for (int i = 0; i < 120; ++i)
        frames.push_back(g.Step());
    d.frameMs = Median(frames);
    if (auto* render = g.device->GetModule<RenderModule>()) {
        d.drawCalls = render->Stats().drawCalls;
        d.shadowDrawCalls = render->Stats().shadowDrawCalls;
        d.textureDrawCalls = render->Stats().textureDrawCalls;
        d.triangles = render->Stats().triangles;
    }
    // Pairs are told apart by address, so two materials with equal settings still count as two.
    std::set<std::pair<const void*, const void*>> distinct;
    for (MeshRenderer* r : g.device->FindObjectsOfType<MeshRenderer>(false))
        distinct.insert({r->mesh.get(), r->GetMaterial().get()});
    d.pairs = distinct.size();
    return d;
}

} // namespace

int main(int argc, char** argv) {
    bool windowed = argc > 1 && std::strcmp(argv[1], "--windowed") == 0;
    // The process id keeps runs at the same time apart, and remove_all clears what an earlier
    // process with the same id may have left.
    fs::path dir = fs::temp_directory_path() / ("bramble-bench-building-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    std::printf("building benchmark: %d catalogue structures of 16 kinds on a plot%s\n", kStructures,
                windowed ? ", drawn" : "");
    Drawn empty, full;
    double saveMs = 0, atomicMs = 0, worstLoad = 0, worstLoadEmpty = 0;
    int made = 0;
    size_t bytes = 0;
    {
        // The block ends this game before the second one starts from a copy of its save file.
        Game g(dir / "a", windowed);
        std::vector<double> emptyLoad = g.Load();
        // The first frame of the load is left out of the worst one. With fewer than two frames the
        // figure is 0.
        worstLoadEmpty = emptyLoad.size() > 1 ? *std::max_element(emptyLoad.begin() + 1, emptyLoad.end()) : 0;
        // The empty plot has to be drawn before BuildPlot, as this game is never emptied again.
        if (windowed) empty = DrawFigures(g);
        made = BuildPlot(g);
        for (int i = 0; i < 10; ++i)
            g.Step();
        OverlapFigures(g);
        if (windowed) full = DrawFigures(g);
        Device::Scope scope(*g.device);
        std::vector<double> saves, atomics;
        // Saves and plain writes take turns, so a change in the disk's speed touches both medians
        // alike.
        for (int i = 0; i < 5; ++i) {
            auto a = SteadyClock::now();
            if (PlotSaveSystem* plot = PlotSaveSystem::Instance()) plot->SavePlotData(false);
            saves.push_back(Ms(SteadyClock::now() - a));
            // Reading the file back falls outside both timings, and gives the plain write exactly
            // the bytes the save produced.
            std::string text = FileIO::ReadAll(dir / "a" / PlotStore::kFileName).value_or("");
            bytes = text.size();
            a = SteadyClock::now();
            FileIO::WriteAtomic(dir / "plain.json", text);
            atomics.push_back(Ms(SteadyClock::now() - a));
        }
        saveMs = Median(saves);
        atomicMs = Median(atomics);
    }
    std::printf("  structures placed                   %8d\n", made);
    {
        // Only the save file is carried over, so what the second game rebuilds comes from that
        // file and not from other data of the first.
        fs::create_directories(dir / "b");
        fs::copy_file(dir / "a" / PlotStore::kFileName, dir / "b" / PlotStore::kFileName);
        Game g(dir / "b", false);
        std::vector<double> load = g.Load();
        worstLoad = load.size() > 1 ? *std::max_element(load.begin() + 1, load.end()) : 0;
        Device::Scope scope(*g.device);
        // This counts CheckPlacement components found after the load, to be held against the
        // number placed above.
        std::printf("  structures rebuilt                  %8zu\n", g.device->FindObjectsOfType<CheckPlacement>().size());
    }
    std::printf("  save (%zu bytes)                %8.2f ms\n", bytes, saveMs);
    std::printf("  atomic write of the same bytes      %8.2f ms\n", atomicMs);
    // The small floor keeps the division defined if the plain write is too quick to register.
    std::printf("  ratio save / atomic                 %8.2f x   (aim <= 2.5)\n", saveMs / std::max(atomicMs, 1e-6));
    std::printf("  worst frame of the load: empty %.2f ms, built-up %.2f ms   (aim <= 4 ms)\n", worstLoadEmpty,
                worstLoad);
    if (windowed) {
        // The screen pass on its own: a texture camera (the mirror) is a pass of its own.
        std::printf("  draw calls, screen pass: empty island %d, built-up %d; shadow pass %d, %d; "
                    "texture passes %d, %d\n",
                    empty.drawCalls - empty.textureDrawCalls, full.drawCalls - full.textureDrawCalls,
                    empty.shadowDrawCalls, full.shadowDrawCalls, empty.textureDrawCalls, full.textureDrawCalls);
        std::printf("  triangles drawn (all passes but shadow): empty %d, built-up %d\n", empty.triangles,
                    full.triangles);
        std::printf("  mesh-and-material pairs in view:   empty %zu, built-up %zu\n", empty.pairs, full.pairs);
        std::printf("  frame time (median of 120):        empty %.2f ms, built-up %.2f ms\n", empty.frameMs,
                    full.frameMs);
    }
    fs::remove_all(dir);
    return 0;
}
