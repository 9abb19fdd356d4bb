#pragma once
#include "engine/core/DeviceModule.h"
#include "engine/math/Vector2.h"
#include <cstdint>
#include <filesystem>
#include <fstream>

namespace bramble {

// Writes the input the device sees, frame by frame, as an input script that InputScriptPlayer
// replays. Stops writing (with one log line) once the file would pass the script size limit, so
// a forgotten recording cannot fill the disk.
class InputScriptRecorder : public DeviceModule {
public:
    explicit InputScriptRecorder(std::filesystem::path path);

    int Order() const override { return -40; } // right after the input module has sampled
    void OnFrameStart(Device& device) override;
    void OnShutdown(Device& device) override;

    bool IsOpen() const { return out_.is_open(); }
    // Writes what is buffered; the file is complete (with its "end" line) after shutdown.
    void Flush() { out_.flush(); }

private:
    void Line(Device& device, const std::string& text);

    std::filesystem::path path_;
    std::ofstream out_;
    int64_t frame_ = 0;
    uint64_t bytes_ = 0;
    bool full_ = false;
    bool mouseKnown_ = false;
    Vector2 mouse_;
};

} // namespace bramble
