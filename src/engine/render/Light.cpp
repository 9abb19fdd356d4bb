/*
 * Registers the light with RenderModule while it is enabled; without that module both calls do
 * nothing.
 */
#include "engine/render/Light.h"
#include "engine/core/Device.h"
#include "engine/render/RenderModule.h"

namespace bramble {

void Light::OnEnable() {
    if (auto* r = device().GetModule<RenderModule>()) r->Register(this);
}

void Light::OnDisable() {
    if (auto* r = device().GetModule<RenderModule>()) r->Unregister(this);
}

} // namespace bramble
