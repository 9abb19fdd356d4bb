/*
 * Keeps overlapping price boosts and writes their combined effect into a price list owned by the
 * caller. Start and End change the set of boosts, then Reprice rebuilds the fruit's price from the
 * stored original. An original exists exactly as long as its fruit has a boost, and the same price
 * list should be passed each time.
 */
#include "events/PriceBoosts.h"
#include <algorithm>
#include <climits>
#include <cstdint>

namespace bramble {

const PriceBoosts::Boost* PriceBoosts::Find(int handle) const {
    for (const Boost& b : boosts_)
        if (b.handle == handle) return &b;
    return nullptr;
}

bool PriceBoosts::Running(int handle) const {
    return Find(handle) != nullptr;
}

int PriceBoosts::FruitOf(int handle) const {
    const Boost* b = Find(handle);
    return b ? b->fruit : -1;
}

int PriceBoosts::MultiplierOf(int handle) const {
    const Boost* b = Find(handle);
    return b ? b->multiplier : 1;
}

// Boosts are appended with rising handles and erasing keeps their order, so the last entry is the
// newest.
int PriceBoosts::Newest() const {
    return boosts_.empty() ? 0 : boosts_.back().handle;
}

void PriceBoosts::Reprice(std::vector<int>& prices, int fruit) const {
    auto original = std::find_if(originals_.begin(), originals_.end(),
                                 [&](const Original& o) { return o.fruit == fruit; });
    if (original == originals_.end()) return;
    int64_t price = original->price;
    for (const Boost& b : boosts_)
        if (b.fruit == fruit) price = std::min<int64_t>(price * b.multiplier, INT_MAX);
    prices[size_t(fruit)] = int(price);
}

int PriceBoosts::Start(std::vector<int>& prices, int fruit, int multiplier) {
    if (fruit < 0 || size_t(fruit) >= prices.size() || multiplier < 1) return 0;
    bool boosted = std::any_of(originals_.begin(), originals_.end(), [&](const Original& o) { return o.fruit == fruit; });
    // Only the first boost may record the price; later ones would store an already multiplied
    // value.
    if (!boosted) originals_.push_back({fruit, prices[size_t(fruit)]});
    int handle = nextHandle_++;
    boosts_.push_back({handle, fruit, multiplier});
    Reprice(prices, fruit);
    return handle;
}

void PriceBoosts::End(std::vector<int>& prices, int handle) {
    auto it = std::find_if(boosts_.begin(), boosts_.end(), [&](const Boost& b) { return b.handle == handle; });
    if (it == boosts_.end()) return;
    int fruit = it->fruit;
    boosts_.erase(it);
    // Must run before the original is erased, because Reprice reads it. From 10 with x2 and x3 the
    // price is 60; ending x2 gives 30, and ending x3 finds no boost left and writes 10.
    if (size_t(fruit) < prices.size()) Reprice(prices, fruit);
    bool stillBoosted = std::any_of(boosts_.begin(), boosts_.end(), [&](const Boost& b) { return b.fruit == fruit; });
    if (!stillBoosted)
        originals_.erase(std::remove_if(originals_.begin(), originals_.end(),
                                        [&](const Original& o) { return o.fruit == fruit; }),
                         originals_.end());
}

} // namespace bramble
