#pragma once
#include "engine/input/InputModule.h"
#include "engine/input/InputScript.h"
#include "engine/ui/UiModule.h"
#include "player/CameraScript.h"
#include "player/JoystickScript.h"
#include "support/GameScenario.h"
#include <string_view>

namespace bramble::test {

// The real game scene, loaded and played until the player stands on the ground at the spawn
// point, with input fed from script text.
class WalkRig {
public:
    WalkRig() : game_(dir_.Path()) {
        game_.Start();
        EXPECT_TRUE(game_.UntilPlaying());
        if (auto* ui = game_->GetModule<UiModule>()) ui->SetScreenSize(1280, 720);
        EXPECT_TRUE(Settle()) << "the player never landed at the spawn point";
    }

    GameDevice& Game() { return game_; }
    PlayerHandler& Player() { return *game_.Player(); }
    JoystickScript& Stick() { return *Player().Movement()->joystick; }
    CameraScript& Orbit() { return *Player().NormalCamera->GetComponent<CameraScript>(); }
    Vector3 Position() { return Player().transform().Position(); }

    // Steps until the player has stood on the ground for a few frames; false after maxFrames.
    bool Settle(int maxFrames = 600) {
        int standing = 0;
        for (int i = 0; i < maxFrames && standing < 5; ++i) {
            game_.Step();
            standing = Player().characterController->IsGrounded() ? standing + 1 : 0;
        }
        return standing >= 5;
    }

    // Puts the player somewhere at rest, as if it had just arrived there.
    void Teleport(Vector3 at) {
        Player().transform().SetPosition(at);
        Player().Movement()->playerVelocity = {};
        Player().Movement()->isLaunched = false;
    }

    // Queues the script's frames and steps through them; false (with the parse error) if refused.
    ::testing::AssertionResult Play(std::string_view script) {
        std::string error;
        std::optional<InputScript> parsed = InputScript::Parse(script, error);
        if (!parsed) return ::testing::AssertionFailure() << error;
        auto* input = game_->GetModule<InputModule>();
        for (const InputFrame& f : parsed->frames)
            input->QueueFrame(f);
        game_.Step(int(parsed->frames.size()));
        return ::testing::AssertionSuccess();
    }

    // A screen point inside the joystick panel, and one on open screen away from every button.
    static constexpr Vector2 kInPanel{150, 150};
    static constexpr Vector2 kOpenScreen{900, 400};

private:
    TempDir dir_;
    GameDevice game_;
};

} // namespace bramble::test
