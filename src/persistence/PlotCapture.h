#pragma once
#include "persistence/SavedObjectData.h"
#include <string>
#include <string_view>

namespace bramble {

class Component;
class GameObject;

// The record of a scene object as the plot save writes it: its name without any "(Clone)", its
// world pose when it is a top-level record and its local pose as a child, its local scale, one
// script record per component the plot keeps (in component order) and its children in order.
SavedObjectData CaptureObject(GameObject& object, bool topLevel);
// Every reflected field of the component, in declaration order.
ScriptData CaptureComponent(const Component& component);
// The name with every occurrence of "(Clone)" removed.
std::string PrefabNameOf(std::string_view objectName);
// The same, appended to out.
void AppendPrefabName(std::string& out, std::string_view objectName);

} // namespace bramble
