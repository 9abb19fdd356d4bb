/*
 * Shows a replicated paint name as the material of the vial's liquid. A change of the name reaches
 * Reapply through a listener, and a network spawn asks for a redraw through the server call and
 * then the client call.
 */
#include "farming/PaintVialScript.h"
#include "engine/core/Device.h"
#include "engine/render/RenderModule.h"

namespace bramble {

void PaintVialScript::OnFirstFrame() {
    colormaterialname.OnValueChanged(
        [this](const FixedString128& a, const FixedString128& b) { Reapply(a, b); });
    // Draws a name that was already set before the listener was added.
    Reapply(colormaterialname, colormaterialname);
}

void PaintVialScript::SetPaint(std::string_view name) {
    // The length is tested before the fixed string is built: 125 bytes pass, 126 are refused and
    // the old name stays.
    if (name.size() > kMaxNameBytes) {
        device().GetLog().Warning(Str("[ITEMS] paint name of ", name.size(), " bytes refused"));
        return;
    }
    colormaterialname.Set(FixedString128(name));
}

void PaintVialScript::OnNetworkSpawn() {
    startMultiplayerServerRpc();
}

void PaintVialScript::StartMultiplayerServerRpc() {
    applyChangesClientRpc(FixedString128(), FixedString128());
}

// An empty name keeps the liquid's look: a redraw never leaves the vial without a material.
void PaintVialScript::ApplyChangesClientRpc(FixedString128 previousValue, FixedString128 newValue) {
    Reapply(previousValue, newValue);
}

void PaintVialScript::Reapply(const FixedString128&, const FixedString128&) {
    if (!Paint || colormaterialname.Value().Empty()) return;
    auto* render = device().GetModule<RenderModule>();
    if (!render) return;
    if (auto m = render->Materials().Get(colormaterialname.Value().View())) Paint->SetMaterial(m);
}

} // namespace bramble
