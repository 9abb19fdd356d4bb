// Figures for the real game on a populated plot: 2,000 structures made from the game's own
// templates, saved into the plot file and loaded by the game as a player's plot is. Each figure
// is taken on the empty island and on the populated plot in the same process, three runs each,
// and printed as min / median / max with the ratio of the medians. Prints figures; never fails.
//
//   bench_plot              headless (no window, no picture)
//   bench_plot --windowed   with a window (needs DISPLAY): frame times with drawing, draw calls
//   bench_plot --load       one load of the populated plot, its slowest frames (to profile)
//   bench_plot --heap       the live heap one structure of each template costs, and its parts
//   bench_plot --idle|--walk [--windowed] [--empty]   the populated plot (or the empty island),
//                           standing or walking for a long while (to profile)
//   bench_plot --write-plot DIR   writes the populated plot into DIR (a data folder) and ends
//   ... --runs N            N runs instead of 3 (a windowed run on a software renderer takes minutes)
#include "../support/BenchGame.h"
#include "app/AppOptions.h"
#include "app/GameApp.h"
#include "content/Content.h"
#include "engine/core/Device.h"
#include "engine/input/InputModule.h"
#include "engine/input/InputScript.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderModule.h"
#include "engine/storage/FileIO.h"
#include "flow/GameStartScript.h"
#include "persistence/PlotCapture.h"
#include "persistence/PlotSaveSystem.h"
#include "persistence/PlotWriter.h"
#include "player/PlayerHandler.h"
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <malloc.h>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace bramble {
namespace {

namespace fs = std::filesystem;
using Clock = bench::SteadyClock;
using bench::kFrame;
using bench::Median;
using bench::Ms;
constexpr Vector3 kPlotCenter{18, 0, 0};
constexpr float kPlotSide = 22.0f; // the soil square, inside its fence
constexpr Vector3 kWalkStart = kPlotCenter + Vector3{3, 1, -10};

long ResidentKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

// The plot of the benchmark: the game's structure templates, in the mix a built-up plot has.
struct Mix {
    const char* name;
    int count;
};
constexpr Mix kMix[] = {{"SmallPlantPot", 450}, {"LargePlantPot", 450}, {"WoodCrate", 400},
                        {"GardenLamp", 400},    {"StoneWall", 198},     {"StorageShelf", 34},
                        {"StorageCrate", 34},   {"PaintMachine", 34}};

// Writes the populated plot file: every structure made on a scratch device of the real game,
// laid out on a grid over the plot, captured and written as a save writes them.
size_t WritePopulatedPlot(const fs::path& folder) {
    DeviceOptions o;
    o.name = "maker";
    o.dataDir = folder / "maker";
    o.echoLog = false;
    o.logToDataFolder = false;
    o.headless = true;
    Device maker(o);
    Device::Scope scope(maker);
    RegisterContent(maker);
    // Crates are bodies once the plot has loaded: two layers of them on one half of the plot,
    // a crate's width apart, so that they come to rest. The fixed structures stand on the other
    // half, closer than a player would put them, their volumes overlapping.
    std::vector<std::string> fixed;
    int crates = 0;
    for (const Mix& m : kMix)
        for (int i = 0; i < m.count; ++i) {
            if (std::strcmp(m.name, "WoodCrate") == 0)
                ++crates;
            else
                fixed.push_back(m.name);
        }
    for (size_t i = 0; i < fixed.size(); ++i)
        std::swap(fixed[i], fixed[(i * 7919) % fixed.size()]);
    const float x0 = kPlotCenter.x - kPlotSide / 2, z0 = kPlotCenter.z - kPlotSide / 2;
    PlotData plot;
    auto add = [&](const std::string& name, Vector3 at, float turn) {
        if (GameObject* g = maker.Instantiate(name, at, Quaternion::Euler(0, turn, 0)))
            plot.savedObjects.push_back(CaptureObject(*g, true));
    };
    for (int i = 0; i < crates; ++i) {
        int layer = i / 200, at = i % 200;
        add("WoodCrate",
            {x0 + 0.6f + float(at % 10) * 1.1f, 0.2f + float(layer) * 1.02f,
             z0 + 0.6f + float(at / 10) * 1.1f},
            0);
    }
    const int across = 29, down = 56; // over the other half
    for (size_t i = 0; i < fixed.size(); ++i) {
        float x = kPlotCenter.x + 0.3f + (float(i % across) + 0.5f) * (kPlotSide / 2 - 0.3f) / across;
        float z = z0 + (float(i / across % down) + 0.5f) * kPlotSide / down;
        add(fixed[i], {x, 0.25f, z}, float(i % 4) * 90);
    }
    fs::create_directories(folder);
    std::string text = PlotWriter::Write(plot);
    FileIO::WriteAtomic(folder / PlotStore::kFileName, text);
    return text.size();
}

struct Session : bench::BenchGame {
    Session(const fs::path& dataDir, bool windowed) : BenchGame(dataDir, windowed) {}
    // Starts the game scene and steps until playing; every frame's time from the scene load on.
    std::vector<double> Load() {
        std::vector<double> frames = LoadScene();
        // Let what the load released come to rest (crates fall onto the soil): two seconds
        // without a simulation step, or at most half a minute.
        if (auto* world = PhysicsWorld::Of(*device))
            for (int i = 0, quiet = 0; i < 1800 && quiet < 120; ++i) {
                uint64_t steps = world->SimulatedSteps();
                Step();
                quiet = world->SimulatedSteps() == steps ? quiet + 1 : 0;
            }
        return frames;
    }
    PlayerHandler* Player() { return device->GetInstance<PlayerHandler>(); }
    // Puts the player on the half of the plot where the fixed structures stand (walking into the
    // crates would measure crates being pushed about, not a walk) and queues five seconds of walking
    // forward, then sideways.
    void StartWalk() {
        PlayerHandler* p = Player();
        if (!p) return;
        Device::Scope scope(*device);
        p->transform().SetPosition(kWalkStart);
        Keys("0 keydown W\n150 keyup W\n150 keydown D\n299 keyup D");
    }
    void Keys(std::string_view script) {
        std::string error;
        std::optional<InputScript> parsed = InputScript::Parse(script, error);
        auto* input = device->GetModule<InputModule>();
        if (!parsed || !input) return;
        for (const InputFrame& f : parsed->frames)
            input->QueueFrame(f);
    }
};

// Plain values, so that a measuring child process can hand them over through a pipe.
struct Figures {
    double loadFrames = 0;
    double idleMs = 0, walkMs = 0; // median frame
    double walkedM = 0;            // the player's path while walking
    double sweepsPerFrame = 0;     // the controller's sweeps per walking frame
    double worstLoadMs = 0;
    long residentKb = 0;
    size_t pairs = 0, colliders = 0;
    int drawCalls = 0, shadowDrawCalls = 0;
    int idleShadowsKept = 0; // idle frames that kept the last shadow map
    size_t distinctPairs = 0;
    double saveMs = 0, atomicMs = 0; // the game's save path and an atomic write of its bytes
    double findMs = 0, textMs = 0;   // of the save: finding the plot's objects, writing their text
    double longestBatchMs = 0;       // the rebuild's own part of its longest load frame
    double longestRecordMs = 0;      // its slowest single record
};

Figures Measure(const fs::path& dataDir, bool windowed, bool save) {
    Figures f;
    Session s(dataDir, windowed);
    std::vector<double> load = s.Load();
    // The first frame is the scene load itself, which builds the island; the load of the plot
    // is what follows.
    f.loadFrames = double(load.size());
    f.worstLoadMs = load.size() > 1 ? *std::max_element(load.begin() + 1, load.end()) : 0;
    if (PlotSaveSystem* plot = s.device->GetInstance<PlotSaveSystem>(); plot && plot->Rebuilder())
    {
        f.longestBatchMs = plot->Rebuilder()->LongestBatchMs();
        f.longestRecordMs = plot->Rebuilder()->LongestRecordMs();
    }
    std::vector<double> idle;
    auto* render = s.device->GetModule<RenderModule>();
    for (int i = 0; i < 300; ++i) {
        idle.push_back(s.Step());
        if (render) f.idleShadowsKept += render->Stats().shadowMapsReused;
    }
    f.idleMs = Median(idle);
    if (PlayerHandler* p = s.Player()) {
        s.StartWalk();
        std::vector<double> walk;
        Vector3 last = kWalkStart;
        auto* world = PhysicsWorld::Of(*s.device);
        uint64_t sweeps = world ? world->SweepCount() : 0;
        for (int i = 0; i < 300; ++i) {
            walk.push_back(s.Step());
            Vector3 at = p->transform().Position();
            f.walkedM += double((at - last).Magnitude());
            last = at;
        }
        f.walkMs = Median(walk);
        if (world) f.sweepsPerFrame = double(world->SweepCount() - sweeps) / double(walk.size());
    }
    f.residentKb = ResidentKb();
    if (auto* world = PhysicsWorld::Of(*s.device)) {
        f.pairs = world->SimulationPairCount();
        f.colliders = world->ColliderCount();
    }
    if (render) {
        s.Step();
        // The screen pass on its own: a texture camera (the mirror) is a pass of its own.
        f.drawCalls = render->Stats().drawCalls - render->Stats().textureDrawCalls;
        f.shadowDrawCalls = render->Stats().shadowDrawCalls;
    }
    std::set<std::pair<const void*, const void*>> distinct;
    for (MeshRenderer* r : s.device->FindObjectsOfType<MeshRenderer>(false))
        distinct.insert({r->mesh.get(), r->GetMaterial().get()});
    f.distinctPairs = distinct.size();
    if (save) {
        Device::Scope scope(*s.device);
        PlotSaveSystem* plot = PlotSaveSystem::Instance();
        std::vector<double> saves, atomics;
        fs::path plain = dataDir / "plain.json";
        for (int i = 0; i < 5 && plot; ++i) {
            auto a = Clock::now();
            plot->SavePlotData(false);
            saves.push_back(Ms(Clock::now() - a));
            std::string text = FileIO::ReadAll(dataDir / PlotStore::kFileName).value_or("");
            a = Clock::now();
            FileIO::WriteAtomic(plain, text);
            atomics.push_back(Ms(Clock::now() - a));
        }
        f.saveMs = Median(saves);
        f.atomicMs = Median(atomics);
        // Its parts: finding what the plot holds, and writing the text (no file).
        std::vector<double> finds, texts;
        for (int i = 0; i < 5 && plot; ++i) {
            auto a = Clock::now();
            std::optional<std::vector<GameObject*>> objects = plot->FindPlotObjects();
            finds.push_back(Ms(Clock::now() - a));
            std::string text;
            a = Clock::now();
            if (objects) PlotWriter::WriteObjects(*objects, text);
            texts.push_back(Ms(Clock::now() - a));
        }
        f.findMs = Median(finds);
        f.textMs = Median(texts);
    }
    return f;
}

// Each measurement runs in a fresh process of its own (the program started again, not a fork:
// a forked child's resident set counts the pages it shares with this process, which has built
// the populated plot), so that its resident memory is its own. The figures come back through a
// pipe.
Figures MeasureApart(const fs::path& dataDir, bool windowed, bool save) {
    Figures f;
    int fds[2];
    std::fflush(stdout); // a child must not print the parent's buffered lines again
    if (::pipe(fds) != 0) return Measure(dataDir, windowed, save);
    pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        std::string fd = std::to_string(fds[1]);
        ::execl("/proc/self/exe", "bench_plot", "--measure", dataDir.c_str(), windowed ? "1" : "0",
                save ? "1" : "0", fd.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    if (::read(fds[0], &f, sizeof f) != ssize_t(sizeof f)) std::fprintf(stderr, "a measurement failed\n");
    ::close(fds[0]);
    ::waitpid(child, nullptr, 0);
    return f;
}

// The measuring process: its figures go to the pipe it was given.
int MeasureInto(const char* dataDir, bool windowed, bool save, int fd) {
    Figures mine = Measure(dataDir, windowed, save);
    return ::write(fd, &mine, sizeof mine) == ssize_t(sizeof mine) ? 0 : 1;
}

struct Spread {
    double min = 0, median = 0, max = 0;
};
Spread Of(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    if (v.empty()) return {};
    return {v.front(), v[v.size() / 2], v.back()};
}

void Row(const char* what, const std::vector<double>& empty, const std::vector<double>& full,
         const char* unit, const char* aim) {
    Spread e = Of(empty), p = Of(full);
    std::printf("  %-26s empty %8.3f / %8.3f / %8.3f  plot %8.3f / %8.3f / %8.3f %s  ratio %5.2fx %s\n", what,
                e.min, e.median, e.max, p.min, p.median, p.max, unit, e.median > 0 ? p.median / e.median : 0,
                aim);
}

// Loads the populated plot (or the empty island) and stands still (or walks) for a while: a run to
// profile. Drawn runs take fewer frames: on the software renderer a frame takes a tenth of a second.
int Idle(bool walk, bool windowed, bool emptyIsland) {
    fs::path dir = fs::temp_directory_path() / ("bramble-bench-plot-" + std::to_string(::getpid()));
    if (emptyIsland)
        fs::create_directories(dir);
    else
        WritePopulatedPlot(dir);
    {
        Session s(dir, windowed);
        s.Load();
        auto* world = PhysicsWorld::Of(*s.device);
        uint64_t steps = world->SimulatedSteps(), shortSteps = world->TriggerOnlySteps();
        const int frames = windowed ? 400 : 30000;
        std::vector<double> times;
        for (int i = 0; i < frames; ++i) {
            if (walk && i % 300 == 0) s.StartWalk();
            times.push_back(s.Step());
            if (i % 10000 == 9999)
                std::printf("%llu ", (unsigned long long)(world->SimulatedSteps() - steps));
        }
        std::printf("simulated steps while idle: %llu (%llu of them testing moved trigger pairs only)\n",
                    (unsigned long long)(world->SimulatedSteps() - steps),
                    (unsigned long long)(world->TriggerOnlySteps() - shortSteps));
        int awake = 0;
        for (Rigidbody* rb : s.device->FindObjectsOfType<Rigidbody>(false))
            if (!rb->IsKinematic() && !rb->IsSleeping()) ++awake;
        std::printf("bodies awake: %d\n", awake);
        std::printf("median frame %.3f ms\n", Median(times));
        if (auto* render = s.device->GetModule<RenderModule>())
            std::printf("draw calls: screen %d, texture passes %d, shadow %d; triangles %d\n",
                        render->Stats().drawCalls - render->Stats().textureDrawCalls,
                        render->Stats().textureDrawCalls, render->Stats().shadowDrawCalls,
                        render->Stats().triangles);
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
    return 0;
}

size_t HeapInUse() {
    struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

// The live heap one structure of each template costs once it stands in the game and a physics
// tick has taken it in, and what it is made of: where a plot's memory goes.
int HeapByTemplate() {
    fs::path dir = fs::temp_directory_path() / ("bramble-bench-plot-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    {
        Session s(dir, false);
        s.Load();
        constexpr int kEach = 100;
        // Each template apart (4 m between them), then the pots as close as the plot has them.
        std::vector<std::pair<Mix, float>> rows;
        for (const Mix& m : kMix)
            rows.push_back({m, 4.0f});
        rows.push_back({kMix[0], 0.4f});
        for (const auto& [m, apart] : rows) {
            Device::Scope scope(*s.device);
            malloc_trim(0);
            size_t before = HeapInUse();
            std::map<std::string, int> parts;
            int objects = 0;
            for (int i = 0; i < kEach; ++i) {
                GameObject* g = s.device->Instantiate(
                    m.name, Vector3(-200.0f - float(i % 10) * apart, 0, 100.0f * apart + float(i / 10) * apart),
                    Quaternion::Identity());
                if (!g || i) continue;
                std::vector<const Transform*> pending{&g->transform()};
                while (!pending.empty()) {
                    const Transform* t = pending.back();
                    pending.pop_back();
                    ++objects;
                    for (const auto& c : t->gameObject().Components())
                        ++parts[c->TypeName()];
                    for (const Transform* child : t->Children())
                        pending.push_back(child);
                }
            }
            // Past the ticks after which what was placed rests again.
            for (int i = 0; i < 30; ++i)
                s.Step();
            double kb = double(HeapInUse() - before) / kEach / 1024;
            std::printf("%-14s %.1f m apart: %6.1f KB each; %d objects:", m.name, apart, kb, objects);
            for (const auto& [name, n] : parts)
                std::printf(" %s %d", name.c_str(), n);
            std::printf("\n");
        }
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
    return 0;
}

// Loads the populated plot once and prints its slowest frames: a run to profile the load.
int LoadOnce() {
    fs::path dir = fs::temp_directory_path() / ("bramble-bench-plot-" + std::to_string(::getpid()));
    WritePopulatedPlot(dir);
    {
        Session s(dir, false);
        std::vector<double> frames = s.LoadScene();
        std::vector<double> sorted(frames.begin() + (frames.empty() ? 0 : 1), frames.end());
        std::sort(sorted.rbegin(), sorted.rend());
        std::printf("load: %zu frames; slowest", frames.size());
        for (size_t i = 0; i < sorted.size() && i < 8; ++i)
            std::printf(" %.2f", sorted[i]);
        std::printf(" ms\n");
        // Which frames went over the 4 ms a load frame may take, to find what they did.
        for (size_t i = 1; i < frames.size(); ++i)
            if (frames[i] > 4) std::printf("  frame %zu: %.2f ms\n", i, frames[i]);
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
    return 0;
}

int Run(bool windowed, int runs) {
    fs::path root = fs::temp_directory_path() / ("bramble-bench-plot-" + std::to_string(::getpid()));
    fs::path emptyDir = root / "empty", plotDir = root / "plot";
    fs::create_directories(emptyDir);
    size_t fileBytes = WritePopulatedPlot(plotDir);
    int structures = 0;
    for (const Mix& m : kMix)
        structures += m.count;
    std::printf("bench_plot (%s): %d structures of the game's templates, plot file %.2f MiB; min / median / "
                "max of %d runs\n",
                windowed ? "windowed" : "headless", structures, double(fileBytes) / (1 << 20), runs);

    std::vector<Figures> empty, full;
    for (int i = 0; i < runs; ++i) {
        empty.push_back(MeasureApart(emptyDir, windowed, false));
        // A fresh copy of the plot each run: the save of the run before replaced it.
        std::error_code ec;
        fs::remove(plotDir / (std::string(PlotStore::kFileName) + PlotStore::kBackupSuffix), ec);
        full.push_back(MeasureApart(plotDir, windowed, true));
        WritePopulatedPlot(plotDir);
        // Each run as it ends: a windowed run on the software renderer takes minutes.
        const Figures &e = empty.back(), &p = full.back();
        std::printf("  run %d: frame idle %.3f / %.3f ms, walking %.3f / %.3f ms, worst load frame %.2f / %.2f ms "
                    "(empty / plot)\n",
                    i + 1, e.idleMs, p.idleMs, e.walkMs, p.walkMs, e.worstLoadMs, p.worstLoadMs);
        std::fflush(stdout);
    }
    auto pick = [](const std::vector<Figures>& v, auto member) {
        std::vector<double> out;
        for (const Figures& f : v)
            out.push_back(double(member(f)));
        return out;
    };
    Row("frame, nothing moving", pick(empty, [](auto& f) { return f.idleMs; }),
        pick(full, [](auto& f) { return f.idleMs; }), "ms", "(aim <= 1.2x)");
    Row("frame, one player walking", pick(empty, [](auto& f) { return f.walkMs; }),
        pick(full, [](auto& f) { return f.walkMs; }), "ms", "(aim <= 1.5x)");
    Row("distance walked", pick(empty, [](auto& f) { return f.walkedM; }),
        pick(full, [](auto& f) { return f.walkedM; }), "m ", "");
    Row("sweeps per walking frame", pick(empty, [](auto& f) { return f.sweepsPerFrame; }),
        pick(full, [](auto& f) { return f.sweepsPerFrame; }), "  ", "");
    Row("worst frame of the load", pick(empty, [](auto& f) { return f.worstLoadMs; }),
        pick(full, [](auto& f) { return f.worstLoadMs; }), "ms", "(aim: plot <= 4 ms)");
    Row("longest rebuild batch", pick(empty, [](auto& f) { return f.longestBatchMs; }),
        pick(full, [](auto& f) { return f.longestBatchMs; }), "ms", "(the rest of a load frame is the frame's own work)");
    Row("slowest single record", pick(empty, [](auto& f) { return f.longestRecordMs; }),
        pick(full, [](auto& f) { return f.longestRecordMs; }), "ms", "");
    Row("frames of the load", pick(empty, [](auto& f) { return f.loadFrames; }),
        pick(full, [](auto& f) { return f.loadFrames; }), "  ", "");
    Row("resident memory", pick(empty, [](auto& f) { return double(f.residentKb) / 1024; }),
        pick(full, [](auto& f) { return double(f.residentKb) / 1024; }), "MiB", "");
    double emptyRss = Of(pick(empty, [](auto& f) { return double(f.residentKb); })).median * 1024;
    double fullRss = Of(pick(full, [](auto& f) { return double(f.residentKb); })).median * 1024;
    std::printf("  resident memory of the plot / (1.5 x empty + file) %.2fx (aim <= 1)\n",
                fullRss / (1.5 * emptyRss + double(fileBytes)));
    std::printf("  physics: %zu colliders, %zu simulation pairs at rest (empty island: %zu, %zu)\n",
                full[0].colliders, full[0].pairs, empty[0].colliders, empty[0].pairs);
    if (windowed) {
        std::printf("  draw calls (screen pass): empty %d + %d shadow, plot %d + %d shadow; distinct mesh and material "
                    "pairs on the plot %zu (aim: draws per pass <= distinct pairs)\n",
                    empty[0].drawCalls, empty[0].shadowDrawCalls, full[0].drawCalls, full[0].shadowDrawCalls,
                    full[0].distinctPairs);
        std::printf("  idle frames that kept the last shadow map: empty %d, plot %d of 300\n", empty[0].idleShadowsKept,
                    full[0].idleShadowsKept);
    } else
        std::printf("  distinct mesh and material pairs: empty %zu, plot %zu (draw calls: run --windowed)\n",
                    empty[0].distinctPairs, full[0].distinctPairs);
    Spread save = Of(pick(full, [](auto& f) { return f.saveMs; }));
    Spread atomic = Of(pick(full, [](auto& f) { return f.atomicMs; }));
    std::printf(
        "  save on the game's path    %8.3f / %8.3f / %8.3f ms; atomic write of its bytes %8.3f / %8.3f / "
        "%8.3f ms; ratio %.2fx (aim <= 2.5x)\n",
        save.min, save.median, save.max, atomic.min, atomic.median, atomic.max,
        atomic.median > 0 ? save.median / atomic.median : 0);
    Spread find = Of(pick(full, [](auto& f) { return f.findMs; }));
    Spread writing = Of(pick(full, [](auto& f) { return f.textMs; }));
    std::printf("    of which finding the plot's objects %8.3f / %8.3f / %8.3f ms, writing their text %8.3f / %8.3f / "
                "%8.3f ms\n",
                find.min, find.median, find.max, writing.min, writing.median, writing.max);
    std::error_code ec;
    fs::remove_all(root, ec);
    return 0;
}

} // namespace
} // namespace bramble

int main(int argc, char** argv) {
    auto has = [&](const char* flag) {
        for (int i = 1; i < argc; ++i)
            if (std::strcmp(argv[i], flag) == 0) return true;
        return false;
    };
    bool windowed = has("--windowed"), empty = has("--empty");
    // The benchmark's plot file in a data folder of its own, to look at in the game.
    if (argc > 2 && std::strcmp(argv[1], "--write-plot") == 0) return bramble::WritePopulatedPlot(argv[2]) > 0 ? 0 : 1;
    if (argc > 1 && std::strcmp(argv[1], "--idle") == 0) return bramble::Idle(false, windowed, empty);
    if (argc > 1 && std::strcmp(argv[1], "--walk") == 0) return bramble::Idle(true, windowed, empty);
    if (argc > 1 && std::strcmp(argv[1], "--load") == 0) return bramble::LoadOnce();
    if (argc == 6 && std::strcmp(argv[1], "--measure") == 0)
        return bramble::MeasureInto(argv[2], argv[3][0] == '1', argv[4][0] == '1', std::atoi(argv[5]));
    if (argc > 1 && std::strcmp(argv[1], "--heap") == 0) return bramble::HeapByTemplate();
    int runs = 3;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--runs") == 0) runs = std::clamp(std::atoi(argv[i + 1]), 1, 20);
    return bramble::Run(windowed, runs);
}
