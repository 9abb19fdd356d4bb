#pragma once

namespace bramble {

class Device;

// The sell panel template "SellPanel" and the sell point template "SellPoint".
void RegisterSellPoint(Device& device);
// Puts the sell point in its clearing on the island.
void PlaceSellPoint(Device& device);

} // namespace bramble
