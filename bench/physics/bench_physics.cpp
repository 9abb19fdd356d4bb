// Figures for the physics world: queries, controller moves and idle steps among thousands of
// static boxes, each next to what the bare simulation library needs for the same work.
#include "../support/BenchGame.h"
#include "engine/core/Device.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include <btBulletDynamicsCommon.h>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <unistd.h>
#include <vector>

using namespace bramble;

namespace {

// Best of several batches, in microseconds per call.
double Measure(int calls, const std::function<void(int)>& body) {
    double best = 1e30;
    // i starts at 0 again in each batch, but state captured by the body carries on: it runs 7 *
    // calls times in all, which counters kept by the caller have to allow for.
    for (int batch = 0; batch < 7; ++batch) {
        auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < calls; ++i)
            body(i);
        auto t1 = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double, std::micro>(t1 - t0).count() / calls);
    }
    return best;
}

// Two ways of doing the same work, measured in alternating batches so that a busy machine
// slows both alike; best batch of each, in microseconds per call.
std::pair<double, double> MeasurePair(int calls, const std::function<void(int)>& a,
                                      const std::function<void(int)>& b) {
    double bestA = 1e30, bestB = 1e30;
    for (int batch = 0; batch < 15; ++batch) {
        // Both sides run once per round, a before b. A body runs 15 * calls times in all, with i
        // starting at 0 each time.
        for (int side = 0; side < 2; ++side) {
            auto& body = side == 0 ? a : b;
            auto t0 = std::chrono::steady_clock::now();
            for (int i = 0; i < calls; ++i)
                body(i);
            auto t1 = std::chrono::steady_clock::now();
            double us = std::chrono::duration<double, std::micro>(t1 - t0).count() / calls;
            (side == 0 ? bestA : bestB) = std::min(side == 0 ? bestA : bestB, us);
        }
    }
    return {bestA, bestB};
}

