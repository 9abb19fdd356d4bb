#pragma once
#include "building/TileGridManager.h"
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/ui/Text.h"
#include <string>

namespace bramble {

inline constexpr const char* kTileWorkshopScene = "TileWorkshop";

// The tile workshop's screen: names what the tool places next and leads back to the main menu
// (its BACK button or Esc).
class TileWorkshopScript : public Component {
public:
    Ref<TileGridManager> tool;
    Ref<Text> modeText;
    BRAMBLE_FIELDS(TileWorkshopScript, tool, modeText)

    void OnFrame() override;
    void BackToMenu();

    // What the tool does on the next click, as the screen shows it.
    static std::string ModeCaption(const TileGridManager& tool);
};

} // namespace bramble
