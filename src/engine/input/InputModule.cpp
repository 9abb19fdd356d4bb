/*
 * Turns queued platform events or one scripted frame into the input state that is read during a
 * frame. OnFrameStart first lets BeginFrame clear what lasted one frame, then feeds events through
 * Apply, the single place that interprets them. A scripted frame is first compared with the
 * previous one to produce such events, so both sources follow the same rules.
 */
#include "engine/input/InputModule.h"
#include <algorithm>

namespace bramble {

namespace {
// Text fields never need more than this per frame; a stuck key-repeat or a paste flood stops here.
constexpr size_t kMaxTextPerFrame = 4096;
} // namespace

Touch InputModule::GetTouch(int index) const {
    if (index < 0 || index >= int(touches_.size())) return Touch{};
    return touches_[size_t(index)];
}

Touch* InputModule::FindTouch(int id) {
    for (auto& t : touches_)
        if (t.fingerId == id) return &t;
    return nullptr;
}

// Ended and cancelled touches are dropped here, a frame after they were set, so readers get one
// frame to see them.
void InputModule::BeginFrame() {
    std::erase_if(touches_, [](const Touch& t) {
        return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
    });
    // Cleared only once the touch is gone, so IsEmulatedTouch still holds during the frame in
    // which it ends.
    if (!FindTouch(kEmulatedFinger)) emulatedDown_ = false;
    for (auto& t : touches_) {
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = {};
    }
    // Must follow the reset to Stationary, which would otherwise overwrite Ended.
    for (int id : endNextFrame_)
        if (Touch* t = FindTouch(id)) t->phase = TouchPhase::Ended;
    endNextFrame_.clear();
    mouseDown_ = mouseUp_ = 0;
    mouseDelta_ = wheel_ = {};
    keysDown_.reset();
    keysUp_.reset();
    text_.clear();
}

void InputModule::OnFrameStart(Device&) {
    BeginFrame();
    if (!frames_.empty()) {
        events_.clear();
        std::vector<InputEvent> evs;
        EventsFromFrame(frames_.front(), evs);
        // Replaced only after EventsFromFrame, which compares the new frame with the old
        // lastScripted_.
        lastScripted_ = std::move(frames_.front());
        frames_.pop_front();
        for (const auto& e : evs)
            Apply(e, false);
        return;
    }
    while (!events_.empty()) {
        InputEvent e = std::move(events_.front());
        events_.pop_front();
        Apply(e, true);
    }
}

void InputModule::Apply(const InputEvent& e, bool fromPlatform) {
    using T = InputEvent::Type;
    switch (e.type) {
    case T::TouchDown:
        if (Touch* t = FindTouch(e.id)) {
            // A finger id reused before its end was seen: treat it as a fresh touch next frame.
            t->deltaPosition += e.position - t->position;
            t->position = e.position;
            if (t->phase != TouchPhase::Began) t->phase = TouchPhase::Moved;
        } else {
            touches_.push_back({e.id, e.position, {}, TouchPhase::Began});
        }
        break;
    case T::TouchMove:
        if (Touch* t = FindTouch(e.id); t && !(e.position == t->position)) {
            // Deltas add up over several moves in a frame: x 10 to 13 to 20 gives 10. A touch in
            // phase Began keeps it, so its start is not hidden by a move.
            t->deltaPosition += e.position - t->position;
            t->position = e.position;
            if (t->phase == TouchPhase::Stationary) t->phase = TouchPhase::Moved;
        }
        break;
    case T::TouchUp:
    case T::TouchCancel:
        if (Touch* t = FindTouch(e.id)) {
            t->deltaPosition += e.position - t->position;
            t->position = e.position;
            // Ending it now would overwrite Began and readers would never see the touch start;
            // BeginFrame sets Ended in the next frame instead.
            if (t->phase == TouchPhase::Began)
                endNextFrame_.push_back(e.id); // seen as Began first
            else
                t->phase = e.type == T::TouchUp ? TouchPhase::Ended : TouchPhase::Canceled;
        }
        break;
    case T::MouseDown:
        // Buttons 0 to 7 are kept as mask bits, the same range that Bit accepts; button 2 is 1 <<
        // 2 = 4.
        if (e.id < 0 || e.id >= 8) break;
        mousePosition_ = e.position;
        mouseHeld_ |= 1u << e.id;
        mouseDown_ |= 1u << e.id;
        // The left button also plays the finger. The inner event goes in with fromPlatform false,
        // as scripted events do, and those never trigger emulation.
        if (fromPlatform && e.id == 0 && EmulatingTouch()) {
            emulatedDown_ = true;
            Apply({T::TouchDown, kEmulatedFinger, e.position, {}, KeyCode::None, {}}, false);
        }
        break;
    case T::MouseUp:
        if (e.id < 0 || e.id >= 8) break;
        mousePosition_ = e.position;
        mouseHeld_ &= ~(1u << e.id);
        mouseUp_ |= 1u << e.id;
        if (fromPlatform && e.id == 0 && EmulatingTouch())
            Apply({T::TouchUp, kEmulatedFinger, e.position, {}, KeyCode::None, {}}, false);
        break;
    case T::MouseMove:
        mouseDelta_ += e.delta;
        mousePosition_ = e.position;
        if (fromPlatform && (mouseHeld_ & 1u) && EmulatingTouch())
            Apply({T::TouchMove, kEmulatedFinger, e.position, {}, KeyCode::None, {}}, false);
        break;
    case T::MouseWheel:
        wheel_ += e.delta;
        break;
    case T::KeyDown:
        if (size_t(e.key) == 0 || size_t(e.key) >= kKeyCodeCount) break;
        // Only a key not yet held counts as pressed, so key repeat does not set keysDown_ again. A
        // press and release within one frame leave both the down and the up bit set.
        if (!keysHeld_.test(size_t(e.key))) keysDown_.set(size_t(e.key));
        keysHeld_.set(size_t(e.key));
        break;
    case T::KeyUp:
        if (size_t(e.key) == 0 || size_t(e.key) >= kKeyCodeCount) break;
        if (keysHeld_.test(size_t(e.key))) keysUp_.set(size_t(e.key));
        keysHeld_.reset(size_t(e.key));
        break;
    case T::Text:
        // A piece that does not fit is dropped whole, so no UTF-8 character is cut by the limit:
        // after 4090 bytes, 10 more are refused but 6 still fit.
        if (text_.size() + e.text.size() <= kMaxTextPerFrame) text_ += e.text;
        break;
    case T::FocusLost:
        // Whatever was held when the window lost focus will never report its release.
        keysUp_ |= keysHeld_;
        keysHeld_.reset();
        mouseUp_ |= mouseHeld_;
        mouseHeld_ = 0;
        for (auto& t : touches_)
            if (t.phase != TouchPhase::Ended) t.phase = TouchPhase::Canceled;
        break;
    }
}

// Runs after BeginFrame and before any Apply, so touches_ and mousePosition_ still describe the
// previous frame.
void InputModule::EventsFromFrame(const InputFrame& f, std::vector<InputEvent>& out) {
    using T = InputEvent::Type;
    const InputFrame& prev = lastScripted_;
    for (const auto& old : prev.touches) {
        // A cancelled finger was already reported as gone, so its absence now is not another lift.
        if (old.cancel) continue;
        bool still = std::any_of(f.touches.begin(), f.touches.end(),
                                 [&](const ScriptedTouch& t) { return t.fingerId == old.fingerId; });
        if (!still) {
            Touch* live = FindTouch(old.fingerId);
            // Lifting at the live position keeps the release from adding movement.
            out.push_back(
                {T::TouchUp, old.fingerId, live ? live->position : old.position, {}, KeyCode::None, {}});
        }
    }
    for (const auto& t : f.touches) {
        bool existed = FindTouch(t.fingerId) != nullptr;
        if (!existed)
            out.push_back({T::TouchDown, t.fingerId, t.position, {}, KeyCode::None, {}});
        else
            out.push_back({T::TouchMove, t.fingerId, t.position, {}, KeyCode::None, {}});
        if (t.cancel) out.push_back({T::TouchCancel, t.fingerId, t.position, {}, KeyCode::None, {}});
    }
    // Button events use the new position and come after the move, so a press lands where the
    // script put the mouse.
    Vector2 pos = f.mousePosition.value_or(mousePosition_);
    if (f.mousePosition && !(pos == mousePosition_))
        out.push_back({T::MouseMove, 0, pos, pos - mousePosition_, KeyCode::None, {}});
    for (int b = 0; b < 3; ++b) {
        // Compares one bit at a time: going from mask 1 to mask 2 releases left and presses right.
        bool was = (prev.mouseButtons >> b) & 1u, now = (f.mouseButtons >> b) & 1u;
        if (now && !was) out.push_back({T::MouseDown, b, pos, {}, KeyCode::None, {}});
        if (!now && was) out.push_back({T::MouseUp, b, pos, {}, KeyCode::None, {}});
    }
    if (!(f.wheel == Vector2{})) out.push_back({T::MouseWheel, 0, pos, f.wheel, KeyCode::None, {}});
    for (KeyCode k : prev.keysHeld)
        if (std::find(f.keysHeld.begin(), f.keysHeld.end(), k) == f.keysHeld.end())
            out.push_back({T::KeyUp, 0, {}, {}, k, {}});
    // Sent for each held key in every scripted frame; Apply ignores those already held, so only
    // the first one counts as a press.
    for (KeyCode k : f.keysHeld)
        out.push_back({T::KeyDown, 0, {}, {}, k, {}});
    if (!f.text.empty()) out.push_back({T::Text, 0, {}, {}, KeyCode::None, f.text});
}

} // namespace bramble
