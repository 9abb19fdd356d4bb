/*
 * Hands components to the device, moves an object among the roots and carries activity changes
 * down the hierarchy. SetActive and OnParentChanged both find out whether the parent is active and
 * leave the rest to UpdateActiveInHierarchy, which stops wherever the outcome stays the same.
 */
#include "engine/core/GameObject.h"
#include "engine/core/Device.h"
#include <algorithm>
#include <atomic>

namespace bramble {

uint32_t NextComponentTypeIndex() {
    static std::atomic<uint32_t> next{0};
    return next++;
}

GameObject::GameObject(Device& device, std::string name)
    : device_(device), name_(std::move(name)), transform_(*this) {}

GameObject::~GameObject() = default;

// The fields are filled in before RegisterComponent, which gets nothing but the pointer and so has
// to find them set.
void GameObject::Attach(std::unique_ptr<Component> c, uint8_t mask, uint32_t typeIndex) {
    Component* raw = c.get();
    raw->owner_ = this;
    raw->tickMask_ = mask;
    raw->typeIndex_ = typeIndex;
    components_.push_back(std::move(c));
    device_.RegisterComponent(raw);
}

// Null and components of other objects are ignored.
void GameObject::RemoveComponent(Component* c) {
    if (c && &c->gameObject() == this) device_.Destroy(c);
}

int GameObject::RootIndex() const {
    auto& r = device_.roots_;
    auto it = std::find(r.begin(), r.end(), this);
    return it == r.end() ? -1 : int(it - r.begin());
}

void GameObject::SetRootIndex(int index) {
    auto& r = device_.roots_;
    auto it = std::find(r.begin(), r.end(), this);
    if (it == r.end()) return;
    r.erase(it);
    // The object is already out of the list here: with 3 roots, index 9 is clamped to 2, the last
    // place.
    index = std::clamp(index, 0, int(r.size()));
    r.insert(r.begin() + index, this);
}

void GameObject::OnParentChanged(bool wasRoot) {
    bool isRoot = transform_.Parent() == nullptr;
    if (wasRoot && !isRoot) device_.RemoveRoot(this);
    if (!wasRoot && isRoot) device_.AddRoot(this);
    // A root has no parent to switch it off, so it counts as having an active one.
    bool parentActive = isRoot || transform_.Parent()->gameObject().ActiveInHierarchy();
    UpdateActiveInHierarchy(parentActive);
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    bool parentActive = !transform_.Parent() || transform_.Parent()->gameObject().ActiveInHierarchy();
    UpdateActiveInHierarchy(parentActive);
}

void GameObject::UpdateActiveInHierarchy(bool parentActive) {
    bool now = parentActive && activeSelf_;
    if (now == activeInHierarchy_) return;
    activeInHierarchy_ = now;
    // The flag still changes, but the components of an object being destroyed get no calls from
    // here.
    if (IsBeingDestroyed()) return;
    // Components first, then children, so a parent's OnEnable sees itself live before its children.
    for (size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i].get();
        if (c->IsBeingDestroyed()) continue;
        if (now)
            device_.ComponentBecameLive(c);
        else {
            device_.DeactivateComponent(c);
            // Routines end with their object's activity, not with the component's enabled flag.
            device_.Routines().StopAllOf(c);
        }
    }
    // A child that is switched off itself stays inactive, so the walk ends there.
    auto children = transform_.Children();
    for (auto* child : children)
        child->gameObject().UpdateActiveInHierarchy(now);
}

} // namespace bramble
