/*
 * Connects a component to its owner and, through it, to the device that runs lifecycle hooks and
 * routines. Enabling or disabling changes a flag here, while the device decides whether a hook is
 * due. transform() and device() need an owner; the other calls that use owner_ test it first.
 */
#include "engine/core/Component.h"
#include "engine/core/Device.h"
#include "engine/core/GameObject.h"
#include <cstdlib>
#include <cxxabi.h>
#include <typeinfo>

namespace bramble {

Component::~Component() = default;

Transform& Component::transform() const {
    return owner_->transform();
}
Device& Component::device() const {
    return owner_->device();
}

bool Component::IsActiveAndEnabled() const {
    return enabled_ && owner_ && owner_->ActiveInHierarchy();
}

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    // Destruction runs the disable step itself in Device, so a dying component only has its flag
    // changed.
    if (!owner_ || IsBeingDestroyed()) return;
    Device& d = owner_->device();
    if (enabled)
        d.ActivateComponent(this);
    else
        d.DeactivateComponent(this);
}

// The result points into a per-thread buffer that the next call of this fallback on that thread
// overwrites, so copy it to keep it.
const char* Component::TypeName() const {
    // Fallback for classes that declare no fields: the demangled class name without namespaces.
    thread_local std::string name;
    int status = 0;
    char* demangled = abi::__cxa_demangle(typeid(*this).name(), nullptr, nullptr, &status);
    name = status == 0 && demangled ? demangled : typeid(*this).name();
    // The demangler allocates with malloc, and freeing null after a failure is harmless.
    std::free(demangled);
    if (auto pos = name.rfind("::"); pos != std::string::npos) name = name.substr(pos + 2);
    return name.c_str();
}

const FieldTable& Component::Fields() const {
    static const FieldTable empty{};
    return empty;
}

RoutineId Component::StartRoutine(Routine routine) {
    if (!owner_ || !owner_->ActiveInHierarchy()) {
        if (owner_) device().GetLog().Warning(Str("routine not started: ", owner_->Name(), " is inactive"));
        return {};
    }
    return device().Routines().Start(this, std::move(routine));
}

void Component::StopRoutine(RoutineId id) {
    if (owner_ && id) device().Routines().Stop(id);
}

void Component::StopAllRoutines() {
    if (owner_) device().Routines().StopAllOf(this);
}

} // namespace bramble
