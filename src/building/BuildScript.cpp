/*
 * Turns a text script into checked steps and plays them inside the running game. Parsing refuses
 * the whole script at the first bad line, so the runner can index required arguments without
 * testing again. The player module waits for the game scene, then creates an object whose runner
 * awaits one step after the other. Steps call the building, selection and player objects or queue
 * input frames, and the building handler is fetched again after waits because it may be gone by
 * then. A step that clears ok ends the run, while other refusals are just logged.
 */
#include "building/BuildScript.h"
#include "building/BuildingHandler.h"
#include "building/CheckPlacement.h"
#include "building/SelectManager.h"
#include "building/StructureMoveScript.h"
#include "building/StructureProximityDetector.h"
#include "engine/core/Device.h"
#include "engine/input/InputModule.h"
#include "engine/input/KeyCode.h"
#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "engine/storage/FileIO.h"
#include "farming/ItemsHandler.h"
#include "player/PlayerHand.h"
#include "player/PlayerHandler.h"
#include "presentation/GameSettings.h"
#include "prompts/ProximityPrompt.h"
#include "session/Session.h"
#include <charconv>
#include <cmath>
#include <limits>
#include <sstream>

namespace bramble {

namespace {

// The paint row {3, 3, 2} wants three arguments and checks the first two as numbers, leaving the
// paint name alone. The walk-to row {1, 2, 1, 1} checks argument 1, the optional reach, and not
// the object's name.
struct CommandSpec {
    const char* name;
    size_t minArgs, maxArgs;
    size_t numbers;        // how many arguments are numbers...
    size_t numbersFrom = 0; // ...from this one on
};

constexpr CommandSpec kCommands[] = {
    {"floors", 1, 1, 1}, {"place", 3, 5, 5}, {"select", 2, 2, 2}, {"move", 2, 2, 2}, {"paint", 3, 3, 2},
    {"delete", 0, 0, 0}, {"deselect", 0, 0, 0}, {"undo", 0, 0, 0}, {"redo", 0, 0, 0}, {"frames", 1, 1, 1},
    {"wait-file", 1, 1, 0}, {"wait", 1, 1, 1}, {"walk-to", 1, 2, 1, 1}, {"interact", 0, 0, 0},
    {"press", 1, 1, 0}, {"beside", 1, 2, 1, 1}, {"hold", 1, 5, 1}, {"leave", 0, 0, 0},
};

constexpr float kDefaultReach = 1.2f;
// Game seconds a walk may go on without getting closer before it is given up.
constexpr float kStuckSeconds = 3.0f;

// The whole string must be used up, so "12x" fails, as do infinities, NaN and sizes of a million
// or more. That bound also keeps the later casts to int in range.
bool Number(const std::string& s, float& out) {
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size() && std::isfinite(out) && std::fabs(out) < 1e6f;
}

// Parse has already checked the numbers, so the fallback stands in for arguments left out.
float Arg(const BuildScriptStep& s, size_t i, float otherwise = 0) {
    float v = otherwise;
    if (i < s.args.size()) Number(s.args[i], v);
    return v;
}

// The placed structure standing nearest (x, z), within a cell's reach.
GameObject* StructureNear(Device& d, float x, float z) {
    GameObject* best = nullptr;
    // Height is not compared, so structures stacked over one point compete. The test is strict: at
    // equal distance the one found first stays.
    float bestDistance = 1.5f;
    for (CheckPlacement* check : d.FindObjectsOfType<CheckPlacement>()) {
        // The check sits on the model, one level below the structure's root, and the root is what
        // callers want.
        Transform* root = check->transform().Parent();
        if (!root) continue;
        Vector3 p = root->Position();
        float distance = std::hypot(p.x - x, p.z - z);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = &root->gameObject();
        }
    }
    return best;
}

// The selectable part of a structure: its model, which carries the "Building" trigger.
GameObject* ModelOf(GameObject* root) {
    // Takes null, so the result of StructureNear can be passed straight in.
    CheckPlacement* check = root ? BuildingHandler::PlacementOf(*root) : nullptr;
    return check ? &check->gameObject() : nullptr;
}

StructureMoveScript* PanelOf(GameObject* pending) {
    // The detector that knows the panel is looked for on the second child, so a structure with
    // fewer children has no panel.
    if (!pending || pending->transform().ChildCount() < 2) return nullptr;
    auto* detector = pending->transform().GetChild(1)->gameObject().GetComponent<StructureProximityDetector>();
    return detector ? detector->structuremovescript.Get() : nullptr;
}

// The movement keys that point the camera-relative walk nearest the way to go: one of eight.
std::vector<KeyCode> KeysTowards(Device& d, Vector3 way) {
    // World axes stand in while there is no main camera.
    Vector3 forward{0, 0, 1}, right{1, 0, 0};
    if (Camera* cam = Camera::Main(d)) {
        forward = cam->transform().Forward();
        right = cam->transform().Right();
    }
    float ahead = way.x * forward.x + way.z * forward.z;
    float side = way.x * right.x + way.z * right.z;
    // The angle is 0 straight ahead and grows to the right; in units of 45 degrees it rounds to -4
    // to 4. One unit ahead and one to the right gives sector 1, which holds Forward and Right.
    // Sector 3 is Back and Right, and both 4 and -4 mean Back alone.
    int sector = int(std::lround(std::atan2(side, ahead) / (3.14159265f / 4)));
    const GameSettings& keys = GameSettings::Of(d);
    std::vector<KeyCode> held;
    if (std::abs(sector) <= 1) held.push_back(keys.Key(GameKey::Forward));
    if (std::abs(sector) >= 3) held.push_back(keys.Key(GameKey::Back));
    if (sector >= 1 && sector <= 3) held.push_back(keys.Key(GameKey::Right));
    if (sector <= -1 && sector >= -3) held.push_back(keys.Key(GameKey::Left));
    return held;
}

} // namespace

