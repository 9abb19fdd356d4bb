#include "content/Content.h"
#include "engine/core/Device.h"

namespace bramble {

void RegisterContent(Device& device) {
    auto& c = device.Content();
    c.RegisterScene("InGame", [](Device& d) {
        GameObject* island = d.CreateObject("Island");
        island->SetTag("Ground");
        GameObject* spawn = d.CreateObject("PlayerSpawn");
        spawn->transform().SetPosition({0, 1, 0});
        GameObject* cam = d.CreateObject("LoadingCamera");
        cam->transform().SetPosition({0, 12, -18});
        cam->transform().SetEulerAngles({30, 0, 0});
    });
}

std::string_view FirstScene() {
    return "InGame";
}

} // namespace bramble
