#include "farming/PaintVialScript.h"
#include "engine/core/Device.h"
#include "engine/render/RenderModule.h"

namespace bramble {

void PaintVialScript::OnFirstFrame() {
    colormaterialname.OnValueChanged(
        [this](const FixedString128& a, const FixedString128& b) { Reapply(a, b); });
    Reapply(colormaterialname, colormaterialname);
}

void PaintVialScript::SetPaint(std::string_view name) {
    if (name.size() > kMaxNameBytes) {
        device().GetLog().Warning(Str("[ITEMS] paint name of ", name.size(), " bytes refused"));
        return;
    }
    colormaterialname.Set(FixedString128(name));
}

void PaintVialScript::Reapply(const FixedString128&, const FixedString128&) {
    if (!Liquid || colormaterialname.Value().Empty()) return;
    auto* render = device().GetModule<RenderModule>();
    if (!render) return;
    if (auto m = render->Materials().Get(colormaterialname.Value().View())) Liquid->SetMaterial(m);
}

} // namespace bramble
