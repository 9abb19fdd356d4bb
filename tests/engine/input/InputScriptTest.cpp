/*
 * Covers text input scripts from parsing to playback. Parse turns lines of frame number and
 * command into one InputFrame and one optional stick value per frame, and Load does the same from
 * a file with its own checks. The recording test runs a session of platform events with a recorder
 * attached, loads the written file, plays it on a second device, and compares text snapshots of
 * the input frame by frame. Scratch gives the tests a shared folder, which is removed by those
 * that clean up after themselves.
 */
#include "engine/input/InputScript.h"
#include "engine/core/Device.h"
#include "engine/input/InputModule.h"
#include "engine/input/InputScriptPlayer.h"
#include "engine/input/InputScriptRecorder.h"
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <unistd.h>

namespace bramble {
namespace {

std::filesystem::path Scratch(const std::string& name) {
    // The process id keeps test processes that run side by side out of each other's files.
    auto dir = std::filesystem::temp_directory_path() / ("bramble-inputscript-" + std::to_string(::getpid()));
    // Does nothing if the folder exists, and brings it back after an earlier test removed it.
    std::filesystem::create_directories(dir);
    return dir / name;
}

DeviceOptions Options() {
    DeviceOptions o;
    o.dataDir = Scratch("data");
    o.echoLog = false;
    o.logToDataFolder = false;
    o.seed = 1;
    return o;
}

InputScript MustParse(std::string_view text) {
    std::string error;
    std::optional<InputScript> s = InputScript::Parse(text, error);
    // A failed EXPECT does not stop the test, so the next line still needs a value to return. An
    // ASSERT would not compile here, because it returns void.
    EXPECT_TRUE(s) << error;
    return s ? *s : InputScript{};
}

TEST(InputScript, HeldStateCarriesOnAndOneFrameChangesDoNot) {
    InputScript s = MustParse("# a walk\n"
                              "0 touch 1 10 20\n"
                              "2 touch 1 15 20   # slides right\n"
                              "2 wheel 0 -1\n"
                              "2 keydown W\n"
                              "3 stick 0.5 0.5\n"
                              "4 cancel 1\n"
                              "4 keydown #27\n"
                              "5 stick off\n"
                              "5 press left\n"
                              "6 release left\n"
                              "6 keyup W\n"
                              "8 end\n");
    // Frames 0 to 8 make nine entries. Frames without a line of their own, such as 1 and 7, are
    // filled in from the state held before them.
    ASSERT_EQ(s.frames.size(), 9u);
    ASSERT_EQ(s.sticks.size(), 9u);
    ASSERT_EQ(s.frames[1].touches.size(), 1u);
    EXPECT_EQ(s.frames[1].touches[0].position, (Vector2{10, 20}));
    EXPECT_EQ(s.frames[2].touches[0].position, (Vector2{15, 20}));
    EXPECT_EQ(s.frames[2].wheel, (Vector2{0, -1}));
    // The wheel turn belongs to frame 2 alone; a held value would scroll again on each later
    // frame.
    EXPECT_EQ(s.frames[3].wheel, Vector2{});
    EXPECT_EQ(s.frames[3].keysHeld, std::vector<KeyCode>{KeyCode::W});
    // A cancelled touch stays in the list for its own frame, carrying the flag, and is gone in
    // frame 5.
    ASSERT_EQ(s.frames[4].touches.size(), 1u);
    EXPECT_TRUE(s.frames[4].touches[0].cancel);
    EXPECT_TRUE(s.frames[5].touches.empty());
    // W from frame 2 and the key given by number as "#27".
    EXPECT_EQ(s.frames[4].keysHeld.size(), 2u);
    // An unset stick differs from a stick at zero: it has no value before frame 3, nor from "stick
    // off" in frame 5 onward.
    EXPECT_FALSE(s.sticks[2]);
    EXPECT_EQ(s.sticks[4], (Vector2{0.5f, 0.5f}));
    EXPECT_FALSE(s.sticks[5]);
    EXPECT_EQ(s.frames[5].mouseButtons, 1u);
    EXPECT_EQ(s.frames[6].mouseButtons, 0u);
    // W was released in frame 6, and the key given by number has no keyup, so it is held to the
    // end.
    EXPECT_EQ(s.frames[8].keysHeld, std::vector<KeyCode>{KeyCode(27)});
}

TEST(InputScript, BadLinesAreRefusedWithTheirLineNumber) {
    struct Case {
        const char* text;
        const char* says;
    } cases[] = {
        {"0 touch 1 10 20\n\n1 jump\n", "line 3: unknown command \"jump\""},
        {"x touch 1 1 1\n", "line 1: expected a frame number"},
        {"5 mouse 1 1\n4 mouse 2 2\n", "line 2: frame 4 goes back in time"},
        {"0 touch 1 ten 20\n", "line 1: usage: FRAME touch"},
        {"0 touch 1 nan 20\n", "line 1: usage: FRAME touch"},
        {"0 up 3\n", "line 1: finger 3 is not down"},
        {"0 keydown NoSuchKey\n", "line 1: usage: FRAME keydown"},
        {"0 press thumb\n", "line 1: usage: FRAME press"},
        {"0 end\n1 mouse 0 0\n", "line 2: nothing may follow \"end\""},
        {"7\n", "line 1: a frame number needs a command"},
        {"99999999999 mouse 0 0\n", "line 1: frame 99999999999 is past the limit"},
        {"-1 mouse 0 0\n", "line 1: expected a frame number"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(InputScript::Parse(c.text, error)) << c.text;
        EXPECT_NE(error.find(c.says), std::string::npos) << "got: " << error;
    }
}

TEST(InputScript, FilesThatAreMissingOrTooLargeAreRefused) {
    std::string error;
    EXPECT_FALSE(InputScript::Load(Scratch("missing.txt"), error));
    EXPECT_NE(error.find("cannot be read"), std::string::npos) << error;

    // The inner block below closes the stream, so the text is on disk before the file is resized.
    auto big = Scratch("big.txt");
    { std::ofstream(big) << "0 mouse 1 1\n"; }
    // Grows the file to one byte past the limit without having to write that much text.
    std::filesystem::resize_file(big, InputScript::kMaxFileBytes + 1);
    EXPECT_FALSE(InputScript::Load(big, error));
    EXPECT_NE(error.find("the limit is"), std::string::npos) << error;

    auto good = Scratch("good.txt");
    { std::ofstream(good) << "0 mouse 1 1\n1 bogus\n"; }
    EXPECT_FALSE(InputScript::Load(good, error));
    // Load puts the file name in front of the parser's message, and the line number is still that
    // of the bad line.
    EXPECT_NE(error.find("good.txt: input script line 2"), std::string::npos) << error;
    // Removes the whole scratch folder and not just the three files; Scratch creates it again when
    // next called.
    std::filesystem::remove_all(Scratch("").parent_path());
}

// What a frame's input looks like to the game, for comparing two runs.
std::string Snapshot(const InputModule& in) {
    std::ostringstream o;
    // Order, finger, phase, position and delta all go into the text, so a replay that differs in
    // any of them fails.
    for (const Touch& t : in.Touches())
        o << "t" << t.fingerId << ":" << int(t.phase) << "@" << t.position.x << "," << t.position.y << "d"
          << t.deltaPosition.x << "," << t.deltaPosition.y << " ";
    o << "m" << in.MousePosition().x << "," << in.MousePosition().y << " b" << in.GetMouseButton(0)
      << in.GetMouseButtonDown(0) << in.GetMouseButtonUp(0) << in.GetMouseButton(1) << " w"
      << in.MouseScrollDelta().y;
    // Each key adds three digits for held, down and up: a key pressed in this frame reads 110, and
    // one held since earlier reads 100.
    for (KeyCode k : {KeyCode::W, KeyCode::A, KeyCode::UpArrow, KeyCode::Escape})
        o << " k" << in.GetKey(k) << in.GetKeyDown(k) << in.GetKeyUp(k);
    return o.str();
}

TEST(InputScript, ARecordedSessionReplaysFrameForFrame) {
    auto file = Scratch("session.txt");
    std::vector<std::string> seen;
    {
        Device device(Options());
        InputModule& input = device.AddModule<InputModule>();
        // Writes the session to the file as the device steps; the events below go only to the
        // input module.
        device.AddModule<InputScriptRecorder>(file);
        using T = InputEvent::Type;
        // Platform events of a short session: a thumb, a mouse drag, the wheel, keys, a cancel.
        // One platform event; the fields a kind of event does not use stay at their defaults.
        auto Ev = [](T type, int id, Vector2 position = {}, Vector2 delta = {}, KeyCode key = KeyCode::None) {
            InputEvent e;
            e.type = type;
            e.id = id;
            e.position = position;
            e.delta = delta;
            e.key = key;
            return e;
        };
        // One inner list per frame. Finger 3 goes down and up within a single frame, and the empty
        // frames after it give the delayed end of that tap time to show. UpArrow is never
        // released, which the last check relies on.
        std::vector<std::vector<InputEvent>> frames = {
            {Ev(T::TouchDown, 1, {100, 100})},
            {Ev(T::TouchMove, 1, {104, 103}), Ev(T::KeyDown, 0, Vector2{}, Vector2{}, KeyCode::W)},
            {},
            {Ev(T::MouseMove, 0, {500, 300}, {10, 0}), Ev(T::MouseDown, 0, {500, 300}),
             Ev(T::TouchDown, 2, {600, 400})},
            {Ev(T::MouseMove, 0, {520, 310}, {20, 10}), Ev(T::MouseWheel, 0, Vector2{}, {0, 2}),
             Ev(T::TouchUp, 1, {104, 103})},
            {Ev(T::MouseUp, 0, {520, 310}), Ev(T::KeyUp, 0, Vector2{}, Vector2{}, KeyCode::W),
             Ev(T::TouchCancel, 2, {600, 400})},
            {Ev(T::KeyDown, 0, Vector2{}, Vector2{}, KeyCode::UpArrow), Ev(T::TouchDown, 3, {50, 60}),
             Ev(T::TouchUp, 3, {50, 60})},
            {},
            {},
        };
        for (auto& f : frames) {
            for (auto& e : f)
                input.QueueEvent(e);
            device.Step(1.0f / 60.0f);
            seen.push_back(Snapshot(input));
        }
        // The recording device is shut down, and then destroyed with this block, before the file
        // is read back.
        device.Shutdown();
    }
    std::string error;
    std::optional<InputScript> script = InputScript::Load(file, error);
    ASSERT_TRUE(script) << error;
    // One script frame per recorded step, including the empty ones at the end; without them the
    // replay would stop early.
    ASSERT_EQ(script->frames.size(), seen.size());

    Device replay(Options());
    InputModule& input = replay.AddModule<InputModule>();
    // The script is moved into the player, so the loop below counts by seen and not by script.
    auto& player = replay.AddModule<InputScriptPlayer>(std::move(*script));
    for (size_t i = 0; i < seen.size(); ++i) {
        // Step first and then take the snapshot, in the same order as when recording, or the
        // frames would be off by one.
        replay.Step(1.0f / 60.0f);
        EXPECT_EQ(Snapshot(input), seen[i]) << "frame " << i;
    }
    // Playing the last frame does not finish the script. The step after it does, and that step
    // also releases what was held.
    EXPECT_FALSE(player.Finished());
    replay.Step(1.0f / 60.0f);
    EXPECT_TRUE(player.Finished());
    EXPECT_FALSE(input.GetKey(KeyCode::UpArrow)) << "what the script held is let go at its end";
    std::filesystem::remove_all(file.parent_path());
}

TEST(InputScript, ThePlayerGivesTheStickOfEachFrame) {
    Device device(Options());
    device.AddModule<InputModule>();
    auto& player = device.AddModule<InputScriptPlayer>(MustParse("1 stick 0 1\n3 stick off\n4 end"));
    std::vector<bool> held;
    for (int i = 0; i < 6; ++i) {
        device.Step(1.0f / 60.0f);
        held.push_back(player.Stick().has_value());
    }
    // Step i plays frame i. The stick is set in frame 1, carries into frame 2 and is off in frame
    // 3; the last two steps, at the end and past it, have none.
    EXPECT_EQ(held, (std::vector<bool>{false, true, true, false, false, false}));
}

} // namespace
} // namespace bramble
