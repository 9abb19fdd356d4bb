#pragma once
#include <string>

namespace bramble {

class NetworkManager;

// Loads a scene on every device of the game: the host loads it and its clients follow, now and
// when they join later. Objects placed in the scene are matched across devices by their order.
class NetworkSceneManager {
public:
    explicit NetworkSceneManager(NetworkManager& manager) : manager_(manager) {}
    // Host only; the scene replaces the current one at the end of this frame.
    bool LoadScene(const std::string& name);
    const std::string& ActiveNetworkScene() const;

private:
    NetworkManager& manager_;
};

} // namespace bramble