std::optional<BuildScript> BuildScript::Parse(std::string_view text, std::string& error) {
    BuildScript script;
    std::istringstream in{std::string(text)};
    std::string raw;
    int line = 0;
    while (std::getline(in, raw)) {
        // Counts blank and comment lines too, so errors name the line an editor shows.
        ++line;
        // Without a '#' find returns npos and substr keeps the whole line. A '#' inside an
        // argument cuts it there.
        std::string content = raw.substr(0, raw.find('#'));
        std::istringstream words(content);
        BuildScriptStep step;
        step.line = line;
        if (!(words >> step.command)) continue;
        for (std::string w; words >> w;)
            step.args.push_back(w);
        const CommandSpec* spec = nullptr;
        for (const CommandSpec& c : kCommands)
            if (step.command == c.name) spec = &c;
        // Fills the error and yields nullopt, so one return statement both reports and refuses.
        auto fail = [&](const std::string& why) {
            error = "build script line " + std::to_string(line) + ": " + why;
            return std::nullopt;
        };
        if (!spec) return fail("unknown command \"" + step.command + "\"");
        if (step.args.size() < spec->minArgs || step.args.size() > spec->maxArgs)
            return fail(step.command + " takes " + std::to_string(spec->minArgs) +
                        (spec->maxArgs != spec->minArgs ? " to " + std::to_string(spec->maxArgs) : std::string()) +
                        " arguments");
        // The upper end stops at the arguments given: walk-to with a name alone checks from 1 to
        // min(2, 1), which is nothing, so a missing optional number is no error.
        for (size_t i = spec->numbersFrom; i < std::min(spec->numbersFrom + spec->numbers, step.args.size()); ++i) {
            float v;
            if (!Number(step.args[i], v)) return fail("\"" + step.args[i] + "\" is not a number");
        }
        // Tested before the push, so exactly kMaxSteps steps still pass.
        if (script.steps.size() >= kMaxSteps) return fail("more than " + std::to_string(kMaxSteps) + " steps");
        // A command was read from this line, so both searches find something. The second also cuts
        // the carriage return of Windows line ends.
        size_t start = content.find_first_not_of(" \t");
        size_t end = content.find_last_not_of(" \t\r");
        step.text = content.substr(start, end - start + 1);
        script.steps.push_back(std::move(step));
    }
    return script;
}

std::optional<BuildScript> BuildScript::Load(const std::filesystem::path& path, std::string& error) {
    std::string why;
    std::optional<std::string> text = FileIO::ReadAll(path, kMaxFileBytes, &why);
    if (!text) {
        // The reader's reason is added when it gave one, after the path.
        error = "build script " + path.string() + " cannot be read" + (why.empty() ? "" : ": " + why);
        return std::nullopt;
    }
    return Parse(*text, error);
}

