/*
 * Adds the component to the render module's outlines on enable and removes it on disable.
 */
#include "engine/render/Outline.h"
#include "engine/core/Device.h"
#include "engine/render/RenderModule.h"

namespace bramble {

void Outline::OnEnable() {
    if (auto* r = device().GetModule<RenderModule>()) r->Register(this);
}

void Outline::OnDisable() {
    if (auto* r = device().GetModule<RenderModule>()) r->Unregister(this);
}

} // namespace bramble
