#pragma once
#include "engine/core/Component.h"
#include "engine/core/DeviceModule.h"
#include "engine/core/Routine.h"
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bramble {

// A player's steps as plain text, one a line, each started when the one before it is done, so a
// headless or recorded run builds, walks and buys as a player does, through the same keys, prompts,
// panels and calls:
//
//   floors 1                  the floor limit is at least 1 (as if bought at the store)
//   place 1 20 -2 1 1         open a box of structure 1, take it up to floor 1, turn it once,
//                             drag it over (20, -2) and tap empty space to place it
//   select 20 -2              tap the structure standing nearest (20, -2)
//   move 22 -2                the selection's MOVE, drag over (22, -2), place
//   paint 22 -2 Blueberry     take a vial of that paint, select the structure, confirm PAINT
//   delete                    the selection's DELETE, then YES
//   deselect                  the selection's close button
//   undo / redo               the toolbar's buttons
//   frames 30                 wait 30 frames
//   wait-file PATH            wait until PATH exists (another process paces the run)
//   wait 2.5                  wait 2.5 seconds of game time
//   walk-to StorePedestal3 1  hold the movement keys towards the named object until the local
//                             player stands within 1 unit of it (1.2 when left out)
//   interact                  press the interact key once (the nearest prompt on screen)
//   press HatsButton          tap the on-screen button of that name
//
// '#' starts a comment. A step that cannot be carried out is logged and the run goes on; a
// structure that cannot be placed where it is dragged, or a walk that gets no closer for three
// seconds, ends the run.
struct BuildScriptStep {
    int line = 0;
    std::string command;
    std::vector<std::string> args;
    std::string text;
};

struct BuildScript {
    static constexpr size_t kMaxFileBytes = 1u << 20;
    static constexpr size_t kMaxSteps = 10000;
    std::vector<BuildScriptStep> steps;

    // Refused (nullopt) with an error naming the line: unknown commands, wrong argument counts,
    // numbers that do not parse or are not finite.
    static std::optional<BuildScript> Parse(std::string_view text, std::string& error);
    static std::optional<BuildScript> Load(const std::filesystem::path& path, std::string& error);
};

// Carries out a script in the game scene, one step after the other.
class BuildScriptRunner : public Component {
public:
    BuildScript script;
    bool finished = false;
    void OnFirstFrame() override;

private:
    Routine Run();
    Routine Place(const BuildScriptStep& s, bool& ok);
    Routine Drop(float x, float z, const BuildScriptStep& s, bool& ok);
    Routine WalkTo(const BuildScriptStep& s, bool& ok);
    Routine Interact(const BuildScriptStep& s);
    void Press(const BuildScriptStep& s);
    void Note(const BuildScriptStep& s, const std::string& what, bool refused = false);
};

// Starts the runner once the game scene is playing (the start condition holds); once per run.
class BuildScriptPlayer : public DeviceModule {
public:
    BuildScriptPlayer(BuildScript script, std::function<bool()> startWhen)
        : script_(std::move(script)), startWhen_(std::move(startWhen)) {}
    void OnFrameEnd(Device& device) override;

private:
    BuildScript script_;
    std::function<bool()> startWhen_;
    bool started_ = false;
};

} // namespace bramble
