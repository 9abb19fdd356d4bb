#pragma once

namespace bramble {

class Device;
class GameObject;
class PlotsMenuScript;
class Transform;

// The main menu's PLOTS page (hidden), on the menu's manager object; returns its script.
PlotsMenuScript* BuildPlotsPage(Device& d, Transform* canvas, GameObject* manager, GameObject* mainButtons);

} // namespace bramble
