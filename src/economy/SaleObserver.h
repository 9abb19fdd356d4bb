#pragma once

namespace bramble {

// Told of every sale at a sell point: the daily quest and the timed events count sales through
// this, whichever of them is in the scene.
class SaleObserver {
public:
    virtual ~SaleObserver() = default;
    virtual void ItemSold(int itemID, int rarity) = 0;
};

} // namespace bramble
