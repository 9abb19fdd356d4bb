#pragma once
#include "content/IslandScene.h"
#include "engine/input/InputModule.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiModule.h"
#include "prompts/ProximityPrompt.h"
#include "support/GameScenario.h"
#include "world/ToDoLine.h"
#include "world/TutorialScript.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace bramble::test {

// A player at the keyboard and the touch screen of the real game: it walks with the movement
// keys, presses the interact key and taps what it sees on screen. It reads the world to steer,
// as a player looks at the screen, but acts only through input.
class ScreenPlayer {
public:
    explicit ScreenPlayer(GameDevice& game) : game_(game) {
        if (auto* ui = game_->GetModule<UiModule>()) ui->SetScreenSize(1280, 720);
    }

    // One frame with these keys held and these fingers down.
    void Frame(std::vector<KeyCode> keys = {}, std::vector<ScriptedTouch> touches = {}) {
        InputFrame f;
        f.keysHeld = std::move(keys);
        f.touches = std::move(touches);
        game_->GetModule<InputModule>()->QueueFrame(std::move(f));
        game_.Step();
    }
    void Idle(int frames) {
        for (int i = 0; i < frames; ++i)
            Frame();
    }

    Vector3 Position() { return game_.With([&] { return game_.Player()->transform().Position(); }); }

    // Walks with W, A, S and D (read against the camera's view) until the body stands within
    // reach of the target on the ground; false when it has not arrived after maxFrames.
    bool WalkTo(Vector3 target, float within, int maxFrames = 900) {
        for (int i = 0; i < maxFrames; ++i) {
            Vector3 to = target - Position();
            to.y = 0;
            float distance = to.Magnitude();
            if (distance < within) {
                Idle(3); // let go of the keys and come to rest
                return true;
            }
            Transform& cam = game_.Player()->NormalCamera->transform();
            Vector3 forward = cam.Forward(), right = cam.Right();
            forward.y = right.y = 0;
            float ahead = Vector3::Dot(to, forward.Normalized()) / distance;
            float side = Vector3::Dot(to, right.Normalized()) / distance;
            std::vector<KeyCode> keys;
            if (ahead > 0.38f) keys.push_back(KeyCode::W);
            if (ahead < -0.38f) keys.push_back(KeyCode::S);
            if (side > 0.38f) keys.push_back(KeyCode::D);
            if (side < -0.38f) keys.push_back(KeyCode::A);
            Frame(keys);
        }
        return false;
    }

    // Presses a key for one frame.
    void Press(KeyCode key) {
        Frame({key});
        Frame();
    }

    // A finger taps a point of the screen.
    void Tap(Vector2 at) {
        Frame({}, {{9, at}});
        Frame();
    }
    // Taps the middle of a button that is on screen; false when it is not shown.
    bool TapButton(GameObject* button) {
        if (!button || !button->ActiveInHierarchy()) return false;
        Tap(button->GetComponent<RectTransform>()->ScreenRect().Center());
        return true;
    }

    // A prompt's panel is on screen near the player (what the interact key would press).
    bool PromptShown() {
        return game_.With([&] {
            for (ProximityPrompt* p : game_->FindObjectsOfType<ProximityPrompt>()) {
                GameObject* panel = p->instantiatedPanel.Get();
                if (panel && !p->isHidden && panel->ActiveInHierarchy()) return true;
            }
            return false;
        });
    }
    // Waits for a prompt to come up, then presses the interact key; false when none came.
    bool Interact(int maxFrames = 60) {
        for (int i = 0; i < maxFrames && !PromptShown(); ++i)
            Frame();
        if (!PromptShown()) return false;
        Idle(10); // the panel's appear animation
        Press(KeyCode::E);
        Idle(2);
        return true;
    }

private:
    GameDevice& game_;
};

// What the screen tells the player about the tutorial.
struct TutorialView {
    bool active = false;
    int progress = 0;
    std::string toDo;
    bool toDoShown = false;
    bool lineShown = false;
    std::string lineEnd; // the objective the line points at
    bool panelsShown = false;
    bool skipShown = false;

    static TutorialView Of(GameDevice& game) {
        return game.With([&] {
            TutorialView v;
            TutorialScript* t = TutorialScript::Instance();
            if (!t) return v;
            v.active = t->TutorialActive;
            v.progress = t->TutorialProgress;
            if (t->ToDoText) {
                v.toDo = t->ToDoText->text;
                v.toDoShown = t->ToDoText->gameObject().ActiveInHierarchy();
            }
            if (t->TutorialLine) {
                v.lineShown = t->TutorialLine->gameObject().ActiveInHierarchy();
                if (GameObject* end = t->TutorialLine->endPoint.Get()) v.lineEnd = end->Name();
            }
            v.panelsShown = t->TutorialPanels && t->TutorialPanels->ActiveInHierarchy();
            v.skipShown = t->SkipButton && t->SkipButton->ActiveInHierarchy();
            return v;
        });
    }
};

} // namespace bramble::test
