#pragma once
#include <vector>

namespace bramble {

// The fruit price boosts running on one device. Each boost remembers its fruit; the first boost of
// a fruit remembers the fruit's price before any boost, so the last one to end puts back exactly
// that price, whatever overlapped meanwhile. Prices are recomputed, never divided.
class PriceBoosts {
public:
    // Multiplies prices[fruit] by multiplier on top of the boosts already running on it; returns
    // the boost's handle (0 when fruit is not an index of prices).
    int Start(std::vector<int>& prices, int fruit, int multiplier);
    // Ends one boost; an unknown or ended handle changes nothing.
    void End(std::vector<int>& prices, int handle);

    bool Running(int handle) const;
    int FruitOf(int handle) const;
    int MultiplierOf(int handle) const;
    // The handle of the newest boost still running, 0 when none runs.
    int Newest() const;
    bool Empty() const { return boosts_.empty(); }

private:
    struct Boost {
        int handle, fruit, multiplier;
    };
    struct Original {
        int fruit, price;
    };
    void Reprice(std::vector<int>& prices, int fruit) const;
    const Boost* Find(int handle) const;

    std::vector<Boost> boosts_;
    std::vector<Original> originals_;
    int nextHandle_ = 1;
};

} // namespace bramble
