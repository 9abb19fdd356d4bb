#pragma once
#include "engine/net/FixedString128.h"
#include "engine/net/NetTypeRegistry.h"
#include "engine/net/Replicated.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include <memory>
#include <vector>

namespace bramble {

// A paintable structure: the parts that take a paint, and the name of the paint applied.
class PaintableSurface : public NetworkedComponent {
public:
    std::vector<Ref<MeshRenderer>> Paintedobjects;
    Replicated<FixedString128> AppliedPaint{this, "AppliedPaint", FixedString128()};
    BRAMBLE_FIELDS(PaintableSurface, Paintedobjects, AppliedPaint)
    bool SavedWithPlot() const override { return true; }

    void OnCreate() override;
    void OnFirstFrame() override;
    void OnNetworkSpawn() override;
    // Redraws from the current AppliedPaint (the arguments are not used). An empty name gives the
    // parts back their own materials (undo of a first paint).
    void ReapplyPaint(const FixedString128& previousValue = {}, const FixedString128& newValue = {});
    // Sets the paint where this device may write it and redraws; names over the limit are refused.
    bool ApplyPaint(std::string_view name);

private:
    std::vector<std::shared_ptr<Material>> own_;
    bool listening_ = false;
};

} // namespace bramble

BRAMBLE_NETWORKED(PaintableSurface)
