#pragma once

namespace bramble {

// When in a sale an observer hears of it: every sale counts for the daily quest before a golden
// item's key is summoned, the timed events' quest counts after it.
enum class SaleStage { BeforeKey, AfterKey };

// Told of every sale at a sell point: the daily quest and the timed events count sales through
// this, whichever of them is in the scene.
class SaleObserver {
public:
    virtual ~SaleObserver() = default;
    virtual void ItemSold(int itemID, int rarity) = 0;
    virtual SaleStage Stage() const { return SaleStage::BeforeKey; }
};

} // namespace bramble
