// Figures for the plot save and load: a plot of 10,000 objects, each with a few components and
// two children, saved, parsed and rebuilt. Prints figures and ratios; never fails.
#include "engine/core/Device.h"
#include "engine/storage/FileIO.h"
#include "persistence/PlotCapture.h"
#include "persistence/PlotReader.h"
#include "persistence/PlotRebuilder.h"
#include "persistence/PlotStore.h"
#include "persistence/PlotWriter.h"
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <malloc.h>
#include <simdjson.h>
#include <sys/wait.h>
#include <unistd.h>

namespace bramble {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The largest saved component of the bench, mixing numbers, text, references and lists of
// references. Run varies four numbers and the time text from pot to pot; the references stay unset
// and the lists empty.
class BenchPotScript : public Component {
public:
    bool isGoldPot = false;
    int FruitID = 0;
    int GrowingStage = 0;
    int TimesHarvested = 0;
    Ref<GameObject> FruitPrefab;
    std::vector<Ref<GameObject>> FruitGrowingSpots;
    Ref<GameObject> GrownFruit;
    std::vector<Ref<GameObject>> GrowthStages;
    std::vector<Ref<GameObject>> AllLeaves;
    std::vector<Ref<GameObject>> AllWoods;
    int GrowthProgress = 0;
    int MaxHarvests = 3;
    int TimeChange = 0;
    std::string LastGrowthTime;
    BRAMBLE_FIELDS(BenchPotScript, isGoldPot, FruitID, GrowingStage, TimesHarvested, FruitPrefab,
                   FruitGrowingSpots, GrownFruit, GrowthStages, AllLeaves, AllWoods, GrowthProgress,
                   MaxHarvests, TimeChange, LastGrowthTime)
    bool SavedWithPlot() const override { return true; }
};

// Sits beside the pot script and refers to it, so each record holds a set reference between two
// components of one object.
class BenchPotDetector : public Component {
public:
    Ref<Component> plantpot;
    Ref<GameObject> uiPanelPrefab;
    float yOffset = 2.5f;
    bool isHidden = false;
    BRAMBLE_FIELDS(BenchPotDetector, plantpot, uiPanelPrefab, yOffset, isHidden)
    bool SavedWithPlot() const override { return true; }
};

// The smallest case: a component with a single number, where the cost per component outweighs that
// of its data.
class BenchPlacement : public Component {
public:
    int BuildingLevel = 0;
    BRAMBLE_FIELDS(BenchPlacement, BuildingLevel)
    bool SavedWithPlot() const override { return true; }
};

// Sits on the two children of a pot, so the plot holds 20,000 of these, with their references left
// unset.
class BenchStructureDetector : public Component {
public:
    Ref<Component> structuremovescript;
    Ref<GameObject> uiPanelPrefab;
    Ref<GameObject> instantiatedPanel;
    float yOffset = 1.0f;
    BRAMBLE_FIELDS(BenchStructureDetector, structuremovescript, uiPanelPrefab, instantiatedPanel, yOffset)
    bool SavedWithPlot() const override { return true; }
};

// Run calls this for the source device and again for the rebuild target, so that both know the
// template by the same name.
void RegisterBenchTemplate(Device& device) {
    device.Content().RegisterTemplate("BenchPlantPot", [](GameObject& root) {
        auto* pot = root.AddComponent<BenchPotScript>();
        auto* detector = root.AddComponent<BenchPotDetector>();
        detector->plantpot = pot;
        root.AddComponent<BenchPlacement>();
        for (const char* name : {"PotSoil", "PromptAnchor"}) {
            // Parented to the root on creation. With two children a pot is three objects and five
            // components, so 10,000 pots make 30,000 objects.
            GameObject* child = root.device().CreateObject(name, &root.transform());
            child->transform().SetLocalPosition({0, 0.5f, 0.25f});
            child->AddComponent<BenchStructureDetector>();
        }
    }, {.savedWithPlot = true});
}

// Visits every value of the document without building anything: what simdjson itself needs.
size_t Walk(simdjson::ondemand::value v) {
    namespace od = simdjson::ondemand;
    // Counts the value itself, then whatever it contains; keys are not counted. {"a":1,"b":[2,3]}
    // gives 5: the object, 1, the array, 2 and 3. An error ends the walk of that value and returns
    // the count so far.
    size_t n = 1;
    od::json_type type;
    if (v.type().get(type)) return n;
    if (type == od::json_type::object) {
        od::object o;
        if (v.get_object().get(o)) return n;
        for (auto f : o) {
            od::field field;
            // On-demand parsing moves forward through the text, so a field is taken once and
            // handled completely, nested values included, before the next one.
            if (std::move(f).get(field)) break;
            std::string_view key;
            // The key is unescaped though its text is not used, because a real reader has to pay
            // for that as well.
            if (field.unescaped_key().get(key)) break;
            n += Walk(field.value());
        }
    } else if (type == od::json_type::array) {
        od::array a;
        if (v.get_array().get(a)) return n;
        for (auto e : a) {
            od::value item;
            if (e.get(item)) break;
            n += Walk(item);
        }
    } else if (type == od::json_type::string) {
        // On-demand values are decoded when asked for. Without this call, and the matching one for
        // numbers, the walk would skip the decoding that a reader must do.
        std::string_view s;
        if (v.get_string().get(s)) return n;
    } else if (type == od::json_type::number) {
        double d;
        if (v.get_double().get(d)) return n;
    }
    return n;
}

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// The best of several runs: the machine may be busy with other work, and the least disturbed
// run is the fairest for comparing two operations.
template <class F> double Best(int runs, F&& f) {
    // Larger than any real time, so the first run replaces it.
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        auto a = Clock::now();
        // Whatever the callable builds is also destroyed inside it, so the time includes freeing
        // the result.
        f();
        best = std::min(best, Ms(Clock::now() - a));
    }
    return best;
}

