#pragma once

namespace bramble {

class Device;
class EventManager;

// The laser's end object, the stone dust, the meteor and the network type of the stones.
void RegisterWorldObjectContent(Device& device);
// The laser by the launch pad, the breakable stones with what they hide, the meteor altar and the
// meteor's landing spots (given to the event manager, which calls the meteor down).
void PlaceWorldObjects(Device& device, EventManager& events);

} // namespace bramble
