#pragma once
#include "app/AppOptions.h"

namespace bramble {

class Device;

// Starts one device with the engine modules and the game's content, runs it until the window
// closes, the --frames count is reached or SIGTERM arrives, then ends it cleanly.
int RunGame(const AppOptions& options);

// Attaches the engine modules (physics, input, renderer, audio, network...) to a device.
void InstallEngineModules(Device& device, const AppOptions& options);
// --input-script and --record-input; false (logged) when a script is refused or cannot be written.
bool AttachInputScripts(Device& device, const AppOptions& options);

// Attaches hosting and joining to the online services and the command-line play of --single,
// --host, --join and --chat.
void InstallNetworkPlay(Device& device, const AppOptions& options);

} // namespace bramble
