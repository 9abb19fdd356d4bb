/*
 * Answers lookups in the structure tables by identifier or object name, and keeps one handler
 * registered per device. OnCreate registers it both under its own type and as StructureLabels, so
 * code that needs only labels can do without this class. The lookups check the index themselves
 * and report a miss through their return value.
 */
#include "building/StructureHandler.h"
#include "engine/core/Device.h"

namespace bramble {

StructureHandler* StructureHandler::Instance() {
    Device* d = Device::CurrentOrNull();
    return d ? d->GetInstance<StructureHandler>() : nullptr;
}

void StructureHandler::OnCreate() {
    StructureHandler* current = device().GetInstance<StructureHandler>();
    if (current && current != this) {
        device().Destroy(&gameObject());
        return;
    }
    device().SetInstance<StructureHandler>(this);
    device().SetInstance<StructureLabels>(this);
}

void StructureHandler::OnDestroy() {
    // A surplus handler that OnCreate destroyed stops here, so it cannot clear the registration of
    // the one in use.
    if (device().GetInstance<StructureHandler>() != this) return;
    device().ClearInstance<StructureHandler>(this);
    device().ClearInstance<StructureLabels>(this);
}

// The tables are separate vectors whose lengths may differ, so the index is checked against each
// table tested here before the template is read.
bool StructureHandler::IsStructure(int id) const {
    if (id < 0) return false;
    size_t i = size_t(id);
    return i < StructureName.size() && i < StructurePrefab.size() && i < StructureUsesGrid.size() &&
           i < StructureIcon.size() && bool(StructurePrefab[i]);
}

bool StructureHandler::Accept(Device& device, int id, const char* from) {
    StructureHandler* s = device.GetInstance<StructureHandler>();
    if (s && s->IsStructure(id)) return true;
    device.GetLog().Warning(Str("[STRUCTURES] ignored structure id ", id, " from ", from, ": not in the catalogue"));
    return false;
}

std::string StructureHandler::CleanName(std::string_view name) {
    std::string s(name);
    // The search restarts from the front after each removal, so a marker formed by the join goes
    // too. " Shed (Clone)" becomes " Shed ", then b is 1 and e is 4, which leaves "Shed".
    for (size_t at; (at = s.find("(Clone)")) != std::string::npos;)
        s.erase(at, 7);
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

int StructureHandler::FindByObjectName(std::string_view objectName) const {
    std::string want = CleanName(objectName);
    for (size_t i = 0; i < StructurePrefab.size(); ++i)
        if (bool(StructurePrefab[i]) && CleanName(StructurePrefab[i].name) == want) return int(i);
    return -1;
}

std::string StructureHandler::StructureDisplayName(int structureID) const {
    return structureID >= 0 && size_t(structureID) < StructureName.size() ? StructureName[size_t(structureID)]
                                                                         : std::string();
}

// The pointer leads into StructureIcon, so it is valid only until that vector reallocates or is
// replaced.
const UiSprite* StructureHandler::StructureIconOf(int structureID) const {
    return structureID >= 0 && size_t(structureID) < StructureIcon.size() ? &StructureIcon[size_t(structureID)]
                                                                         : nullptr;
}

} // namespace bramble
