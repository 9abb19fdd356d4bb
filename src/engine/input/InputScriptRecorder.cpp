/*
 * Turns the input that the InputModule reports into script text, writing lines only for what
 * changed. OnFrameStart hands each change to Line, which puts frame_ in front and keeps count of
 * the bytes. frame_ advances on idle frames too, so gaps in the numbering keep the timing.
 * OnShutdown adds the line that marks how long the recording ran.
 */
#include "engine/input/InputScriptRecorder.h"
#include "engine/core/Device.h"
#include "engine/input/InputModule.h"
#include "engine/input/InputScript.h"
#include <cstdio>

namespace bramble {

namespace {
// Nine significant digits are enough for a float to be read back as exactly the same value.
std::string Num(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.9g", double(v));
    return buf;
}
const char* const kButtons[] = {"left", "right", "middle"};
} // namespace

InputScriptRecorder::InputScriptRecorder(std::filesystem::path path) : path_(std::move(path)) {
    out_.open(path_, std::ios::binary | std::ios::trunc);
    if (out_) out_ << "# recorded input: frame command arguments\n";
}

// Of the 64 spare bytes, 42 cover the header, which bytes_ leaves out, and at most 11 go to the
// closing line, as in "215999 end" with its newline.
void InputScriptRecorder::Line(Device& device, const std::string& text) {
    if (full_ || !out_) return;
    std::string line = std::to_string(frame_) + " " + text + "\n";
    // Room is kept for the closing line.
    if (bytes_ + line.size() + 64 > InputScript::kMaxFileBytes) {
        full_ = true;
        device.GetLog().Warning("input recording " + path_.string() +
                                " reached its size limit; recording stopped");
        return;
    }
    bytes_ += line.size();
    out_ << line;
}

void InputScriptRecorder::OnFrameStart(Device& device) {
    InputModule* input = device.GetModule<InputModule>();
    if (!input || !out_ || frame_ >= InputScript::kMaxFrames) return;
    for (const Touch& t : input->Touches()) {
        std::string id = std::to_string(t.fingerId);
        switch (t.phase) {
        case TouchPhase::Began:
        case TouchPhase::Moved:
            Line(device, "touch " + id + " " + Num(t.position.x) + " " + Num(t.position.y));
            break;
        case TouchPhase::Ended:
            Line(device, "up " + id);
            break;
        case TouchPhase::Canceled:
            Line(device, "cancel " + id);
            break;
        case TouchPhase::Stationary:
            break;
        }
    }
    Vector2 mouse = input->MousePosition();
    // mouseKnown_ forces a line on the first frame, so the starting position is stated even when
    // it equals mouse_'s default.
    if (!mouseKnown_ || !(mouse == mouse_)) {
        Line(device, "mouse " + Num(mouse.x) + " " + Num(mouse.y));
        mouse_ = mouse;
        mouseKnown_ = true;
    }
    for (int b = 0; b < 3; ++b) {
        if (input->GetMouseButtonDown(b)) Line(device, std::string("press ") + kButtons[b]);
        if (input->GetMouseButtonUp(b)) Line(device, std::string("release ") + kButtons[b]);
    }
    Vector2 wheel = input->MouseScrollDelta();
    if (!(wheel == Vector2{})) Line(device, "wheel " + Num(wheel.x) + " " + Num(wheel.y));
    // Starts at 1 to pass over KeyCode::None.
    for (int k = 1; k < kKeyCodeCount; ++k) {
        if (input->GetKeyDown(KeyCode(uint16_t(k)))) Line(device, "keydown #" + std::to_string(k));
        if (input->GetKeyUp(KeyCode(uint16_t(k)))) Line(device, "keyup #" + std::to_string(k));
    }
    ++frame_;
}

void InputScriptRecorder::OnShutdown(Device& device) {
    if (!out_) return;
    full_ = false; // the closing line always has its reserved room
    if (frame_ > 0) {
        // frame_ is the number of the next frame: after 91 frames it is 91, and the script ends
        // with "90 end".
        --frame_; // the last frame recorded
        Line(device, "end");
    }
    out_.close();
    if (!out_) device.GetLog().Error("input recording " + path_.string() + " could not be written");
}

} // namespace bramble
