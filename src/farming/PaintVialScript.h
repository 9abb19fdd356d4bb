#pragma once
#include "engine/net/FixedString128.h"
#include "engine/net/Replicated.h"
#include "engine/render/MeshRenderer.h"

namespace bramble {

// The paint vial item (28): carries the name of its paint material and shows it in its liquid.
class PaintVialScript : public NetworkedComponent {
public:
    static constexpr size_t kMaxNameBytes = 125;

    Replicated<FixedString128> colormaterialname{this, "colormaterialname", FixedString128()};
    Ref<MeshRenderer> Liquid;
    BRAMBLE_FIELDS(PaintVialScript, colormaterialname, Liquid)

    bool SavedWithPlot() const override { return false; }
    void OnFirstFrame() override;
    // Sets the name where this device may write it; names over the limit are refused (logged).
    void SetPaint(std::string_view name);
    void Reapply(const FixedString128& previousValue, const FixedString128& newValue);
};

} // namespace bramble
