#pragma once
#include <functional>
#include <vector>

namespace bramble {

// A list of game operations bound to an element (a button's click, a toggle's change). Listeners
// may add or remove listeners while it is being invoked; those changes count from the next call.
template <class... Args> class UiEvent {
public:
    using Listener = std::function<void(Args...)>;

    void AddListener(Listener listener) { listeners_.push_back(std::move(listener)); }
    void RemoveAllListeners() { listeners_.clear(); }
    size_t ListenerCount() const { return listeners_.size(); }
    void Invoke(Args... args) const {
        std::vector<Listener> copy = listeners_;
        for (auto& l : copy)
            if (l) l(args...);
    }

private:
    std::vector<Listener> listeners_;
};

} // namespace bramble
