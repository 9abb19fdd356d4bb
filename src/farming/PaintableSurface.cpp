/*
 * Paints a structure's renderers with one named material and can give each its own back. OnCreate
 * records the own materials, and ReapplyPaint redraws from AppliedPaint for the first frame, the
 * change listener and ApplyPaint alike.
 */
#include "farming/PaintableSurface.h"
#include "engine/core/Device.h"
#include "engine/render/RenderModule.h"
#include "farming/PaintVialScript.h"

namespace bramble {

void PaintableSurface::OnCreate() {
    own_.clear();
    for (auto& r : Paintedobjects)
        own_.push_back(r ? r->GetMaterial() : nullptr);
}

void PaintableSurface::OnNetworkSpawn() {
    // A repeated spawn would otherwise add a second listener and redraw twice for each change.
    if (listening_) return;
    listening_ = true;
    AppliedPaint.OnValueChanged([this](const FixedString128& a, const FixedString128& b) { ReapplyPaint(a, b); });
}

void PaintableSurface::OnFirstFrame() {
    if (own_.size() != Paintedobjects.size()) OnCreate();
    if (!AppliedPaint.Value().Empty()) ReapplyPaint();
}

void PaintableSurface::ReapplyPaint(const FixedString128&, const FixedString128&) {
    if (own_.size() != Paintedobjects.size()) OnCreate();
    std::shared_ptr<Material> paint;
    if (!AppliedPaint.Value().Empty())
        if (auto* render = device().GetModule<RenderModule>()) {
            paint = render->Materials().Get(AppliedPaint.Value().View());
            if (!paint)
                device().GetLog().Warning(
                    Str("[PAINT] no material named ", AppliedPaint.Value().View(), "; the paint is not shown"));
        }
    for (size_t i = 0; i < Paintedobjects.size(); ++i)
        if (MeshRenderer* r = Paintedobjects[i].Get()) {
            // A name without a material falls through both branches, so the parts keep their
            // present look; only an empty name brings the own materials back.
            if (paint)
                r->SetMaterial(paint);
            else if (AppliedPaint.Value().Empty() && own_[i])
                r->SetMaterial(own_[i]);
        }
}

bool PaintableSurface::ApplyPaint(std::string_view name) {
    if (name.size() > PaintVialScript::kMaxNameBytes) {
        device().GetLog().Warning(Str("[PAINT] paint name of ", name.size(), " bytes refused"));
        return false;
    }
    AppliedPaint.Set(FixedString128(name));
    // Redraws directly because the listener is added only on a network spawn.
    ReapplyPaint();
    return true;
}

} // namespace bramble
