#pragma once
#include "engine/net/NetModule.h"
#include <vector>

namespace bramble {

// The networked component types this program is built with. Each type adds itself with one line
// beside its class, after the class in its header:
//
//   BRAMBLE_NETWORKED(PotScript)
//
// The list is filled while the program starts (before main) and only read afterwards; every
// network module records the tables of all of them when it is made, so host and visitor compare
// the same set without anyone keeping a list by hand. A type is in the list of every program that
// links a file including its header.
class NetTypeRegistry {
public:
    using Registrar = void (*)(NetModule&);
    static const std::vector<Registrar>& All() { return List(); }
    static bool Add(Registrar registrar) {
        List().push_back(registrar);
        return true;
    }

private:
    static std::vector<Registrar>& List() {
        static std::vector<Registrar> list;
        return list;
    }
};

} // namespace bramble

#define BRAMBLE_NETWORKED(Type)                                                                              \
    namespace bramble::net_registrars {                                                                      \
    inline const bool Type##_registered =                                                                    \
        ::bramble::NetTypeRegistry::Add([](::bramble::NetModule& m) { m.RegisterType<::bramble::Type>(); }); \
    }
