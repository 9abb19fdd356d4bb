/*
 * Derives from a member function pointer what a remote call needs on the wire: a tuple of argument
 * values, a signature, a name and the code to encode, decode and run it. The sending side fills a
 * Wire tuple and passes it to Encode; the receiving side enters through Invoke, which rebuilds the
 * tuple from bytes and hands it to Call. A trailing ServerRpcParams is left out of the tuple and
 * supplied at the call.
 */
#pragma once
#include "engine/net/NetArgCodec.h"
#include "engine/net/NetworkedComponent.h"
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

namespace bramble {

namespace rpc_detail {

// Keeps the tuple elements named by the index sequence as plain values: (const std::string&,
// ServerRpcParams) with index 0 gives std::tuple<std::string>, which can own decoded data.
template <class Tuple, class Seq> struct Take;
template <class Tuple, size_t... I> struct Take<Tuple, std::index_sequence<I...>> {
    using type = std::tuple<std::remove_cvref_t<std::tuple_element_t<I, Tuple>>...>;
};

template <class... A> constexpr bool EndsWithParams() {
    if constexpr (sizeof...(A) == 0)
        return false;
    else
        return std::is_same_v<std::remove_cvref_t<std::tuple_element_t<sizeof...(A) - 1, std::tuple<A...>>>,
                              ServerRpcParams>;
}

// Left undefined, so a method that returns a value or is const does not compile as a remote call.
template <class M> struct Traits;
template <class C, class... A> struct Traits<void (C::*)(A...)> {
    using Class = C;
    static constexpr bool kHasParams = EndsWithParams<A...>();
    using Wire =
        typename Take<std::tuple<A...>, std::make_index_sequence<sizeof...(A) - (kHasParams ? 1 : 0)>>::type;
};

} // namespace rpc_detail

// The wire side of one remote-call method: its argument encoding, decoding and invocation.
template <auto Method> struct RpcMethod {
    using T = rpc_detail::Traits<decltype(Method)>;
    using Class = typename T::Class;
    using Wire = typename T::Wire;

    static const char* Signature() {
        static const std::string s = [] {
            std::string out;
            // The default-made Wire serves only to visit the types, so each must be default
            // constructible. Every code is followed by a comma, the last too.
            std::apply(
                [&out](const auto&... a) {
                    ((out += NetArgCodec<std::remove_cvref_t<decltype(a)>>::kName, out += ','), ...);
                },
                Wire{});
            return out;
        }();
        return s.c_str();
    }

    // The method's own name, read from the compiler's description of this instantiation
    // ("... Method = &bramble::Pot::HarvestServerRpc]").
    static const char* Name() {
        // The search text contains the template parameter's own name: renaming Method would leave
        // every name empty.
        static const std::string s = [](std::string_view f) {
            size_t at = f.find("Method = ");
            if (at == std::string_view::npos) return std::string();
            f = f.substr(at);
            f = f.substr(0, f.find_first_of("];,"));
            size_t colons = f.rfind("::");
            return std::string(colons == std::string_view::npos ? f : f.substr(colons + 2));
        }(__PRETTY_FUNCTION__);
        return s.c_str();
    }

    static void Encode(WireWriter& w, const Wire& values) {
        std::apply(
            [&w](const auto&... a) { (NetArgCodec<std::remove_cvref_t<decltype(a)>>::Write(w, a), ...); },
            values);
    }

    static void Call(Class& target, Wire& values, uint64_t sender) {
        std::apply(
            [&](auto&... a) {
                if constexpr (T::kHasParams)
                    (target.*Method)(a..., ServerRpcParams{sender});
                else
                    (target.*Method)(a...);
            },
            values);
    }

    static bool Invoke(NetworkedComponent& target, std::span<const uint8_t> args, uint64_t sender) {
        static_assert(std::is_base_of_v<NetworkedComponent, Class>,
                      "remote calls live on a NetworkedComponent");
        Wire values{};
        WireReader r(args);
        bool ok = std::apply(
            [&r](auto&... a) {
                // The fold stops at the first argument that fails; with no arguments it yields
                // true.
                return (NetArgCodec<std::remove_cvref_t<decltype(a)>>::Read(r, a) && ... && true);
            },
            values);
        if (!ok || !r.AtEnd()) return false;
        // The cast is unchecked, so target must really be a Class.
        Call(static_cast<Class&>(target), values, sender);
        return true;
    }
};

} // namespace bramble