void BuildScriptPlayer::OnFrameEnd(Device& device) {
    // The condition is asked once the scene is active, and an empty function counts as fulfilled.
    if (started_ || device.ActiveScene() != "InGame" || (startWhen_ && !startWhen_())) return;
    // Set before the hand-over because script_ is moved out below and can be given away just once.
    started_ = true;
    GameObject* g = device.CreateObject("BuildScript");
    // The script is filled in after the component exists, so the runner may read it from
    // OnFirstFrame on, not while being created.
    g->AddComponent<BuildScriptRunner>()->script = std::move(script_);
    device.GetLog().Info("build script: started");
}

void BuildScriptRunner::OnFirstFrame() {
    StartRoutine(Run());
}

void BuildScriptRunner::Note(const BuildScriptStep& s, const std::string& what, bool refused) {
    std::string line = Str("build script: line ", s.line, " (", s.text, ") ", what);
    if (refused)
        device().GetLog().Warning(line);
    else
        device().GetLog().Info(line);
}

// The shared end of place and move: puts the pending structure down at the point, waits for the
// overlap check, then taps empty space through its panel. Each refusal clears ok and so ends the
// run.
Routine BuildScriptRunner::Drop(float x, float z, const BuildScriptStep& s, bool& ok) {
    BuildingHandler* h = BuildingHandler::Instance();
    if (!h || !h->pendingObj) {
        Note(s, "refused: nothing is pending", true);
        ok = false;
        co_return;
    }
    h->PutPendingAt(x, z);
    // The overlap triggers meet in the next physics steps.
    for (int i = 0; i < 6; ++i)
        co_await NextFrame();
    // Six frames have passed, so handler, pending structure and panel are looked up afresh.
    h = BuildingHandler::Instance();
    StructureMoveScript* panel = h ? PanelOf(h->pendingObj.Get()) : nullptr;
    if (!h || !panel) {
        Note(s, "refused: the placement panel is gone", true);
        ok = false;
        co_return;
    }
    if (!h->CanPlace) {
        Note(s, "refused: it overlaps a structure on its floor", true);
        ok = false;
        co_return;
    }
    panel->OnEmptySpaceClick(false);
    ok = true;
}

// Sets the player down beside the object without walking. With the default distance, a target at
// (10, 0, 5) whose right is (1, 0, 0) puts the player at (12.6, 0.5, 5). Refusals here do not stop
// the run.
void BuildScriptRunner::Beside(const BuildScriptStep& s) {
    PlayerHandler* player = PlayerHandler::Instance();
    GameObject* target = device().Find(s.args[0]);
    if (!player || !target) {
        Note(s, "refused: no such object", true);
        return;
    }
    float away = 2.6f; // clear of a car's body, within its prompt's reach
    if (s.args.size() > 1 && (!Number(s.args[1], away) || away < 0 || away > 50)) {
        Note(s, "refused: \"" + s.args[1] + "\" is no distance", true);
        return;
    }
    // Off its right side, where its prompt reaches, a little above the ground.
    Transform& t = target->transform();
    player->transform().SetPosition(t.Position() + t.Right() * away + Vector3{0, 0.5f, 0});
}

// The first argument is the frame count, the rest are key names. Names are resolved before
// anything is queued, so one wrong name means no key is pressed at all.
Routine BuildScriptRunner::Hold(const BuildScriptStep& s) {
    auto* input = device().GetModule<InputModule>();
    std::vector<KeyCode> keys;
    for (size_t i = 1; i < s.args.size(); ++i) {
        KeyCode key = KeyCodeFromName(s.args[i]);
        if (key == KeyCode::None) {
            Note(s, "refused: no key \"" + s.args[i] + "\"", true);
            co_return;
        }
        keys.push_back(key);
    }
    if (!input) co_return;
    for (int f = 0; f < int(Arg(s, 0)); ++f) {
        // Built anew each round because queueing moves the frame away.
        InputFrame frame;
        frame.keysHeld = keys;
        input->QueueFrame(std::move(frame));
        co_await NextFrame();
    }
}

void BuildScriptRunner::Leave(const BuildScriptStep& s) {
    PlayerHandler* player = PlayerHandler::Instance();
    PlayerHand* hand = player ? player->Hand() : nullptr;
    Button* exit = hand && hand->ExitDropButton ? hand->ExitDropButton->GetComponent<Button>() : nullptr;
    // A button in exit implies that the hand and its ExitDropButton exist, so the last test can
    // follow both pointers. The order of the tests matters.
    if (!player || !player->IsDriving || !exit || !hand->ExitDropButton->ActiveInHierarchy()) {
        Note(s, "refused: not driving", true);
        return;
    }
    exit->HandleClick();
}

