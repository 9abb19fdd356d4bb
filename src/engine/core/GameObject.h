/*
 * Holds one object of the scene together with its components and answers typed searches over them
 * and the hierarchy. AddComponent builds a component, works out at compile time which tick methods
 * its class overrides, and passes both to Attach, which registers it with the device. The searches
 * go by dynamic_cast, so asking for a base class also finds derived components, and they pass over
 * components already marked for destruction.
 */
#pragma once
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace bramble {

class Device;

// Tells an override by the type of the member pointer: if T merely inherits OnFrame, &T::OnFrame
// is a void (Component::*)(), otherwise the type names the class that declares it. A class
// overriding just OnFrame gets kTickFrame alone. The three methods must be accessible from here
// and not overloaded in T, or this does not compile.
template <class T> constexpr uint8_t TickMaskOf() {
    uint8_t m = 0;
    if constexpr (!std::is_same_v<decltype(&T::OnFrame), void (Component::*)()>) m |= kTickFrame;
    if constexpr (!std::is_same_v<decltype(&T::OnPhysicsTick), void (Component::*)()>) m |= kTickPhysics;
    if constexpr (!std::is_same_v<decltype(&T::OnLateTick), void (Component::*)()>) m |= kTickLate;
    return m;
}

// An object of the running world: a name, a tag, a layer, an active flag, a transform and an
// ordered list of components. Created and destroyed through the Device.
class GameObject : public Object {
public:
    GameObject(Device& device, std::string name);
    ~GameObject() override;

    Device& device() const { return device_; }
    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }

    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    const std::string& Tag() const { return tag_; }
    void SetTag(std::string tag) { tag_ = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return tag_ == tag; }
    int Layer() const { return layer_; }
    // The object template this object was instantiated from; empty for other objects.
    const std::string& TemplateName() const { return templateName_; }
    void SetLayer(int layer) { layer_ = layer; }

    bool ActiveSelf() const { return activeSelf_; }
    bool ActiveInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);

    // The object owns the component; the returned pointer is for use only. The tick mask follows T
    // as written at the call.
    template <class T, class... A> T* AddComponent(A&&... args) {
        auto c = std::make_unique<T>(std::forward<A>(args)...);
        T* raw = c.get();
        Attach(std::move(c), TickMaskOf<T>(), TypeIndexOf<T>());
        return raw;
    }
    // Destroys the component at the end of the frame.
    void RemoveComponent(Component* c);

    const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

    template <class T> T* GetComponent() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->IsBeingDestroyed()) return t;
        return nullptr;
    }
    template <class T> std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->IsBeingDestroyed()) out.push_back(t);
        return out;
    }
    // Searches this object, then its children depth first.
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const {
        // Nothing below an inactive object can be active, so the whole subtree is skipped.
        if (!includeInactive && !activeInHierarchy_) return nullptr;
        if (auto* t = GetComponent<T>()) return t;
        for (auto* child : transform_.Children())
            if (auto* t = child->gameObject().GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    // Results come parent before children, the same order in which GetComponentInChildren looks.
    template <class T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        CollectInChildren(out, includeInactive);
        return out;
    }
    // Searches this object, then its ancestors.
    template <class T> T* GetComponentInParent(bool includeInactive = false) const {
        for (const Transform* t = &transform_; t; t = t->Parent()) {
            const GameObject& g = t->gameObject();
            // Skipped, not the end of the walk: an ancestor further up may still be active.
            if (!includeInactive && !g.activeInHierarchy_) continue;
            if (auto* c = g.GetComponent<T>()) return c;
        }
        return nullptr;
    }

    int RootIndex() const;
    void SetRootIndex(int index);

private:
    friend class Transform;
    friend class Device;
    template <class T> void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !activeInHierarchy_) return;
        for (auto* t : GetComponents<T>())
            out.push_back(t);
        for (auto* child : transform_.Children())
            child->gameObject().CollectInChildren(out, includeInactive);
    }
    template <class T> static uint32_t TypeIndexOf();
    void Attach(std::unique_ptr<Component> c, uint8_t mask, uint32_t typeIndex);
    void OnParentChanged(bool wasRoot);
    void UpdateActiveInHierarchy(bool parentActive);

    Device& device_;
    std::string name_;
    std::string tag_ = "Untagged";
    std::string templateName_;
    int layer_ = 0;
    // The object's own switch. activeInHierarchy_ combines it with the state of the ancestors and
    // is stored, so that reading it needs no walk up; UpdateActiveInHierarchy keeps it current.
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool persistent_ = false; // kept across scene loads
    size_t objectIndex_ = 0;
    // Declared before components_, so it is destroyed after them and a component's destructor can
    // still reach the transform.
    Transform transform_;
    std::vector<std::unique_ptr<Component>> components_;
};

// Defined in the source file, so that the classes of all including files draw from one counter.
uint32_t NextComponentTypeIndex();
template <class T> uint32_t GameObject::TypeIndexOf() {
    // Assigned once per class on first use; the ids only group components of one type together.
    static const uint32_t index = NextComponentTypeIndex();
    return index;
}

// These three are defined here because they need the complete GameObject. They go through owner_,
// which Attach sets after construction, so a component's constructor cannot use them.
template <class T> T* Component::GetComponent() const {
    return owner_->GetComponent<T>();
}
template <class T> T* Component::GetComponentInChildren(bool includeInactive) const {
    return owner_->GetComponentInChildren<T>(includeInactive);
}
template <class T> T* Component::GetComponentInParent(bool includeInactive) const {
    return owner_->GetComponentInParent<T>(includeInactive);
}

} // namespace bramble