// A device whose world holds `count` static boxes scattered at a fixed density on a floor.
struct Field {
    // The tag and process id give each field its own folder, since several are alive at once. A
    // count of 0 leaves a bare floor of 20 by 20 metres, which the step and wall cases use.
    explicit Field(int count, const char* tag) {
        std::string leaf = "bramble-bench-physics-";
        leaf.append(std::to_string(::getpid())).append("-").append(tag);
        dir = std::filesystem::temp_directory_path() / leaf;
        DeviceOptions options;
        options.dataDir = dir;
        options.echoLog = false;
        options.logToDataFolder = false;
        device = std::make_unique<Device>(options);
        world = &device->AddModule<PhysicsWorld>();
        // About 283 m for 5000 boxes and 126 m for 1000. With the density equal, a ray of fixed
        // length passes about as many boxes in both, so their ratio shows the cost of world size.
        side = std::sqrt(float(count)) * 4.0f; // one box per 16 square metres
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> at(-side / 2, side / 2), size(0.5f, 2.5f), turn(0, 360);
        GameObject* floor = device->CreateObject("Floor");
        // Half of the floor's height of 1 below zero, so its top surface lies at y = 0.
        floor->transform().SetPosition({0, -0.5f, 0});
        floor->AddComponent<BoxCollider>()->SetSize({side + 20, 1, side + 20});
        for (int i = 0; i < count; ++i) {
            GameObject* g = device->CreateObject("Box");
            Vector3 s{size(rng), size(rng), size(rng)};
            // Raised by half its own height, so the box stands on the floor whatever its size.
            g->transform().SetPositionAndRotation({at(rng), s.y / 2, at(rng)},
                                                  Quaternion::Euler(0, turn(rng), 0));
            g->AddComponent<BoxCollider>()->SetSize(s);
        }
        // Gives the world a few steps to take in the new colliders before anything is queried or
        // timed.
        for (int i = 0; i < 10; ++i)
            device->Step(0.02f);
        // 256 entries let the bodies wrap their index with & 255: call 300 uses entry 44. Drawing
        // them here keeps random numbers out of the timed code.
        for (int i = 0; i < 256; ++i) {
            Vector3 o{at(rng), 1.0f, at(rng)};
            float a = turn(rng) * Mathf::Deg2Rad;
            // The ray starts 1 m up and sinks 0.02 per metre, so over 50 m it falls just under 1 m
            // and ends barely above the floor. It is therefore the boxes that decide what it hits.
            rays.push_back({o, {std::cos(a), -0.02f, std::sin(a)}});
            spots.push_back({at(rng), 1.0f, at(rng)});
        }
    }
    ~Field() {
        // The device goes before its folder is deleted. The world pointer refers into the device
        // and is not valid after this.
        device.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::filesystem::path dir;
    std::unique_ptr<Device> device;
    PhysicsWorld* world = nullptr;
    float side = 0;
    std::vector<std::pair<Vector3, Vector3>> rays;
    std::vector<Vector3> spots;
};

constexpr float kRayLength = 50.0f;

// The returned function keeps a reference to the field, so the field must outlive it; the same
// holds for RawRay.
std::function<void(int)> OurRay(Field& f) {
    return [&f](int i) {
        RaycastHit hit;
        auto& r = f.rays[size_t(i) & 255];
        f.world->Raycast(r.first, r.second, hit, kRayLength);
    };
}

std::function<void(int)> RawRay(Field& f) {
    return [&f](int i) {
        auto& r = f.rays[size_t(i) & 255];
        // The stored direction is slightly longer than 1 because of its downward part; normalising
        // puts the end point exactly kRayLength from the start.
        Vector3 d = r.second.Normalized();
        btVector3 from(r.first.x, r.first.y, r.first.z);
        btVector3 to = from + btVector3(d.x, d.y, d.z) * kRayLength;
        btCollisionWorld::ClosestRayResultCallback cb(from, to);
        f.world->Bullet().rayTest(from, to, cb);
    };
}

using bench::CountContacts;


// The library's own box query on the same world: a probe object and a callback that counts.
struct RawOverlapProbe {
    explicit RawOverlapProbe(Vector3 half) : box(btVector3(half.x, half.y, half.z)) {
        // The probe keeps the address of the box member, so the two must live together, and a copy
        // of this struct would still point at the original's box.
        probe.setCollisionShape(&box);
    }
    void operator()(Field& f, Vector3 p) {
        // The probe is moved but not added to the world, so the query leaves the world's set of
        // objects as it was.
        probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)));
        CountContacts cb;
        f.world->Bullet().contactTest(&probe, cb);
    }
    btBoxShape box;
    btCollisionObject probe;
};

} // namespace

