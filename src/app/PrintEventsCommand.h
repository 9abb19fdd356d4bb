#pragma once
#include <optional>

namespace bramble {

// `bramblecrest --print-events FROM COUNT [--event-odds a,b,..] [--cloud-project-id TEXT]`: prints
// the event schedule without a window. Returns the exit code when the command line asks for it.
std::optional<int> RunPrintEventsCommand(int argc, char** argv);

} // namespace bramble
