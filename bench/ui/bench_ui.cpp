// Per-frame costs of the screen canvas, tweens and animators, headless. Prints figures; never fails.
#include "engine/animation/Animator.h"
#include "engine/core/Device.h"
#include "engine/tween/TweenModule.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiModule.h"
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

using namespace bramble;
using Steady = std::chrono::steady_clock;

namespace {

// Puts three separate loads on the engine and prints a line of average times for each: a canvas
// full of panels under a moving pointer, a crowd of scale tweens, and a crowd of animators that
// keep switching state. Every load builds a Device of its own, keeps its Scope open throughout,
// advances it in fixed steps of 1/60 s and divides the elapsed time by the number of frames. The
// loads run one after another at growing sizes and share nothing but a temporary data directory,
// which is removed after the last of them.
double Micros(Steady::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
}

// Logging is off so that it stays out of the timings, and the seed is fixed so that runs can be
// compared.
DeviceOptions Options(const std::filesystem::path& dir) {
    DeviceOptions o;
    o.dataDir = dir;
    o.echoLog = false;
    o.logToDataFolder = false;
    o.seed = 1;
    return o;
}

// A screen of `panels` prompt-like panels, each an image, a label and a button.
void CanvasFrames(int panels, const std::filesystem::path& dir) {
    Device device(Options(dir));
    Device::Scope scope(device);
    auto& ui = device.AddModule<UiModule>();
    int frame = 0;
    // The source captures the frame counter by reference, so the timed loop below moves the
    // pointer just by counting. The counter stays at 0 during warm-up. In the timed frames a touch
    // begins at 0, 20, 40 and so on, and moves in between.
    ui.SetInputSource([&] {
        UiInputFrame f;
        f.hasMouse = true;
        f.mousePosition = {float(frame % 1280), float(frame % 720)};
        f.touches.push_back({0,
                             {float((frame * 7) % 1280), 300},
                             {},
                             frame % 20 == 0 ? UiPointerPhase::Began : UiPointerPhase::Moved});
        return f;
    });
    GameObject* root = device.CreateObject("Canvas");
    root->AddComponent<Canvas>();
    for (int i = 0; i < panels; ++i) {
        GameObject* p = device.CreateObject("Panel", &root->transform());
        auto* rt = p->AddComponent<RectTransform>();
        // Scatters the panels without random numbers: x runs from -900 to 899 and y from -500 to
        // 499. Panel 3 lands at 111 - 900 = -789 and 159 - 500 = -341. As 37 shares no factor with
        // 1800, x repeats only after 1800 panels.
        rt->anchoredPosition = {float((i * 37) % 1800 - 900), float((i * 53) % 1000 - 500)};
        rt->sizeDelta = {220, 90};
        p->AddComponent<Image>()->color = Color(0.2f, 0.3f, 0.4f, 0.9f);
        p->AddComponent<Button>();
        GameObject* l = device.CreateObject("Label", &p->transform());
        l->AddComponent<RectTransform>()->Stretch();
        auto* t = l->AddComponent<Text>();
        t->text = "Golden Apple " + std::to_string(i);
        t->fontSize = 28;
        t->alignment = TextAlignment::MiddleCenter;
    }
    // Untimed frames, so that first-time set-up does not weigh on the average.
    for (int i = 0; i < 10; ++i)
        device.Step(1.0f / 60.0f);
    constexpr int kFrames = 200;
    auto t0 = Steady::now();
    for (frame = 0; frame < kFrames; ++frame)
        device.Step(1.0f / 60.0f);
    double step = Micros(Steady::now() - t0) / kFrames;
    ui.BuildDrawList(); // glyphs rasterised once
    t0 = Steady::now();
    size_t vertices = 0;
    // No step runs between these passes, so they time drawing alone; the vertex count printed is
    // the last pass's.
    for (int i = 0; i < kFrames; ++i)
        vertices = ui.BuildDrawList().Vertices().size();
    double build = Micros(Steady::now() - t0) / kFrames;
    t0 = Steady::now();
    int hits = 0;
    // The probe points run in slanted lines over the screen, for example (300, 180) at i = 300.
    // Counting the hits also shows how many tests met a panel and how many met nothing.
    for (int i = 0; i < 1000; ++i)
        hits += ui.RaycastTop({float(i % 1280), float((i * 3) % 720)}) != nullptr;
    double ray = Micros(Steady::now() - t0) / 1000;
    std::printf("canvas %5d panels: frame (layout + input) %8.1f us, draw list %8.1f us (%zu vertices), "
                "pointer test %6.2f us (%d/1000 hit)\n",
                panels, step, build, vertices, ray, hits);
}

void Tweens(int count, const std::filesystem::path& dir) {
    Device device(Options(dir));
    Device::Scope scope(device);
    auto& tweens = device.AddModule<TweenModule>();
    std::vector<GameObject*> objects;
    for (int i = 0; i < count; ++i)
        objects.push_back(device.CreateObject("T"));
    auto t0 = Steady::now();
    int frames = 0;
    // Sixteen frames last about 0.267 s, just longer than the 0.25 s tween, so one round's tweens
    // can finish before the next round starts. The clock is already running, so the cost of
    // starting tweens is spread over the 64 frames too.
    for (int round = 0; round < 4; ++round) {
        for (auto* g : objects)
            tweens.ScaleTo(g, {2, 2, 2}, 0.25f).SetEase(Ease::EaseOutBack);
        for (int i = 0; i < 16; ++i, ++frames)
            device.Step(1.0f / 60.0f);
    }
    std::printf("tweens %6d running: %8.1f us per frame\n", count, Micros(Steady::now() - t0) / frames);
}

void Animators(int count, const std::filesystem::path& dir) {
    Device device(Options(dir));
    Device::Scope scope(device);
    auto c = std::make_shared<AnimatorController>();
    c->AddBool("Open");
    // The pose finds its target by name, so it must match the Door child made under each Gate
    // below.
    c->AddState({"Closed", {{"Door", Vector3(0, 0, 0), Quaternion::Identity(), std::nullopt}}, {}, 0.5f});
    c->AddState({"Open", {{"Door", Vector3(0, 2, 0), Quaternion::Euler(0, 90, 0), std::nullopt}}, {}, 0.5f});
    c->AddTransition("Closed", "Open", {{"Open", AnimatorConditionMode::If}});
    c->AddTransition("Open", "Closed", {{"Open", AnimatorConditionMode::IfNot}});
    std::vector<Animator*> animators;
    for (int i = 0; i < count; ++i) {
        GameObject* g = device.CreateObject("Gate");
        device.CreateObject("Door", &g->transform());
        auto* a = g->AddComponent<Animator>();
        // All animators get the same controller, while the Open flag is set on each animator
        // separately.
        a->SetController(c);
        animators.push_back(a);
    }
    device.Step(1.0f / 60.0f);
    auto t0 = Steady::now();
    int frames = 0;
    // Even rounds set Open and odd rounds clear it, so every round asks for a change of state.
    // Four rounds of 40 frames give 160 frames, and the SetBool calls are inside the timing.
    for (int round = 0; round < 4; ++round) {
        for (auto* a : animators)
            a->SetBool("Open", round % 2 == 0);
        for (int i = 0; i < 40; ++i, ++frames)
            device.Step(1.0f / 60.0f);
    }
    std::printf("animators %4d blending: %8.1f us per frame\n", count, Micros(Steady::now() - t0) / frames);
}

} // namespace

int main() {
    // The process id keeps runs at the same time out of each other's directory.
    auto dir = std::filesystem::temp_directory_path() / ("bramble-bench-ui-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    for (int n : {50, 200, 1000})
        CanvasFrames(n, dir);
    for (int n : {100, 1000})
        Tweens(n, dir);
    for (int n : {50, 500})
        Animators(n, dir);
    std::filesystem::remove_all(dir);
}
