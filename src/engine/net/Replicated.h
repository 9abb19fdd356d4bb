#pragma once
#include "engine/core/Reflection.h"
#include "engine/net/FixedString128.h"
#include "engine/net/NetArgCodec.h"
#include "engine/net/NetworkedComponent.h"
#include <functional>
#include <utility>
#include <vector>

namespace bramble {

// A value every device reads and only the host writes (int, bool or FixedString128), registered
// under its name:  Replicated<int> Role{this, "Role", 10000};
// A host write reaches every client; the change callback runs on every device where the value
// changes. Values are in place on a joining device before its objects' first frame; they are
// not reported there as changes. A client write to a spawned object is refused and logged; an
// object that is not on the network keeps its values locally.
template <class T> class Replicated final : public ReplicatedBase {
public:
    using Listener = std::function<void(const T& previous, const T& current)>;
    using ListenerId = int;

    Replicated(NetworkedComponent* owner, const char* name, T initial = T{})
        : ReplicatedBase(owner, name), value_(std::move(initial)) {}

    const T& Value() const { return value_; }
    operator const T&() const { return value_; }
    Replicated& operator=(const T& v) {
        Set(v);
        return *this;
    }
    // False when refused.
    bool Set(const T& v) {
        if (!MayWrite()) return false;
        if (v == value_) return true;
        T previous = std::exchange(value_, v);
        Written();
        Notify(previous);
        return true;
    }

    ListenerId OnValueChanged(Listener listener) {
        listeners_.emplace_back(++lastId_, std::move(listener));
        return lastId_;
    }
    void RemoveOnValueChanged(ListenerId id) {
        std::erase_if(listeners_, [id](const auto& l) { return l.first == id; });
    }

    const char* TypeCode() const override { return NetArgCodec<T>::kName; }
    void WriteValue(WireWriter& w) const override { NetArgCodec<T>::Write(w, value_); }
    bool ReadValue(WireReader& r, ReadMode mode) override {
        T v{};
        if (!NetArgCodec<T>::Read(r, v)) return false;
        if (mode == ReadMode::Check || v == value_) return true;
        T previous = std::exchange(value_, std::move(v));
        if (mode == ReadMode::ApplyAndNotify) Notify(previous);
        return true;
    }

private:
    void Notify(const T& previous) {
        if (listeners_.empty()) return;
        // A callback may add or remove listeners.
        auto copy = listeners_;
        T current = value_;
        for (auto& [id, fn] : copy)
            if (fn) fn(previous, current);
    }

    T value_;
    std::vector<std::pair<ListenerId, Listener>> listeners_;
    ListenerId lastId_ = 0;
};

template <> struct FieldCodec<FixedString128> {
    static constexpr bool readable = true;
    static bool Append(const FixedString128& v, std::string& out) {
        out += v.View();
        return true;
    }
    static void Read(FixedString128& v, std::string_view text) { v.Assign(text); }
};

// Replicated variables in a field list: saved as the text of their value, read back by type and
// assigned through Set (so only the host, or a device without a network game, changes them).
template <class T> struct FieldCodec<Replicated<T>> {
    static constexpr bool readable = FieldCodec<T>::readable;
    static bool Append(const Replicated<T>& v, std::string& out) { return FieldCodec<T>::Append(v.Value(), out); }
    static void Read(Replicated<T>& v, std::string_view text) {
        T parsed{};
        FieldCodec<T>::Read(parsed, text);
        v.Set(parsed);
    }
};

} // namespace bramble
