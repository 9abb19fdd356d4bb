/*
 * Shows the tile tool's current mode on screen every frame and returns to the main menu on Escape.
 */
#include "flow/TileWorkshopScript.h"
#include "engine/core/Device.h"
#include "engine/input/InputModule.h"

namespace bramble {

std::string TileWorkshopScript::ModeCaption(const TileGridManager& tool) {
    static const char* const edges[] = {"NORTH", "EAST", "SOUTH", "WEST"};
    switch (tool.currentPlacementType) {
    // The mask keeps the index inside the four names: a direction of 5 gives 1, EAST.
    case TileGridManager::kWall: return std::string("WALL - ") + edges[int(tool.currentWallDirection) & 3] + " EDGE";
    case TileGridManager::kRoof: return "ROOF";
    case TileGridManager::kMachine: return "MACHINE";
    case TileGridManager::kDelete: return "DELETE";
    default: return "";
    }
}

void TileWorkshopScript::OnFrame() {
    if (auto* input = device().GetModule<InputModule>(); input && input->GetKeyDown(KeyCode::Escape)) {
        BackToMenu();
        // The scene change has been requested, so the caption is left alone this frame.
        return;
    }
    TileGridManager* t = tool.Get();
    if (Text* text = modeText.Get(); text && t) text->text = ModeCaption(*t);
}

void TileWorkshopScript::BackToMenu() {
    device().LoadScene("MainMenu");
}

} // namespace bramble
