#pragma once
#include "engine/core/DeviceModule.h"
#include "engine/input/InputScript.h"
#include <functional>
#include <optional>

namespace bramble {

// Feeds a script to the device's InputModule, one frame per device frame, from the first frame
// after it is attached (or, with a start condition, the first frame it holds). When the script runs
// out everything it held is let go. Its start and end are logged, so a run can be followed.
class InputScriptPlayer : public DeviceModule {
public:
    explicit InputScriptPlayer(InputScript script, std::function<bool()> startWhen = {})
        : script_(std::move(script)), startWhen_(std::move(startWhen)) {}

    int Order() const override { return -60; } // just before the input module samples the frame
    void OnFrameStart(Device& device) override;

    // The scripted stick this frame; unset when the script does not drive it.
    std::optional<Vector2> Stick() const { return stick_; }
    bool Finished() const { return next_ >= script_.frames.size() && released_; }
    size_t FramesPlayed() const { return next_; }

private:
    InputScript script_;
    std::function<bool()> startWhen_;
    bool started_ = false;
    size_t next_ = 0;
    bool released_ = false;
    std::optional<Vector2> stick_;
};

} // namespace bramble
