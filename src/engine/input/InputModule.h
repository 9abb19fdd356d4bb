#pragma once
#include "engine/core/DeviceModule.h"
#include "engine/input/InputEvent.h"
#include "engine/input/InputFrame.h"
#include "engine/input/KeyCode.h"
#include "engine/input/Touch.h"
#include <bitset>
#include <deque>
#include <string>
#include <vector>

namespace bramble {

// Touches, mouse, keys and typed text, sampled once at the start of every frame. Two sources feed
// it: the platform queues events as they arrive (QueueEvent), and tests and headless runs queue
// whole frames (QueueFrame). A frame with a scripted state pending takes its input from the script
// and drops that frame's platform events, so scripted runs are reproducible.
class InputModule : public DeviceModule {
public:
    int Order() const override { return -50; }
    void OnFrameStart(Device& device) override;

    void QueueEvent(InputEvent event) { events_.push_back(std::move(event)); }
    void QueueFrame(InputFrame frame) { frames_.push_back(std::move(frame)); }
    size_t QueuedFrames() const { return frames_.size(); }

    // Desktop mice act as one finger (id 0) when the platform has no touch screen, so touch-driven
    // screens work with a mouse. Platform events only; scripts list their touches themselves.
    bool emulateTouchWithMouse = true;
    void SetPlatformHasTouch(bool hasTouch) { platformHasTouch_ = hasTouch; }
    bool PlatformHasTouch() const { return platformHasTouch_; }
    bool EmulatingTouch() const { return emulateTouchWithMouse && !platformHasTouch_; }

    // The mouse acting as a finger made this touch (it is no sign of a touch screen).
    bool IsEmulatedTouch(int fingerId) const { return emulatedDown_ && fingerId == kEmulatedFinger; }
    static constexpr int kEmulatedFinger = 0;

    int TouchCount() const { return int(touches_.size()); }
    // Out of range gives a default touch rather than a crash.
    Touch GetTouch(int index) const;
    const std::vector<Touch>& Touches() const { return touches_; }

    bool GetMouseButton(int button) const { return Bit(mouseHeld_, button); }
    bool GetMouseButtonDown(int button) const { return Bit(mouseDown_, button); }
    bool GetMouseButtonUp(int button) const { return Bit(mouseUp_, button); }
    Vector2 MousePosition() const { return mousePosition_; }
    Vector2 MouseDelta() const { return mouseDelta_; }
    Vector2 MouseScrollDelta() const { return wheel_; }

    bool GetKey(KeyCode key) const { return Test(keysHeld_, key); }
    bool GetKeyDown(KeyCode key) const { return Test(keysDown_, key); }
    bool GetKeyUp(KeyCode key) const { return Test(keysUp_, key); }
    bool AnyKeyDown() const { return keysDown_.any() || mouseDown_ != 0; }
    // UTF-8 text typed this frame, for text fields.
    const std::string& InputString() const { return text_; }

private:
    static bool Bit(unsigned mask, int b) { return b >= 0 && b < 8 && (mask >> b) & 1u; }
    static bool Test(const std::bitset<kKeyCodeCount>& s, KeyCode k) {
        return size_t(k) < s.size() && s.test(size_t(k));
    }
    void BeginFrame();
    void Apply(const InputEvent& e, bool fromPlatform);
    void EventsFromFrame(const InputFrame& frame, std::vector<InputEvent>& out);
    Touch* FindTouch(int id);

    std::deque<InputEvent> events_;
    std::deque<InputFrame> frames_;
    InputFrame lastScripted_;
    bool platformHasTouch_ = false;
    bool emulatedDown_ = false;
    std::vector<Touch> touches_;
    std::vector<int> endNextFrame_; // fingers that went down and up within one frame
    unsigned mouseHeld_ = 0, mouseDown_ = 0, mouseUp_ = 0;
    Vector2 mousePosition_, mouseDelta_, wheel_;
    std::bitset<kKeyCodeCount> keysHeld_, keysDown_, keysUp_;
    std::string text_;
};

} // namespace bramble
