#pragma once

namespace bramble {

// What the relics start and end on the island's event component, which sits in a layer above the
// player. The component publishes itself as the device's instance of this.
class RelicEvents {
public:
    virtual ~RelicEvents() = default;
    // Starts an x3 boost of the current slot's fruit; the handle ends exactly this boost.
    virtual int StartEventB() = 0;
    virtual void EndEventB(int boost) = 0;
    virtual void StartFlood() = 0;
    virtual void EndFlood() = 0;
};

} // namespace bramble
