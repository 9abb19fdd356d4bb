/*
 * Gives the physics tests a device with a physics world, helpers that place boxes, floors and
 * players in it, and a log of events. EventLog components append to the fixture's log, and Take
 * hands the lines over and leaves it empty, so a check sees only what came since the last one.
 * Pointers from the helpers are good only until TearDown, which destroys the device.
 */
#pragma once
#include "engine/core/Device.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/ControllerColliderHit.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace bramble::test {

// Writes what happened to its object as "<object> enter|exit|hit <other>" lines.
class EventLog : public Component {
public:
    // Keeps a reference, so the list must outlive the component.
    explicit EventLog(std::vector<std::string>& lines) : lines_(lines) {}
    void OnTriggerEnter(Collider& other) override { Add("enter", other); }
    void OnTriggerExit(Collider& other) override { Add("exit", other); }
    void OnControllerHit(const ControllerColliderHit& hit) override { Add("hit", *hit.collider); }

private:
    void Add(const char* what, Collider& other) {
        lines_.push_back(gameObject().Name() + " " + what + " " + other.gameObject().Name());
    }
    std::vector<std::string>& lines_;
};

// A device with a physics world in a data folder of its own.
class PhysicsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name keep test processes running side by side out of each other's
        // folders.
        dir_ = std::filesystem::temp_directory_path() /
               ("bramble-physics-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        DeviceOptions options;
        options.dataDir = dir_;
        options.echoLog = false;
        device_ = std::make_unique<Device>(options);
        world_ = &device_->AddModule<PhysicsWorld>();
    }
    void TearDown() override {
        // The device goes before its folder is removed, and while the log that EventLog components
        // refer to still exists.
        device_.reset();
        std::error_code ec;
        // With an error code a failed removal is ignored instead of throwing out of the teardown.
        std::filesystem::remove_all(dir_, ec);
    }

    Device& device() { return *device_; }

    GameObject* MakeBox(const std::string& name, Vector3 position, Vector3 size, bool trigger = false,
                        Transform* parent = nullptr) {
        GameObject* g = device_->CreateObject(name, parent);
        // Sets the world position even under a parent, so callers don't subtract the parent's
        // place.
        g->transform().SetPosition(position);
        auto* box = g->AddComponent<BoxCollider>();
        box->SetSize(size);
        box->SetIsTrigger(trigger);
        return g;
    }
    // A wide floor whose top face is at y = 0.
    GameObject* MakeGround(const std::string& name = "Ground") {
        return MakeBox(name, {0, -0.5f, 0}, {100, 1, 100});
    }
    GameObject* MakePlayer(Vector3 position) {
        GameObject* g = device_->CreateObject("Player");
        g->SetTag("Player");
        g->transform().SetPosition(position);
        g->AddComponent<CharacterController>();
        return g;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            device_->Step(1.0f / 60.0f);
    }
    std::vector<std::string> Take() {
        std::vector<std::string> out;
        out.swap(log_);
        return out;
    }

    std::filesystem::path dir_;
    std::unique_ptr<Device> device_;
    PhysicsWorld* world_ = nullptr;
    std::vector<std::string> log_;
};

using Lines = std::vector<std::string>;

// For checks in which the order of events doesn't matter.
inline Lines Sorted(Lines lines) {
    std::sort(lines.begin(), lines.end());
    return lines;
}

} // namespace bramble::test