// Opens the box, changes floor, turns, then drops. A box that cannot be opened leaves ok true and
// the run goes on; a floor out of reach or a failed drop ends it.
Routine BuildScriptRunner::Place(const BuildScriptStep& s, bool& ok) {
    ok = true;
    BuildingHandler* h = BuildingHandler::Instance();
    if (!h || !Session::Of(device()).OwnsTheWorld()) {
        Note(s, "refused: only the world's owner opens boxes", true);
        co_return;
    }
    h->SelectObject(int(Arg(s, 0, -1)));
    co_await NextFrame();
    h = BuildingHandler::Instance();
    if (!h || !h->pendingObj) {
        Note(s, "refused: no such structure", true);
        co_return;
    }
    // A floor left out means the one being edited, so the loop below does not run.
    int floor = int(Arg(s, 3, float(h->FloorEditing)));
    while (h && h->FloorEditing != floor) {
        StructureMoveScript* panel = PanelOf(h->pendingObj.Get());
        bool up = floor > h->FloorEditing;
        Ref<GameObject> button = panel ? (up ? panel->UpButton : panel->DownButton) : Ref<GameObject>();
        // A missing or hidden button marks the end of the reachable floors. Without this test the
        // loop would wait for a floor that does not come.
        if (!button || !button->ActiveSelf()) {
            Note(s, Str("refused: floor ", floor, " is out of reach"), true);
            ok = false;
            co_return;
        }
        if (up)
            panel->BuildUP();
        else
            panel->BuildDOWN();
        // Slightly longer than one eased step, so the structure has settled before the next.
        co_await Wait(BuildingHandler::kStepSeconds + 0.05);
        h = BuildingHandler::Instance();
    }
    for (int turn = 0; h && turn < int(Arg(s, 4, 0)); ++turn) {
        h->RotateObject();
        co_await Wait(BuildingHandler::kStepSeconds + 0.05);
        h = BuildingHandler::Instance();
    }
    // The handler may be gone by now; Drop checks that itself.
    co_await Drop(Arg(s, 1), Arg(s, 2), s, ok);
}

// Steers straight at the goal, choosing the keys again each frame and planning no path. A wall in
// between therefore ends in the stuck refusal.
Routine BuildScriptRunner::WalkTo(const BuildScriptStep& s, bool& ok) {
    InputModule* input = device().GetModule<InputModule>();
    // Held as a Ref so that a goal destroyed during the walk is noticed in the loop.
    Ref<GameObject> goal = device().Find(s.args[0]);
    if (!input || !goal) {
        Note(s, "refused: nothing of that name is in the scene", true);
        ok = false;
        co_return;
    }
    const float reach = Arg(s, 1, kDefaultReach);
    // Starting at the largest float makes the first measurement count as progress.
    float closest = std::numeric_limits<float>::max(), stuck = 0;
    while (true) {
        PlayerHandler* player = PlayerHandler::Instance();
        if (!player || !goal) {
            Note(s, player ? "refused: it is gone" : "refused: no local player", true);
            ok = false;
            break;
        }
        Vector3 way = goal->transform().Position() - player->transform().Position();
        // Height is left out, or a goal above the ground might not come within reach.
        way.y = 0;
        float distance = way.Magnitude();
        if (distance <= reach) break;
        // Progress is counted in game time, so a slow machine gets as long as a fast one.
        if (distance < closest - 0.05f) {
            // Gains add up against the last mark: from 5.00, a distance of 4.97 changes nothing,
            // but 4.94 becomes the new mark and restarts the clock. Jitter on the spot does not.
            closest = distance;
            stuck = 0;
        } else if ((stuck += device().GetTime().deltaTime) > kStuckSeconds) {
            Note(s, Str("refused: stuck ", distance, " units away"), true);
            ok = false;
            break;
        }
        InputFrame frame;
        frame.keysHeld = KeysTowards(device(), way);
        input->QueueFrame(std::move(frame));
        co_await NextFrame();
    }
    // The loop is left by break, not co_return, so the keys are released after a failure too.
    input->QueueFrame({}); // let go of the keys
    co_await NextFrame();
}

Routine BuildScriptRunner::Interact(const BuildScriptStep& s) {
    InputModule* input = device().GetModule<InputModule>();
    if (!input) co_return;
    // Just a note: the key is pressed even without a prompt.
    if (!ProximityPrompt::AnyOnScreen(device())) Note(s, "finds no prompt on screen", true);
    InputFrame press;
    press.keysHeld = {GameSettings::Of(device()).Key(GameKey::Interact)};
    input->QueueFrame(std::move(press));
    // The empty frame releases the key, so a following interact is a new press. The two waits
    // below match the two queued frames.
    input->QueueFrame({});
    co_await NextFrame();
    co_await NextFrame();
}

