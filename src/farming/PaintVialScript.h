#pragma once
#include "engine/net/ClientRpc.h"
#include "engine/net/FixedString128.h"
#include "engine/net/NetTypeRegistry.h"
#include "engine/net/Replicated.h"
#include "engine/net/ServerRpc.h"
#include "engine/render/MeshRenderer.h"

namespace bramble {

// The paint vial item (28): carries the name of its paint material and shows it in its liquid.
class PaintVialScript : public NetworkedComponent {
public:
    static constexpr size_t kMaxNameBytes = 125;

    Replicated<FixedString128> colormaterialname{this, "colormaterialname", FixedString128()};
    Ref<MeshRenderer> Paint;
    BRAMBLE_FIELDS(PaintVialScript, colormaterialname, Paint)
    bool SavedWithPlot() const override { return true; }

    void OnFirstFrame() override;
    // Sets the name where this device may write it; names over the limit are refused (logged).
    void SetPaint(std::string_view name);
    void Reapply(const FixedString128& previousValue, const FixedString128& newValue);
    void OnNetworkSpawn() override;

    // A spawned vial asks the host to have every device redraw it; the arguments are unused.
    void StartMultiplayerServerRpc();
    void ApplyChangesClientRpc(FixedString128 previousValue, FixedString128 newValue);
    ServerRpc<&PaintVialScript::StartMultiplayerServerRpc> startMultiplayerServerRpc{this, 3276792478u};
    ClientRpc<&PaintVialScript::ApplyChangesClientRpc> applyChangesClientRpc{this, 3293791165u};
};

} // namespace bramble

BRAMBLE_NETWORKED(PaintVialScript)