// The best of several runs of two operations taken in turn, for their ratio: a busy machine then
// slows both alike instead of whichever happened to run during the disturbance.
template <class A, class B> std::pair<double, double> BestInTurn(int runs, A&& a, B&& b) {
    double bestA = 1e300, bestB = 1e300;
    for (int i = 0; i < runs; ++i) {
        auto t0 = Clock::now();
        a();
        // One reading ends the first operation and starts the second. The two minima are kept
        // apart and may come from different rounds.
        auto t1 = Clock::now();
        b();
        auto t2 = Clock::now();
        bestA = std::min(bestA, Ms(t1 - t0));
        bestB = std::min(bestB, Ms(t2 - t1));
    }
    return {bestA, bestB};
}

size_t HeapInUse() {
    // Large blocks are mapped outside the heap and counted in hblkhd, so both fields are needed;
    // with uordblks alone a big buffer would be missed.
    struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

// Returns the number behind a key in the status file, or 0 if no line starts with it. The key
// includes the colon: for "VmRSS:    5120 kB" the conversion skips the blanks and stops at the
// unit, giving 5120.
long StatusKb(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::strlen(key));
    return 0;
}

// Run in a fresh process so that the peak resident size belongs to the load alone. The peak
// counter is reset first: a process started from a large one inherits its peak.
int LoadOnly(const char* folder) {
    Log log;
    // Standard output carries the one line that Run parses, so log text must stay out of it.
    log.SetEcho(false);
    // Writing 5 resets the peak counter to the present size. The temporary stream closes at the
    // end of the statement, so the reset is done before the baseline is read on the next line.
    std::ofstream("/proc/self/clear_refs") << "5";
    long before = StatusKb("VmRSS:");
    PlotStore store(folder, log);
    PlotLoadResult loaded = store.Load();
    // The order of the three numbers must match the sscanf in Run. The peak is read after the
    // load, so it covers the parse as well as the finished records.
    std::printf("%ld %ld %zu\n", before, StatusKb("VmHWM:"), loaded.plot.savedObjects.size());
    return 0;
}

