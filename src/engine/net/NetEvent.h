#pragma once
#include <functional>
#include <utility>
#include <vector>

namespace bramble {

// A list of callbacks: Add returns a token for Remove. Safe to change from inside a callback.
template <class... A> class NetEvent {
public:
    using Handler = std::function<void(A...)>;
    int Add(Handler h) {
        handlers_.emplace_back(++last_, std::move(h));
        return last_;
    }
    void Remove(int token) {
        std::erase_if(handlers_, [token](const auto& e) { return e.first == token; });
    }
    void Clear() { handlers_.clear(); }
    void Invoke(A... args) const {
        auto copy = handlers_;
        for (auto& [token, h] : copy)
            if (h) h(args...);
    }
    size_t Count() const { return handlers_.size(); }

private:
    std::vector<std::pair<int, Handler>> handlers_;
    int last_ = 0;
};

} // namespace bramble
