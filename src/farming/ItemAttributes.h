#pragma once
#include <optional>
#include <string>

namespace bramble {

class GameObject;

// An item and the values it carries: what a hand holds, a slot stores, a pickup, a drop or a
// store request passes on. Read from an item object and applied to a fresh one in one place.
struct ItemAttributes {
    static constexpr int kNoItem = 10000;

    int itemID = kNoItem;
    int structureID = 0; // of a boxed structure
    int seedID = 0;      // the fruit of a seed packet
    bool isGold = false;
    std::optional<std::string> paint; // the material name of a paint vial

    bool Empty() const { return itemID == kNoItem; }
    // The sub-identifier a pickup passes as its second argument: a boxed structure's structure,
    // a seed packet's fruit.
    int Second() const;
    // The same item with the second argument put back into the field of its kind.
    static ItemAttributes FromPickup(int itemID, int second, std::optional<std::string> paint, bool isGold);

    // What a world item (its item script) or a carried model stands for.
    static ItemAttributes ReadFrom(const GameObject& item);
    // Writes these values into a fresh item object: the golden flag and the sub-identifier of its
    // kind. With redraw, the label, packet or liquid follows at once.
    void ApplyTo(GameObject& item, bool redraw) const;
    // Redraws the label, packet or liquid from the values the object holds.
    static void Redraw(GameObject& item);

    bool operator==(const ItemAttributes&) const = default;
};

} // namespace bramble
