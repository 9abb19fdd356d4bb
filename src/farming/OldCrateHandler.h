#pragma once
#include "engine/core/GameObject.h"
#include <string>

namespace bramble {

// A crate in the world with one seed packet inside; most crates are opened once per install.
class OldCrateHandler : public Component {
public:
    static constexpr int kNeverRemembered = 1000;

    int StoredSeed = 0;
    int CrateID = kNeverRemembered;
    BRAMBLE_FIELDS(OldCrateHandler, StoredSeed, CrateID)

    void OnFirstFrame() override;
    void OpenCrate();
    static std::string PreferenceKey(int crateID) { return "CrateOpened" + std::to_string(crateID); }
};

} // namespace bramble
