#pragma once

namespace bramble {

class Device;

// The "MainMenu" scene: the menu canvas with its panels, the hidden loading screen, the
// connection manager the network game keeps.
void BuildMainMenu(Device& device);

} // namespace bramble
