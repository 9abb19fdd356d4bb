#include "content/Content.h"
#include "content/IslandScene.h"
#include "engine/core/Device.h"
#include "engine/render/Camera.h"

namespace bramble {

void RegisterContent(Device& device) {
    auto& c = device.Content();
    c.RegisterScene("InGame", [](Device& d) {
        BuildIsland(d);
        GameObject* spawn = d.CreateObject("PlayerSpawn");
        spawn->transform().SetPosition({0, 1, 0});
        GameObject* cam = d.CreateObject("LoadingCamera");
        cam->SetTag("MainCamera");
        cam->transform().SetPosition({4, 16, -30});
        cam->transform().LookAt({12, 0, 2});
        cam->AddComponent<Camera>();
    });
}

std::string_view FirstScene() {
    return "InGame";
}

} // namespace bramble