// The big field serves most of the measurements. Objects added to it for one figure are switched
// off before the next, so the order of the sections matters.
int main() {
    std::printf("physics benchmark (best batch, microseconds per call)\n");
    Field big(5000, "5000");
    Field small(1000, "1000");
    const Vector3 half{1, 1, 1};

    auto [ray5000, raw5000] = MeasurePair(5000, OurRay(big), RawRay(big));
    // The big field is measured again next to the small one, so that the ratio of the two comes
    // from alternating batches and not from different moments.
    auto [ray5000b, ray1000] = MeasurePair(5000, OurRay(big), OurRay(small));
    RawOverlapProbe raw(half);
    // Adds up the hits of all the batches, 75,000 queries, so the printed number is a total and
    // not a count per query. It also keeps the query results in use.
    size_t found = 0;
    auto [overlap, rawOverlap] = MeasurePair(
        5000, [&](int i) { found += big.world->OverlapBox(big.spots[size_t(i) & 255], half).size(); },
        [&](int i) { raw(big, big.spots[size_t(i) & 255]); });

    // Trigger upkeep: a trigger box moved every step, against a step in which a plain static box
    // far from everything moved instead (both pay the pose scan and the simulation step).
    GameObject* marker = big.device->CreateObject("Marker");
    marker->AddComponent<BoxCollider>();
    GameObject* sensor = big.device->CreateObject("Sensor");
    auto* sensorBox = sensor->AddComponent<BoxCollider>();
    sensorBox->SetSize({2, 2, 2});
    sensorBox->SetIsTrigger(true);
    sensor->transform().SetPosition({0, 500, 0});
    for (int i = 0; i < 5; ++i)
        big.device->Step(0.02f);
    auto [movedStatic, movingTrigger] = MeasurePair(
        500,
        [&](int i) {
            // x switches between 0 and 3, so the pose really changes in each call, and 300 m up it
            // is far from the scattered boxes.
            marker->transform().SetPosition({float(i & 1) * 3, 300, 0});
            big.world->OnPhysicsStep(*big.device, 0.02f);
        },
        [&](int i) {
            sensor->transform().SetPosition(big.spots[size_t(i) & 255]);
            big.world->OnPhysicsStep(*big.device, 0.02f);
        });
    // Removes the cost common to both steps: 60 us against 45 us leaves 15 us for the trigger.
    // Noise could make the difference negative, hence the floor at zero.
    double triggerCost = std::max(movingTrigger - movedStatic, 0.0);
    // Both are switched off so that the idle figures below see just the floor and the scattered
    // boxes.
    sensor->SetActive(false);
    marker->SetActive(false);

    // Idle steps: everything static and asleep.
    for (int i = 0; i < 5; ++i)
        big.device->Step(0.02f);
    double idle5000 = Measure(5000, [&](int) { big.world->OnPhysicsStep(*big.device, 0.02f); });
    double idle1000 = Measure(5000, [&](int) { small.world->OnPhysicsStep(*small.device, 0.02f); });

    // One awake body among the statics (the simulation itself runs).
    GameObject* ball = big.device->CreateObject("Ball");
    // Well above the boxes, which are at most 2.5 m high, and without gravity, so the body moves
    // freely and its step includes no contacts.
    ball->transform().SetPosition({0, 30, 0});
    ball->AddComponent<BoxCollider>();
    auto* ballBody = ball->AddComponent<Rigidbody>();
    ballBody->SetUseGravity(false);
    ballBody->SetVelocity({2, 0, 0}); // fast enough never to fall asleep
    big.device->Step(0.02f);
    double awake5000 = Measure(1000, [&](int) { big.world->OnPhysicsStep(*big.device, 0.02f); });
    ball->SetActive(false);

    // A player walking through the field: a horizontal step and a fall each frame.
    GameObject* player = big.device->CreateObject("Player");
    player->transform().SetPosition({0, 1.1f, 0});
    auto* cc = player->AddComponent<CharacterController>();
    // Small downward moves settle the player on the ground before sweeps are counted.
    for (int i = 0; i < 10; ++i)
        cc->Move({0, -0.1f, 0});
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> turn(0, 2 * Mathf::Pi);
    float heading = 0;
    // Read after the settling moves, so that they do not enter the average.
    uint64_t sweeps0 = big.world->SweepCount();
    int moves = 0;
    double move = Measure(4000,
                          [&](int i) {
                              // A new heading every 50 calls, so the player walks 5 m straight
                              // before it turns.
                              if (i % 50 == 0) heading = turn(rng);
                              cc->Move(Vector3{std::cos(heading), 0, std::sin(heading)} * 0.1f);
                              cc->Move({0, -0.05f, 0});
                              ++moves;
                          }) /
                  2;
    // Each call makes two moves and the counter runs over all seven batches: 28,000 calls are
    // 56,000 moves. The time above is halved for the same reason.
    double sweepsPerMove = double(big.world->SweepCount() - sweeps0) / (2.0 * moves);
    // Radius 0.5 with 1.0 between the centres of the end caps, 2 m in all. Swept at a height of
    // 1.1 it clears the floor by 0.1, so the floor does not stop it.
    btCapsuleShape capsule(0.5f, 1.0f);
    double sweep = Measure(20000, [&](int i) {
        Vector3 p = big.spots[size_t(i) & 255];
        float a = float(i % 360) * Mathf::Deg2Rad;
        btTransform from(btQuaternion::getIdentity(), btVector3(p.x, 1.1f, p.z));
        btTransform to(btQuaternion::getIdentity(),
                       btVector3(p.x + std::cos(a) * 0.1f, 1.1f, p.z + std::sin(a) * 0.1f));
        btCollisionWorld::ClosestConvexResultCallback cb(from.getOrigin(), to.getOrigin());
        big.world->Bullet().convexSweepTest(&capsule, from, to, cb, 0.0f);
    });

    // Sweeps a move takes in the harder cases: climbing a low step, sliding along a wall.
    auto sweepsFor = [&](Vector3 obstacleSize, Vector3 obstacleAt, Vector3 step) {
        // A new, empty field for each case, so that neither the scattered boxes nor an earlier
        // obstacle affects the count.
        Field f(0, "moves");
        GameObject* o = f.device->CreateObject("Obstacle");
        o->transform().SetPosition(obstacleAt);
        o->AddComponent<BoxCollider>()->SetSize(obstacleSize);
        GameObject* p = f.device->CreateObject("Player");
        p->transform().SetPosition({0, 1.08f, 0});
        auto* c = p->AddComponent<CharacterController>();
        f.device->Step(0.02f);
        // Puts the player on the ground before the counter is read, so that the figure covers the
        // 60 moves alone.
        c->Move({0, -0.01f, 0});
        uint64_t before = f.world->SweepCount();
        int n = 0;
        for (; n < 60; ++n)
            c->Move(step);
        return double(f.world->SweepCount() - before) / n;
    };
    // The step is 0.25 m high and spans z from 0.6 to 4.6. Sixty moves of 0.05 cover up to 3 m, so
    // the walk includes the approach, the climb and some way along the top.
    double stepSweeps = sweepsFor({10, 0.25f, 4}, {0, 0.125f, 2.6f}, {0, 0, 0.05f});
    // The near face of the wall lies at z = 0.7. The diagonal step keeps pressing towards it while
    // x stays free, so after contact the moves are slides.
    double wallSweeps = sweepsFor({20, 3, 1}, {0, 1.5f, 1.2f}, {0.05f, 0, 0.05f});

    std::printf("\nfigures\n");
    std::printf("  ray cast, 5000 boxes           %8.3f us   (raw rayTest %.3f us)\n", ray5000, raw5000);
    std::printf("  ray cast, 1000 boxes           %8.3f us   (5000 again %.3f us)\n", ray1000, ray5000b);
    std::printf("  box overlap, 5000 boxes        %8.3f us   (raw contactTest %.3f us, %zu found)\n", overlap,
                rawOverlap, found);
    std::printf(
        "  moving trigger upkeep per step %8.3f us   (step %.3f us; a far static moved instead %.3f us)\n",
        triggerCost, movingTrigger, movedStatic);
    std::printf("  controller move                %8.3f us   (%.2f sweeps per move, one sweep %.3f us)\n",
                move, sweepsPerMove, sweep);
    std::printf("  sweeps per move up a step      %8.2f      along a wall %.2f\n", stepSweeps, wallSweeps);
    std::printf("  idle step, 5000 statics        %8.3f us\n", idle5000);
    std::printf("  idle step, 1000 statics        %8.3f us\n", idle1000);
    std::printf("  step, one awake body, 5000     %8.3f us\n", awake5000);
    std::printf("\nratios (aims in brackets)\n");
    std::printf("  ray vs raw rayTest             %6.2fx  (<= 1.2)\n", ray5000 / raw5000);
    std::printf("  overlap vs raw contactTest     %6.2fx  (<= 1.2)\n", overlap / rawOverlap);
    // Both numbers come from the same pair; the first big-field figure was paired with the raw ray
    // test and is not used here.
    std::printf("  ray 5000 vs 1000 boxes         %6.2fx  (<= 2)\n", ray5000b / ray1000);
    std::printf("  trigger upkeep vs contactTest  %6.2fx\n", triggerCost / rawOverlap);
    // Time of a move in units of one bare sweep, so it includes the work around the sweeps, unlike
    // the counted sweeps per move printed above.
    std::printf("  controller move in sweeps      %6.2f   (<= 5)\n", move / sweep);
    // The lower bound of 0.001 us keeps the division defined if the small world's idle step
    // measures as zero.
    std::printf("  idle step 5000 vs 1000         %6.2fx  (idle aim <= 10 us)\n",
                idle5000 / std::max(idle1000, 1e-3));
    return 0;
}
