#pragma once
#include "engine/net/NetTypeRegistry.h"
#include "engine/net/Replicated.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Image.h"
#include <vector>

namespace bramble {

// The seed packet item: shows the fruit it grows by body colour and two icons.
class SeedPacketScript : public NetworkedComponent {
public:
    Replicated<int> seedfruitID{this, "seedfruitID", 0};
    Ref<MeshRenderer> SelfColor;
    std::vector<Ref<Image>> IconDisplaySpots;
    BRAMBLE_FIELDS(SeedPacketScript, seedfruitID, SelfColor, IconDisplaySpots)
    bool SavedWithPlot() const override { return true; }

    void OnFirstFrame() override;
    void OnDestroy() override;

    void Reapply(int previousValue, int newValue);

private:
    Replicated<int>::ListenerId listener_ = 0;
};

} // namespace bramble

BRAMBLE_NETWORKED(SeedPacketScript)
