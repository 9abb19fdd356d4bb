#pragma once

namespace bramble {

class Device;
class GameObject;

// The quest's reward crate template.
void RegisterEventContent(Device& device);
// The timed-event manager (its object starts inactive: the load switches it on), its screen boards
// and the boards beside the sell point; the sea and the flood debris get their animators. Returns
// the manager's object.
GameObject* PlaceEvents(Device& device);

} // namespace bramble