// The stages depend on each other: the saves leave the file that the load stage reads, the parsed
// result feeds the copy and the rebuild, and the memory stage comes after that result is dropped.
int Run(const char* self) {
    constexpr int kObjects = 10000;
    // The process id keeps two runs at the same time out of each other's files.
    fs::path dir = fs::temp_directory_path() / ("bramble-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    DeviceOptions options;
    options.dataDir = dir;
    options.echoLog = false;
    options.logToDataFolder = false;
    options.seed = 7;
    Device device(options);
    RegisterBenchTemplate(device);

    std::vector<GameObject*> objects;
    objects.reserve(kObjects);
    for (int i = 0; i < kObjects; ++i) {
        // Lays the pots out as 100 columns by 100 rows; i / 100 is an integer division. Pot 1234
        // stands at x = 34 * 1.37 = 46.58, y = 2 * 0.25 = 0.5 and z = 12 * 0.91 = 10.92, turned by
        // 154 degrees.
        GameObject* g = device.Instantiate(
            "BenchPlantPot", Vector3(float(i % 100) * 1.37f, 0.25f * float(i % 7), float(i / 100) * 0.91f),
            Quaternion::Euler(0, float(i % 360), 0));
        auto* pot = g->GetComponent<BenchPotScript>();
        // The values repeat with different periods, so neighbouring records differ while each run
        // still writes the same plot.
        pot->FruitID = i % 40;
        pot->GrowingStage = i % 4;
        pot->TimesHarvested = i % 3;
        pot->GrowthProgress = (i * 7) % 100;
        // The minutes run from 10 to 59, so the text has the same length in each record.
        pot->LastGrowthTime = "2026-12-23 03:" + std::to_string(10 + i % 50) + ":00";
        g->GetComponent<BenchPlacement>()->BuildingLevel = i % 5;
        objects.push_back(g);
    }

    Log log;
    log.SetEcho(false);
    PlotStore store(dir, log);
    store.Load();
    // Makes one record per pot, with the children inside it, and a new PlotData on each call, so a
    // timed run pays for building and freeing the whole set.
    auto capture = [&] {
        PlotData plot;
        plot.savedObjects.reserve(objects.size());
        for (GameObject* g : objects)
            plot.savedObjects.push_back(CaptureObject(*g, true));
        return plot;
    };
    // These two are the fixed inputs of the stages below: the serialise and store timings reuse
    // the plot, while the atomic write, parse, depth scan and walk reuse the text.
    PlotData plot = capture();
    std::string text = PlotWriter::Write(plot);
    double sizeMb = double(text.size()) / (1 << 20);
    std::printf("plot: %d objects, %zu records with children, file %.2f MiB\n", kObjects,
                plot.savedObjects.size(), sizeMb);

    const int runs = 9;
    double tCapture = Best(runs, [&] { PlotData p = capture(); });
    double tSerialize = Best(runs, [&] { std::string s = PlotWriter::Write(plot); });
    double tStoreSave = Best(runs, [&] { store.Save(plot); });
    double tFullSave = Best(runs, [&] { store.Save(capture()); });
    // A file of its own, so that the bare write does not replace the store's file, which the load
    // stage reads later.
    fs::path plain = dir / "plain.json";
    // Taken in turn because their ratio is the figure with an aim.
    auto [tDirectSave, tAtomic] = BestInTurn(
        runs, [&] { store.SaveObjects(objects); }, [&] { FileIO::WriteAtomic(plain, text); });
    std::printf("\nsave\n");
    std::printf("  capture from the scene       %8.2f ms\n", tCapture);
    std::printf("  serialise                    %8.2f ms  (%.0f MiB/s)\n", tSerialize,
                sizeMb / tSerialize * 1000);
    std::printf("  store save (write + backup)  %8.2f ms\n", tStoreSave);
    std::printf("  capture + store save         %8.2f ms\n", tFullSave);
    std::printf("  atomic write of the bytes    %8.2f ms  (write, fsync, rename)\n", tAtomic);
    std::printf("  ratio store save / atomic    %8.2f x\n", tStoreSave / tAtomic);
    std::printf("  scene written straight       %8.2f ms  (the save path: scene to file)\n", tDirectSave);
    std::printf("  ratio scene save / atomic    %8.2f x  (aim <= 2.5)\n", tDirectSave / tAtomic);
    std::printf("  ratio capture + save / atomic %7.2f x\n", tFullSave / tAtomic);

    PlotReader reader;
    // Kept beyond the timings, as the source of the deep copy and of the rebuild. This first read
    // also brings the file into the page cache, so the timed reads do not depend on the disk.
    PlotReadResult parsed = reader.ReadFile(store.MainPath());
    double tRead = Best(runs, [&] { PlotReadResult r = reader.ReadFile(store.MainPath()); });
    // The copy builds the same records without looking at any text, which makes it the yardstick
    // for the parse.
    auto [tParse, tCopy] = BestInTurn(
        runs, [&] { PlotReadResult r = reader.Parse(text); }, [&] { PlotData copy = parsed.plot; });
    size_t values = 0;
    simdjson::ondemand::parser walkParser;
    // simdjson may read a little past the end of its input, so it needs a padded copy. Parser and
    // copy are made outside the timed part.
    simdjson::padded_string padded(text);
    double tWalk = Best(runs, [&] {
        simdjson::ondemand::document doc;
        if (walkParser.iterate(padded).get(doc)) return;
        simdjson::ondemand::object root;
        if (doc.get_object().get(root)) return;
        // Reset in each run, so the printed number is the count of one walk and not the sum of
        // nine.
        values = 0;
        for (auto f : root) {
            simdjson::ondemand::field field;
            if (std::move(f).get(field)) break;
            values += Walk(field.value());
        }
    });
    int depth = 0;
    double tDepth = Best(runs, [&] { depth = PlotReader::NestingDepth(text, 1 << 20); });
    std::printf("\nload\n");
    std::printf("  read file + parse            %8.2f ms  (%.0f MiB/s)\n", tRead, sizeMb / tRead * 1000);
    std::printf("  parse from memory            %8.2f ms\n", tParse);
    std::printf("  deep copy of the records     %8.2f ms\n", tCopy);
    std::printf("  of which the depth pre-scan  %8.2f ms  (depth %d)\n", tDepth, depth);
    std::printf("  simdjson walk, no records    %8.2f ms  (%zu values; the floor of any simdjson reader)\n",
                tWalk, values);
    std::printf("  ratio parse / deep copy      %8.2f x  (aim <= 2)\n", tParse / tCopy);
    std::printf("  ratio read+parse / deep copy %8.2f x\n", tRead / tCopy);

    // Rebuild on a fresh device, as the load routine would, timing every frame's batch.
    {
        DeviceOptions o2 = options;
        // A folder of its own below the main one: the two devices share no data, and the final
        // clean-up removes both.
        o2.dataDir = dir / "rebuild";
        Device target(o2);
        RegisterBenchTemplate(target);
        // The rebuilder is given the address of this counter, so it is declared first and outlives
        // the rebuilder.
        int countUntilDelay = 0;
        PlotRebuilder rebuilder(target, parsed.plot, {}, &countUntilDelay);
        std::vector<double> frames;
        bool more = true;
        while (more) {
            auto a = Clock::now();
            // The last call, the one that returns false, is timed too, so the list has at least
            // one entry and the worst and median lookups below are valid.
            more = rebuilder.RunBatch();
            frames.push_back(Ms(Clock::now() - a));
        }
        // Sorted to read the worst from the end and the median from the middle; with four frames,
        // index 2 is the upper of the two middle ones.
        std::vector<double> sorted = frames;
        std::sort(sorted.begin(), sorted.end());
        double total = 0;
        for (double f : frames)
            total += f;
        std::printf("\nrebuild\n");
        std::printf("  frames                       %8zu  (%zu objects created)\n", frames.size(),
                    rebuilder.Created().size());
        std::printf("  worst frame (30 records)     %8.3f ms  (aim <= 4)\n", sorted.back());
        std::printf("  median frame                 %8.3f ms\n", sorted[sorted.size() / 2]);
        std::printf("  total                        %8.2f ms\n", total);
    }

    // Peak memory of a load: allocated bytes in this process while the parsed result and the
    // parser's buffers are alive, and the peak resident size of a fresh process that only loads.
    parsed = {};
    {
        // A new reader starts without buffers from earlier parses, so what it allocates falls
        // inside the measured difference.
        PlotReader fresh;
        malloc_trim(0);
        // The source device, the plot and its text are still alive and counted here, so only the
        // difference from this value has a meaning.
        size_t before = HeapInUse();
        PlotReadResult r = fresh.ReadFile(store.MainPath());
        size_t during = HeapInUse() - before;
        std::printf("\nmemory of a load (file %.2f MiB)\n", sizeMb);
        std::printf("  heap in use after parse      %8.2f MiB  (%.2f x the file; parser buffers included)\n",
                    double(during) / (1 << 20), double(during) / double(text.size()));
        // Moves the records out so that they survive while the reader and its buffers are freed;
        // they must stay alive until the next heap reading.
        PlotReadResult keep = std::move(r);
        fresh.~PlotReader();
        // Builds a new reader in the same storage, because the block will run the destructor of
        // this variable again at its end.
        new (&fresh) PlotReader();
        size_t records = HeapInUse() - before;
        std::printf("  records alone                %8.2f MiB  (%.2f x the file)\n",
                    double(records) / (1 << 20), double(records) / double(text.size()));
    }
    int pipeFd[2];
    if (::pipe(pipeFd) == 0) {
        pid_t child = ::fork();
        // The child sends its standard output into the pipe and replaces itself with a load-only
        // process. If that fails, _exit leaves without flushing the output text copied from the
        // parent, which would otherwise be written twice.
        if (child == 0) {
            ::dup2(pipeFd[1], 1);
            ::close(pipeFd[0]);
            ::execl(self, self, "--load-only", dir.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(pipeFd[1]);
        // Filled with zeros and read one byte short, so the text is terminated for sscanf.
        char buf[256] = {};
        // The parent has closed its write end by now, so a child that dies without printing gives
        // end of file here instead of blocking the read.
        ssize_t n = ::read(pipeFd[0], buf, sizeof buf - 1);
        ::close(pipeFd[0]);
        ::waitpid(child, nullptr, 0);
        long before = 0, peak = 0;
        size_t count = 0;
        // The line is printed when all three numbers arrived; a failed child or an empty answer
        // leaves it out.
        if (n > 0 && std::sscanf(buf, "%ld %ld %zu", &before, &peak, &count) == 3) {
            // The status file counts in units of 1024 bytes.
            double grown = double(peak - before) * 1024;
            std::printf(
                "  peak resident growth         %8.2f MiB  (%.2f x the file, aim <= 8; fresh process, %zu "
                "objects)\n",
                grown / (1 << 20), grown / double(text.size()), count);
        }
    }

    std::error_code ec;
    fs::remove_all(dir, ec);
    return 0;
}

} // namespace
} // namespace bramble

int main(int argc, char** argv) {
    // With this flag the program is the child started by Run: it loads the folder, prints its
    // numbers and ends.
    if (argc == 3 && std::strcmp(argv[1], "--load-only") == 0) return bramble::LoadOnly(argv[2]);
    // Names the running binary whatever the working directory or the way it was started, so the
    // child can execute it again.
    return bramble::Run("/proc/self/exe");
}
