#include "engine/net/NetworkSceneManager.h"
#include "engine/core/Device.h"
#include "engine/net/NetworkManager.h"

namespace bramble {

bool NetworkSceneManager::LoadScene(const std::string& name) {
    if (!manager_.IsHost()) {
        manager_.LogWarning("only the host loads a scene for every device; \"" + name + "\" not loaded");
        return false;
    }
    if (!manager_.device().Content().FindScene(name)) {
        manager_.LogError("no scene named \"" + name + "\"");
        return false;
    }
    // Objects that go with the old scene go on every device; telling each client about each
    // of them would only be noise.
    manager_.sceneChangePending_ = true;
    manager_.device().LoadScene(name);
    return true;
}

const std::string& NetworkSceneManager::ActiveNetworkScene() const {
    return manager_.networkScene_;
}

} // namespace bramble
