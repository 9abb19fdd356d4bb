/*
 * Plays a script by queueing one of its InputFrames per device frame, holding back until
 * startWhen_, if given, first returns true. After the last frame it queues a single empty one, so
 * released_ turns true one frame later than the script runs out.
 */
#include "engine/input/InputScriptPlayer.h"
#include "engine/core/Device.h"
#include "engine/input/InputModule.h"

namespace bramble {

void InputScriptPlayer::OnFrameStart(Device& device) {
    InputModule* input = device.GetModule<InputModule>();
    if (!input) return;
    if (!started_) {
        if (startWhen_ && !startWhen_()) return;
        started_ = true;
        device.GetLog().Info(Str("input script: started at frame ", device.GetTime().frameCount));
    }
    if (next_ < script_.frames.size()) {
        input->QueueFrame(script_.frames[next_]);
        stick_ = script_.sticks[next_];
        ++next_;
        return;
    }
    stick_.reset();
    if (!released_) {
        // Fingers, buttons and keys still held by the last line would otherwise stay down.
        InputFrame empty;
        // Without this the closing frame would carry InputFrame's own default position instead of
        // the pointer's current one.
        empty.mousePosition = input->MousePosition();
        input->QueueFrame(std::move(empty));
        released_ = true;
        device.GetLog().Info(Str("input script: finished after ", next_, " frames"));
    }
}

} // namespace bramble
