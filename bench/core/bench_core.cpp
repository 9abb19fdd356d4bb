// Frame-step and routine costs of the engine core. Prints figures; never fails.
#include "engine/core/Device.h"
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

using namespace bramble;
using Steady = std::chrono::steady_clock;

namespace {

// The work is one increment, so what the timing shows is nearly all the cost of reaching the
// component. The write also gives the loop an effect.
class Trivial : public Component {
public:
    void OnFrame() override { ++ticks; }
    int ticks = 0;
};

// Loop never finishes: each resume goes once round and suspends again, so every started routine
// costs one resume per frame.
class Waiter : public Component {
public:
    Routine Loop() {
        for (;;)
            co_await NextFrame();
    }
};

double Seconds(Steady::duration d) {
    return std::chrono::duration<double>(d).count();
}

// Reads the VmRSS line that Linux keeps for the process, in kB. stol skips the blanks before the
// number and stops at the unit; -1 means the file or the line was not found.
long ResidentKb() {
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

// Both log outputs are off so that writing logs does not end up in the step times.
DeviceOptions Options(const std::filesystem::path& dir) {
    DeviceOptions o;
    o.dataDir = dir;
    o.echoLog = false;
    o.logToDataFolder = false;
    return o;
}

} // namespace

int main() {
    auto dir = std::filesystem::temp_directory_path() / ("bramble-bench-core-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const int kComponents = 10000;
    const int kFrames = 2000;

    // Taken before any device exists, to set against the figure with one empty device.
    long rssBefore = ResidentKb();
    double frameNs, plainNs, emptyStepNs, resumeNs;
    long rssEmptyDevice;
    {
        Device empty(Options(dir / "empty"));
        rssEmptyDevice = ResidentKb();
        auto t0 = Steady::now();
        for (int i = 0; i < kFrames; ++i)
            empty.Step(1.0f / 60.0f);
        // The empty step is measured first because both later blocks subtract it.
        emptyStepNs = Seconds(Steady::now() - t0) * 1e9 / kFrames;
    }
    {
        Device device(Options(dir / "frame"));
        Device::Scope scope(device);
        // The device owns the components, so these pointers hold only while it lives, and the
        // plain loop has to run inside the same block.
        std::vector<Trivial*> comps;
        for (int i = 0; i < kComponents; ++i)
            comps.push_back(device.CreateObject("o")->AddComponent<Trivial>());
        device.Step(1.0f / 60.0f); // first frames run
        auto t0 = Steady::now();
        for (int i = 0; i < kFrames; ++i)
            device.Step(1.0f / 60.0f);
        // Taking off the empty step leaves the components' share. A step of 50,000 ns with an
        // empty one of 10,000 ns gives 40,000 / 10,000 = 4 ns each.
        frameNs = (Seconds(Steady::now() - t0) * 1e9 / kFrames - emptyStepNs) / kComponents;

        // The baseline: a plain loop of virtual calls over the same components, in the same run.
        std::vector<Component*> plain(comps.begin(), comps.end());
        t0 = Steady::now();
        for (int f = 0; f < kFrames; ++f)
            for (Component* c : plain)
                c->OnFrame();
        // No device step runs in this loop, so there is nothing to subtract.
        plainNs = Seconds(Steady::now() - t0) * 1e9 / kFrames / kComponents;
    }
    {
        Device device(Options(dir / "routines"));
        Device::Scope scope(device);
        // One component carries all the routines, so the figure grows with resumes and not with
        // the number of components.
        auto* w = device.CreateObject("w")->AddComponent<Waiter>();
        for (int i = 0; i < kComponents; ++i)
            w->StartRoutine(w->Loop());
        device.Step(1.0f / 60.0f);
        auto t0 = Steady::now();
        for (int i = 0; i < 500; ++i)
            device.Step(1.0f / 60.0f);
        resumeNs = (Seconds(Steady::now() - t0) * 1e9 / 500 - emptyStepNs) / kComponents;
    }
    // The devices are all gone by now, each closed with its own block, so none still uses the
    // folder.
    std::filesystem::remove_all(dir);

    std::printf("empty device step:                  %8.0f ns\n", emptyStepNs);
    std::printf("frame tick, %d components:       %8.2f ns per component per frame (aim <= 5)\n", kComponents,
                frameNs);
    std::printf("plain virtual loop, same objects:   %8.2f ns per object\n", plainNs);
    std::printf("ratio frame tick / plain loop:      %8.2f x (aim <= 2)\n", frameNs / plainNs);
    std::printf("routine resume (NextFrame):         %8.2f ns per routine (aim <= 100)\n", resumeNs);
    std::printf("resident memory, process start:     %8ld kB\n", rssBefore);
    std::printf("resident memory, empty device:      %8ld kB (aim <= 30 MB)\n", rssEmptyDevice);
    return 0;
}
