#pragma once
#include <memory>

namespace bramble {

class Object;

// Shared by an object and every Ref to it; flips to dead when the object is destroyed.
struct LifeToken {
    bool alive = true;
    Object* object = nullptr; // the object it belongs to, so a Ref needs no complete type to name it
};

// Base of scene objects and components: anything a Ref can point at.
class Object {
public:
    Object() : life_(std::make_shared<LifeToken>(LifeToken{true, this})) {}
    virtual ~Object() { life_->alive = false; }
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    const std::shared_ptr<LifeToken>& Life() const { return life_; }
    bool IsAlive() const { return life_->alive; }
    // True from the moment Destroy was asked for until the end of the frame, when it goes away.
    bool IsBeingDestroyed() const { return destroying_; }

protected:
    void MarkDestroying() { destroying_ = true; }
    void MarkDead() { life_->alive = false; }

private:
    friend class Device;
    friend class Scene;
    std::shared_ptr<LifeToken> life_;
    bool destroying_ = false;
};

// A reference to a scene object or component that compares as none once its target is destroyed.
template <class T> class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : ptr_(p), life_(p ? p->Life() : nullptr) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& o) : ptr_(o.Get()), life_(o.Get() ? o.Get()->Life() : nullptr) {}

    T* Get() const { return (life_ && life_->alive) ? ptr_ : nullptr; }
    // The target as a plain object; needs no complete T (field lists of classes that only
    // forward-declare what they refer to use it).
    const Object* Target() const { return (life_ && life_->alive) ? life_->object : nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(const Ref& o) const { return Get() == o.Get(); }
    bool operator==(const T* p) const { return Get() == p; }
    bool operator==(std::nullptr_t) const { return Get() == nullptr; }
    void Reset() {
        ptr_ = nullptr;
        life_.reset();
    }

private:
    T* ptr_ = nullptr;
    std::shared_ptr<LifeToken> life_;
};

} // namespace bramble
