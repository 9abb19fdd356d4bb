#include "content/ContentKit.h"
#include "engine/core/Device.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderModule.h"

namespace bramble::ContentKit {

std::shared_ptr<Material> MaterialNamed(Device& device, std::string_view name) {
    auto* render = device.GetModule<RenderModule>();
    return render ? render->Materials().Get(name) : nullptr;
}

std::shared_ptr<Material> Tint(Device& device, std::string_view base, Color color) {
    auto m = MaterialNamed(device, base);
    if (!m) return nullptr;
    auto tinted = m->Clone();
    tinted->color = color;
    return tinted;
}

GameObject* AddVisual(Device& device, Transform* parent, std::string_view name, std::shared_ptr<Mesh> mesh,
                      std::shared_ptr<Material> material, Vector3 localPosition, Vector3 localScale) {
    GameObject* g = device.CreateObject(std::string(name), parent);
    g->transform().SetLocalPosition(localPosition);
    g->transform().SetLocalScale(localScale);
    g->AddComponent<MeshRenderer>(std::move(mesh), std::move(material));
    return g;
}

} // namespace bramble::ContentKit
