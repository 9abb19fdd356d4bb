// Figures for driving: twenty vehicles driven at once against the same number of bare
// character-controller moves, and what a visitor's driving costs on the wire per movement
// message against its payload. Prints, never fails.
#include "engine/core/Device.h"
#include "engine/net/InMemoryHub.h"
#include "engine/net/NetModule.h"
#include "engine/net/NetworkManager.h"
#include "engine/net/NetworkObject.h"
#include "engine/net/ServerRpc.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/PhysicsWorld.h"
#include "player/PlayerHandler.h"
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <unistd.h>
#include <vector>

using namespace bramble;

namespace {

// Takes two measurements and prints them beside their aims, which are text only and never change
// the exit code. The first moves the same twenty controllers in turn through the player's driving
// step and through plain Move calls, and compares the fastest batch of each. The second joins a
// host and a visitor through an in-memory hub, counts the bytes of a quiet stretch, then counts
// again while the visitor sends one driving message a frame. The difference, shared among the
// messages that arrived, is the cost of one message.
constexpr int kVehicles = 20;

// Only differences between two readings mean anything. Dividing nanoseconds as a double keeps the
// fractions of a microsecond.
double NowUs() {
    return double(std::chrono::duration_cast<std::chrono::nanoseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count()) /
           1000.0;
}

// The name is also the sub-folder, so the host and the visitor do not share a data directory.
DeviceOptions Options(const std::filesystem::path& dir, const std::string& name) {
    DeviceOptions o;
    o.name = name;
    o.dataDir = dir / name;
    o.echoLog = false;
    o.logToDataFolder = false;
    o.seed = 1;
    return o;
}

// Twenty trucks' driven bodies on a wide floor, each with the driver whose step moves it.
struct Yard {
    explicit Yard(const std::filesystem::path& dir) : device(Options(dir, "yard")) {
        Device::Scope s(device);
        device.AddModule<PhysicsWorld>();
        GameObject* floor = device.CreateObject("Floor");
        floor->transform().SetPosition({0, -0.5f, 0});
        floor->AddComponent<BoxCollider>()->SetSize({2000, 1, 2000});
        for (int i = 0; i < kVehicles; ++i) {
            GameObject* body = device.CreateObject("Truck");
            // Five to a row, 12 units apart: vehicle 7 stands in column 2, row 1, at (24, 0.1,
            // 12). All of them are given the same moves, so the gaps hold and they do not run into
            // each other.
            body->transform().SetPosition({float(i % 5) * 12.0f, 0.1f, float(i / 5) * 12.0f});
            auto* car = body->AddComponent<CharacterController>();
            car->radius = 1.1f;
            car->height = 2.3f;
            // Half the height below this centre is 1.05 - 1.15 = -0.1, which the body's lift of
            // 0.1 brings level with y = 0.
            car->center = {0, 1.05f, 0};
            car->stepOffset = 0.4f;
            cars.push_back(car);
            GameObject* driver = device.CreateObject("Driver");
            auto* player = driver->AddComponent<PlayerHandler>();
            // The driver moves the very controller that is also kept in cars, so both measurements
            // work on the same bodies.
            player->vehicleController = car;
            player->IsDriving = true;
            drivers.push_back(player);
        }
        // One frame with everything in place before any timing starts.
        device.Step(0.02f);
    }
    // Declared before the vectors, so it is built first and destroyed last; they hold plain
    // pointers to components on its objects.
    Device device;
    std::vector<CharacterController*> cars;
    std::vector<PlayerHandler*> drivers;
};

void DrivenAgainstBareMoves(const std::filesystem::path& dir) {
    Yard yard(dir);
    Device::Scope s(yard.device);
    const float dt = 0.02f;
    // The timed loops call the moves directly and never step the device, so the frame time has to
    // be set by hand. It must equal the dt that scales the bare moves.
    yard.device.GetTime().deltaTime = dt;
    const int ticks = 500;
    // An interruption can only make a batch slower, so the smallest time is the fairest figure.
    // The huge start values give way to the first batch.
    double bestDriven = 1e30, bestBare = 1e30;
    for (int batch = 0; batch < 15; ++batch) {
        // Each drives a slow circle so that both sides cross fresh ground all the time.
        double t0 = NowUs();
        for (int t = 0; t < ticks; ++t) {
            // The angle runs on from batch to batch: batch 2, tick 10 gives 1010 * 0.01 = 10.1
            // radians. At speed 20 and 0.5 radians a second the circle has a radius of 40, far
            // inside the floor.
            float a = float(batch * ticks + t) * 0.01f;
            Vector3 move{std::cos(a) * 20.0f, 0, std::sin(a) * 20.0f};
            // The driving step is given the velocity without dt, and the same direction scaled to
            // length 1 as the stick.
            for (PlayerHandler* p : yard.drivers)
                p->VehicleMovement(move, {move.x / 20.0f, 0, move.z / 20.0f});
        }
        double driven = (NowUs() - t0) / ticks;
        t0 = NowUs();
        // Repeats the same angles from wherever the driven half left the vehicles, so both halves
        // ask for equal moves.
        for (int t = 0; t < ticks; ++t) {
            float a = float(batch * ticks + t) * 0.01f;
            Vector3 move{std::cos(a) * 20.0f, 0, std::sin(a) * 20.0f};
            for (CharacterController* c : yard.cars)
                c->Move(move * dt);
        }
        double bare = (NowUs() - t0) / ticks;
        bestDriven = std::min(bestDriven, driven);
        bestBare = std::min(bestBare, bare);
    }
    std::printf("%d vehicles driven at once, one driving step each (best of 15 batches of %d ticks)\n", kVehicles,
                ticks);
    std::printf("  driving step (ground probes, slope move, turn): %8.1f us/tick\n", bestDriven);
    std::printf("  bare character-controller moves:                %8.1f us/tick\n", bestBare);
    std::printf("  ratio: %.2fx (aim <= 1.5x)\n", bestDriven / bestBare);
}

// The visitor's driving message has the same arguments as the game's: the computed move and the
// raw stick, two vectors.
class BenchDriver : public NetworkedComponent {
public:
    int received = 0;
    void SendVehicleMovementInputServerRpc(Vector3 computedMove, Vector3 rawInput) {
        // Reads both vectors and adds 1 for a message with ordinary numbers; a NaN in either would
        // add 0.
        received += computedMove.SqrMagnitude() >= 0 && rawInput.SqrMagnitude() >= 0;
    }
    // OwnerOnly is the reason the host spawns the object under the visitor's client id further
    // down.
    ServerRpc<&BenchDriver::SendVehicleMovementInputServerRpc> sendVehicleMovementInputServerRpc{this, 3544153204u,
                                                                                                  RpcOwnership::OwnerOnly};
    BRAMBLE_COMPONENT(BenchDriver)
};

void DrivingBytes(const std::filesystem::path& dir) {
    // Declared before the devices so that it outlives them, as their transports come from its
    // factory.
    InMemoryHub hub;
    std::vector<std::unique_ptr<Device>> devices;
    std::vector<NetworkManager*> managers;
    // Index 0 is the host and 1 the visitor. Both register the same component type and template,
    // so that what the host spawns can be built on the visitor as well.
    for (int i = 0; i < 2; ++i) {
        devices.push_back(std::make_unique<Device>(Options(dir, i == 0 ? "host" : "visitor")));
        Device& d = *devices.back();
        Device::Scope s(d);
        d.AddModule<NetModule>().RegisterType<BenchDriver>();
        d.Content().RegisterTemplate("Driver", [](GameObject& g) {
            g.AddComponent<NetworkObject>();
            g.AddComponent<BenchDriver>();
        });
        auto* m = d.CreateObject("NetworkManager")->AddComponent<NetworkManager>();
        m->transportFactory = hub.Factory();
        managers.push_back(m);
    }
    auto step = [&](int frames) {
        for (int f = 0; f < frames; ++f)
            for (auto& d : devices)
                d->Step(1.0f / 60.0f);
    };
    managers[0]->StartHost();
    managers[1]->StartClient();
    // Frames for the connection to form; the visitor's client id is read right after.
    step(10);
    BenchDriver* hostDriver = nullptr;
    {
        Device::Scope s(*devices[0]);
        GameObject* g = devices[0]->Instantiate("Driver", {}, Quaternion::Identity());
        g->GetComponent<NetworkObject>()->SpawnWithOwnership(managers[1]->LocalClientId());
        hostDriver = g->GetComponent<BenchDriver>();
    }
    // The spawn has to reach the visitor before its copy is looked up, because the result is used
    // at once.
    step(10);
    auto* visitorDriver =
        managers[1]->FindSpawnedObject(hostDriver->NetworkObjectId())->gameObject().GetComponent<BenchDriver>();
    const int frames = 600;
    // What the link carries anyway over the same time, taken off the driving figure.
    uint64_t idle0 = hub.BytesCarried();
    step(frames);
    uint64_t idle = hub.BytesCarried() - idle0;
    uint64_t bytes0 = hub.BytesCarried();
    int received0 = hostDriver->received;
    for (int f = 0; f < frames; ++f) {
        {
            // The call must be made as the visitor, so its device is in scope only for the send
            // and is released before both devices step.
            Device::Scope s(*devices[1]);
            float a = float(f) * 0.05f;
            visitorDriver->sendVehicleMovementInputServerRpc(Vector3{std::cos(a) * 20, 0, std::sin(a) * 20},
                                                             Vector3{std::cos(a), 0, std::sin(a)});
        }
        step(1);
    }
    // Lets the last message land before the arrivals are counted.
    step(2);
    uint64_t wire = hub.BytesCarried() - bytes0 - idle;
    int messages = hostDriver->received - received0;
    // Six floats of 4 bytes make 24, so 30 bytes on the wire would be 1.25x. The max below avoids
    // dividing by zero when nothing arrived.
    const double payload = 6 * sizeof(float);
    std::printf("a visitor driving: one movement message a frame, %d frames (%d arrived)\n", frames, messages);
    std::printf("  payload (two vectors):    %.1f bytes/message\n", payload);
    std::printf("  on the wire beyond idle:  %.1f bytes/message -> %.2fx the payload (aim <= 1.25x)\n",
                double(wire) / std::max(messages, 1), double(wire) / std::max(messages, 1) / payload);
    std::printf("  (the relay transport adds its own packet header on top)\n");
}

} // namespace

int main() {
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("bramble-bench-vehicles-" + std::to_string(::getpid()));
    DrivenAgainstBareMoves(dir);
    DrivingBytes(dir);
    std::error_code ec;
    // With an error code passed in, a failed clean-up does not throw after the figures are
    // printed.
    std::filesystem::remove_all(dir, ec);
    return 0;
}