void BuildScriptRunner::Press(const BuildScriptStep& s) {
    std::vector<Button*> found;
    for (Button* b : device().FindObjectsOfType<Button>())
        if (b->gameObject().Name() == s.args[0] && b->interactable) found.push_back(b);
    // The name must fit exactly one interactable button; with several, no choice is made between
    // them.
    if (found.size() != 1) {
        Note(s, found.empty() ? "refused: no such button on screen" : "refused: more than one button of that name",
             true);
        return;
    }
    found[0]->HandleClick();
}

Routine BuildScriptRunner::Run() {
    for (const BuildScriptStep& s : script.steps) {
        Note(s, "starts");
        // Looked up anew for each step, since the one before may have changed the scene.
        BuildingHandler* h = BuildingHandler::Instance();
        SelectManager* select = SelectManager::Instance();
        PlayerHandler* player = PlayerHandler::Instance();
        bool ok = true;
        if (s.command == "walk-to") {
            co_await WalkTo(s, ok);
        } else if (s.command == "interact") {
            co_await Interact(s);
        } else if (s.command == "press") {
            Press(s);
        } else if (s.command == "wait") {
            co_await Wait(Arg(s, 0));
        } else if (s.command == "frames") {
            for (int i = 0; i < int(Arg(s, 0)); ++i)
                co_await NextFrame();
        } else if (s.command == "wait-file") {
            std::error_code ec;
            // The error_code form reports failures as false instead of throwing, so an unreadable
            // path counts as not there yet. Waiting in real time goes on even if game time stands
            // still.
            while (!std::filesystem::exists(s.args[0], ec))
                co_await WaitRealtime(0.05);
        } else if (s.command == "beside") {
            Beside(s);
        } else if (s.command == "hold") {
            co_await Hold(s);
        } else if (s.command == "leave") {
            Leave(s);
        } else if (s.command == "floors") {
            // Raises the limit and does not lower it: from 0, "floors 2" makes two calls, and a
            // higher limit stays.
            while (h && h->MaxFloor < int(Arg(s, 0)))
                h->IncreaseFloorLimit();
        } else if (s.command == "place") {
            co_await Place(s, ok);
        } else if (s.command == "select" || s.command == "paint") {
            GameObject* model = ModelOf(StructureNear(device(), Arg(s, 0), Arg(s, 1)));
            if (!model || !select) {
                Note(s, "refused: no structure there", true);
            } else if (s.command == "select") {
                select->Select(model);
            } else if (PlayerHand* hand = player ? player->Hand() : nullptr) {
                // Whatever is held is put away first, then the vial goes into the hand.
                if (hand->EquippedItem != PlayerHandler::kEmptyHand) hand->DeleteItem();
                hand->PickUpItem(ItemsHandler::kPaintVial, 0, s.args[2], false);
                co_await NextFrame();
                // Another selection is closed before the model is selected for painting; if the
                // model is already selected it stays so.
                if (select->selectedObject.Get() != model) {
                    if (select->selectedObject) select->Deselect();
                    select->selectedObject = nullptr;
                    select->SelectPaintable(model);
                }
                player->ConfirmPaint();
            }
        } else if (s.command == "move") {
            if (player) player->MoveTile();
            // Drop needs a pending structure, and refuses if MoveTile has not produced one.
            co_await NextFrame();
            co_await Drop(Arg(s, 0), Arg(s, 1), s, ok);
        } else if (s.command == "delete") {
            if (player) {
                player->DeleteTile();
                player->ConfirmDeleteTile();
            }
        } else if (s.command == "deselect") {
            if (player) player->Deselect();
        } else if (s.command == "undo" || s.command == "redo") {
            if (h && s.command == "undo") h->Undo();
            if (h && s.command == "redo") h->Redo();
        }
        // One more frame after every step, so that its effects are in place before the next
        // begins.
        co_await NextFrame();
        // Place, Drop and WalkTo can clear ok. Steps refused without clearing it carry on and are
        // logged as done too.
        if (!ok) {
            device().GetLog().Warning("build script: stopped");
            finished = true;
            co_return;
        }
        Note(s, "done");
    }
    finished = true;
    device().GetLog().Info("build script: finished");
}

} // namespace bramble
