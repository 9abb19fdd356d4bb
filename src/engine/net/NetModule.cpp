/*
 * Turns each registered component type's calls and variables into canonical text and hashes all of
 * it into the checksum that a join compares. The constructor runs every registrar in
 * NetTypeRegistry; each one comes back through RegisterType to RegisterTable, and every newly
 * added table ends in Recompute. The frame, scene, destruction and shutdown hooks only pass on to
 * the current manager and do nothing while none is set.
 */
#include "engine/net/NetModule.h"
#include "engine/core/Device.h"
#include "engine/net/NetTypeRegistry.h"
#include "engine/net/NetworkAnimator.h"
#include "engine/net/NetworkManager.h"
#include "engine/net/NetworkObject.h"
#include <algorithm>
#include <cstdio>

namespace bramble {

namespace {
// Takes the running hash, so several strings can be chained into one result. The bytes are read as
// unsigned because a sign-extended char above 0x7f would change the hash on platforms where char
// is signed.
uint64_t Fnv1a(uint64_t h, std::string_view s) {
    for (unsigned char c : s) {
        h ^= c;
        h *= 0x100000001b3ull;
    }
    return h;
}

std::string Canonical(const NetworkedComponent& probe, std::vector<uint32_t>& ids) {
    std::vector<const RpcEntry*> rows;
    for (const auto& e : probe.RpcTable())
        rows.push_back(&e);
    // Sorting makes the text independent of the order in which calls were declared. The variables
    // further down keep their order, since an update names a variable by its index.
    std::sort(rows.begin(), rows.end(), [](auto* a, auto* b) { return a->wireId < b->wireId; });
    std::string out;
    char buf[64];
    for (auto* e : rows) {
        // A client call with id 0x7e1a0b01 that is not owner-only starts as "7e1a0b01:Ca(". The
        // entry's name field is not written here.
        std::snprintf(buf, sizeof buf, "%08x:%c%c(", e->wireId,
                      e->direction == RpcDirection::Server ? 'S' : 'C', e->ownerOnly ? 'o' : 'a');
        out += buf;
        out += e->signature;
        out += ");";
        ids.push_back(e->wireId);
    }
    for (auto* v : probe.ReplicatedVariables()) {
        out += v->Name();
        out += '=';
        out += v->TypeCode();
        out += ';';
    }
    return out;
}
} // namespace

NetModule::NetModule() {
    for (NetTypeRegistry::Registrar add : NetTypeRegistry::All())
        add(*this);
}

// Once the game is marked as networked, having no manager counts as not owning the world.
bool NetModule::OwnsTheWorld() const {
    return !networkGame_ || (manager_ && manager_->IsHost());
}

void NetModule::OnFrameStart(Device&) {
    if (manager_) manager_->PollIncoming();
}

void NetModule::OnFrameEnd(Device&) {
    if (manager_) manager_->FlushOutgoing();
}

void NetModule::OnSceneLoaded(Device&, const std::string& scene) {
    if (manager_) manager_->HandleSceneLoaded(scene);
}

void NetModule::OnObjectDestroying(Device&, GameObject& object) {
    if (!manager_) return;
    // Its components are already marked for destruction, so GetComponent would not find them.
    for (const auto& c : object.Components())
        if (auto* no = dynamic_cast<NetworkObject*>(c.get()); no && no->IsSpawned())
            manager_->ObjectDestroying(*no);
}

void NetModule::OnShutdown(Device&) {
    if (manager_) manager_->Shutdown();
}

void NetModule::RegisterTable(const std::string& typeName, const NetworkedComponent& probe) {
    // The first table under a name stays; a repeat returns before it can add calls or problems
    // twice.
    if (IsRegistered(typeName)) return;
    TypeTable t;
    t.name = typeName;
    t.canonical = Canonical(probe, t.wireIds);
    std::vector<std::string> found;
    if (!probe.TableErrors().empty()) found.push_back(typeName + ": " + probe.TableErrors());
    // The new table is not in types_ yet, so this loop finds clashes with other types only. A
    // clash is reported, but the table is still added.
    for (const auto& other : types_)
        for (uint32_t id : t.wireIds)
            if (std::find(other.wireIds.begin(), other.wireIds.end(), id) != other.wireIds.end()) {
                char buf[200];
                std::snprintf(buf, sizeof buf, "remote call wire id 0x%08x of %s is also used by %s", id,
                              typeName.c_str(), other.name.c_str());
                found.push_back(buf);
            }
    // Without a current device the problem is not logged, only kept in problems_.
    Device* d = Device::CurrentOrNull();
    for (auto& p : found) {
        if (d) d->GetLog().Error("network table: " + p);
        problems_.push_back(std::move(p));
    }
    for (const RpcEntry& e : probe.RpcTable())
        calls_.push_back({typeName, e.name, e.wireId, e.direction, e.ownerOnly});
    types_.push_back(std::move(t));
    Recompute();
}

bool NetModule::IsRegistered(const std::string& typeName) const {
    return std::any_of(types_.begin(), types_.end(), [&](const TypeTable& t) { return t.name == typeName; });
}

void NetModule::NoteUnregistered(const std::string& typeName, const NetworkedComponent& instance) {
    // insert reports true only for a name not seen before, which limits the log lines to one round
    // per type.
    if (IsRegistered(typeName) || !warned_.insert(typeName).second) return;
    if (!instance.TableErrors().empty())
        instance.device().GetLog().Error("network table: " + typeName + ": " + instance.TableErrors());
    instance.device().GetLog().Warning(typeName +
                                       " is on the network without being registered with the network "
                                       "module; joining devices are not compared on its calls");
}

void NetModule::Recompute() {
    std::vector<const TypeTable*> sorted;
    for (const auto& t : types_)
        sorted.push_back(&t);
    // Registration order can differ between builds, so the tables are hashed in name order. The
    // braces keep name and table apart: "A" with "bc" hashes as "A{bc}", "Ab" with "c" as "Ab{c}".
    std::sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return a->name < b->name; });
    uint64_t h = 0xcbf29ce484222325ull;
    for (auto* t : sorted) {
        h = Fnv1a(h, t->name);
        h = Fnv1a(h, "{");
        h = Fnv1a(h, t->canonical);
        h = Fnv1a(h, "}");
    }
    checksum_ = h;
}

} // namespace bramble
