// The game's remote calls as the design fixes them: class, method, wire id, direction and
// whether only the owner may send it. Written from the design's tables, not read from the code,
// so that a mistyped id, a call moved to another class or a call nobody listed fails here.
#include "content/Content.h"
#include "engine/core/Device.h"
#include "engine/net/NetModule.h"
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>
#include <tuple>

namespace bramble {
namespace {

using Dir = RpcDirection;

struct Call {
    const char* type;
    const char* name;
    uint32_t wireId;
    Dir direction;
    bool ownerOnly;
};

constexpr bool kOwner = true;
constexpr bool kAnyone = false;

const Call kDesign[] = {
    // The local player's hand: the design lists these under PlayerHandler; here the hand is a
    // component of its own beside it on the player's object.
    {"PlayerHand", "SpawnHeldItemServerRpc", 1774495633u, Dir::Server, kAnyone},
    {"PlayerHand", "SetHeldObjectServerRpc", 3332283338u, Dir::Server, kAnyone},
    {"PlayerHand", "AddHeldItemFollowClientRpc", 4149770054u, Dir::Client, kAnyone},
    {"PlayerHand", "EquipItemServerRpc", 2209861990u, Dir::Server, kAnyone},
    {"PlayerHand", "RequestDropServerRpc", 3190368170u, Dir::Server, kAnyone},
    {"PlayerHand", "DisableCachedGoldClientRpc", 2348315325u, Dir::Client, kAnyone},
    {"PlayerHand", "DestroyHeldItemServerRpc", 1724574365u, Dir::Server, kAnyone},
    // Driving from the player side.
    {"PlayerHandler", "RequestDriveVehicleServerRpc", 2967015356u, Dir::Server, kOwner},
    {"PlayerHandler", "UpdateVehicleDriveClientRpc", 451940267u, Dir::Client, kAnyone},
    {"PlayerHandler", "RequestExitVehicleServerRpc", 4273735020u, Dir::Server, kOwner},
    {"PlayerHandler", "UpdateExitVehicleClientRpc", 2200511333u, Dir::Client, kAnyone},
    {"PlayerHandler", "SendVehicleMovementInputServerRpc", 3544153204u, Dir::Server, kOwner},
    {"PlayerHandler", "UpdateVehicleMovementClientRpc", 4119012323u, Dir::Client, kAnyone},
    // Abilities: the design lets anyone send the two server calls; only a player copy's owner
    // may switch its effects here.
    {"PlayerAbilities", "SetLazerEyesServerRpc", 106171091u, Dir::Server, kOwner},
    {"PlayerAbilities", "SetLazerEyesClientRpC", 3177724078u, Dir::Client, kAnyone},
    {"PlayerAbilities", "SetSpeedTrailServerRpc", 1558808345u, Dir::Server, kOwner},
    {"PlayerAbilities", "SetSpeedTrailClientRpC", 1906597693u, Dir::Client, kAnyone},
    // Roles and chat.
    {"RoleVisualScript", "SetRoleServerRpc", 18764637u, Dir::Server, kOwner},
    {"ChatManager", "SendChatMessageServerRpc", 3222141387u, Dir::Server, kAnyone},
    {"ChatManager", "ReceiveChatMessageClientRpc", 1489215050u, Dir::Client, kAnyone},
    {"ChatNetworkManager", "SendChatMessageServerRpc", 327964460u, Dir::Server, kAnyone},
    {"ChatNetworkManager", "ReceiveChatMessageClientRpc", 1257993705u, Dir::Client, kAnyone},
    // World items, pots, golden fruit, storage slots, paint vials.
    {"ItemScript", "ApplyGoldServerRpc", 1324491462u, Dir::Server, kAnyone},
    {"ItemScript", "RequestDespawnServerRpc", 686365368u, Dir::Server, kAnyone},
    {"PlantPotScript", "PlantSeedServerRpc", 2943252002u, Dir::Server, kAnyone},
    {"PlantPotScript", "SwitchStateServerRpc", 354270697u, Dir::Server, kAnyone},
    {"PlantPotScript", "SwitchStateClientRpc", 1968220329u, Dir::Client, kAnyone},
    {"PlantPotScript", "UpdateColorsServerRpc", 3183486545u, Dir::Server, kAnyone},
    {"PlantPotScript", "UpdateColorsClientRpc", 3339154031u, Dir::Client, kAnyone},
    {"GoldenFruitHandler", "TurnGoldClientRpc", 982821294u, Dir::Client, kAnyone},
    {"ItemStorageSlot", "StoreItemServerRpc", 2386296968u, Dir::Server, kAnyone},
    {"ItemStorageSlot", "multiplayerloadServerRpc", 168421189u, Dir::Server, kAnyone},
    {"ItemStorageSlot", "instantiatetoservercoroutineServerRpc", 4044580210u, Dir::Server, kAnyone},
    {"ItemStorageSlot", "updateslotinfoServerRpc", 3547360149u, Dir::Server, kAnyone},
    {"ItemStorageSlot", "StartFollowingProcessServerRpc", 475147155u, Dir::Server, kAnyone},
    {"ItemStorageSlot", "EndFollowingToObjectClientRpc", 3227371395u, Dir::Client, kAnyone},
    {"ItemStorageSlot", "UpdateQuantityClientRpc", 2849680263u, Dir::Client, kAnyone},
    {"PaintVialScript", "StartMultiplayerServerRpc", 3276792478u, Dir::Server, kAnyone},
    {"PaintVialScript", "ApplyChangesClientRpc", 3293791165u, Dir::Client, kAnyone},
    // Build mode: the frame step and the selection's deselect, delete and paint.
    {"BuildingHandler", "UpdateOnServerRpc", 760778864u, Dir::Server, kAnyone},
    {"SelectManager", "DeselectServerRpc", 1857158453u, Dir::Server, kAnyone},
    {"SelectManager", "DeleteServerRpc", 1754248167u, Dir::Server, kAnyone},
    {"SelectManager", "PaintServerRpc", 3784621873u, Dir::Server, kAnyone},
    // Store pedestals: a bought vehicle, gates and the ferry.
    {"StorePedestalScript", "SpawnVehicleServerRpc", 1703551084u, Dir::Server, kAnyone},
    {"StorePedestalScript", "UpdateGateStateServerRpc", 2518096179u, Dir::Server, kAnyone},
    {"StorePedestalScript", "UpdateFerryStateServerRpc", 1437195598u, Dir::Server, kAnyone},
    // Vehicles: the enter prompt on every device, and leaving.
    {"VehicleScript", "SetProximityDetectorStateServerRpc", 924023295u, Dir::Server, kAnyone},
    {"VehicleScript", "UpdateProximityDetectorStateClientRpc", 946010621u, Dir::Client, kAnyone},
    {"VehicleScript", "UpdateExitVehicleClientRpc", 1499562400u, Dir::Client, kAnyone},
    // Doors: any player opens a garage door or uses a key on a key door.
    {"GarageDoorScript", "InterractWithGarageDoorServerRpc", 2089362375u, Dir::Server, kAnyone},
    {"KeyDoorScript", "OpenServerRpc", 2244915256u, Dir::Server, kAnyone},
    // The submarine's carrier: parenting what comes aboard, through the host.
    {"SubmarinePhysics", "SetParentTransformServerRpc", 391551930u, Dir::Server, kAnyone},
    {"SubmarinePhysics", "SetParentNullServerRpc", 1506234850u, Dir::Server, kAnyone},
};

// Calls of our own beyond the design: the pickup claims with their answers, the host's answer to a
// drive request it turns down, the engine's animator mirror and the worn hat. Pinned the same way,
// so they cannot drift either.
const Call kOurOwn[] = {
    {"PlayerHand", "ClaimWorldItemServerRpc", 2914063117u, Dir::Server, kAnyone},
    {"PlayerHand", "PickupRefusedClientRpc", 3587102249u, Dir::Client, kAnyone},
    {"PlayerHand", "ClaimAndCarryServerRpc", 1589748179u, Dir::Server, kAnyone},
    {"PlayerHand", "HandEmptiedClientRpc", 1589748180u, Dir::Client, kAnyone},
    {"PlayerHand", "SummonKeyServerRpc", 1589748181u, Dir::Server, kOwner},
    {"PlayerHandler", "RefuseDriveVehicleClientRpc", 3861007421u, Dir::Client, kAnyone},
    {"NetworkAnimator", "SetBoolClientRpc", 0x7e1a0b01u, Dir::Client, kAnyone},
    {"NetworkAnimator", "SetIntClientRpc", 0x7e1a0b02u, Dir::Client, kAnyone},
    // The hat a player wears, shown on every copy of that player.
    {"PlayerHat", "WearHatServerRpc", 0x4a7b0c01u, Dir::Server, kOwner},
};

using Key = std::pair<std::string, std::string>; // class, method

struct Registered {
    std::map<Key, NetModule::RegisteredCall> calls;
    std::vector<std::string> problems;
};

// The tables a game device registers: what the game links and builds its content from.
Registered GameTables() {
    Device device;
    Device::Scope scope(device);
    RegisterContent(device);
    Registered out;
    auto* net = device.GetModule<NetModule>();
    if (!net) return out;
    for (const auto& c : net->Calls())
        out.calls.emplace(Key{c.typeName, c.name}, c);
    out.problems = net->TableProblems();
    return out;
}

std::string Describe(const Call& c) {
    return std::string(c.type) + "." + c.name;
}

TEST(WireIdTable, EveryCallOfTheGameHasTheIdClassAndDirectionTheDesignGivesIt) {
    Registered game = GameTables();
    ASSERT_FALSE(game.calls.empty()) << "no network tables registered";
    EXPECT_TRUE(game.problems.empty()) << game.problems.front();

    std::set<Key> listed;
    auto check = [&](const Call& want) {
        listed.insert({want.type, want.name});
        auto it = game.calls.find({want.type, want.name});
        if (it == game.calls.end()) {
            ADD_FAILURE() << Describe(want) << " is not registered";
            return;
        }
        const NetModule::RegisteredCall& got = it->second;
        EXPECT_EQ(got.wireId, want.wireId) << Describe(want);
        EXPECT_EQ(got.direction, want.direction) << Describe(want);
        EXPECT_EQ(got.ownerOnly, want.ownerOnly) << Describe(want);
    };
    for (const Call& c : kDesign)
        check(c);
    for (const Call& c : kOurOwn)
        check(c);

    for (const auto& [key, got] : game.calls)
        EXPECT_TRUE(listed.count(key)) << key.first << "." << key.second << " (wire id " << got.wireId
                                       << ") is registered but listed nowhere: add it to this table";
}

} // namespace
} // namespace bramble
