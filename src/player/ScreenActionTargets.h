#pragma once

namespace bramble {

// What the player's screen buttons forward to in the features above the player. Each owner
// implements its interface next to its own code and publishes itself as the device's instance of
// it (Device::SetInstance<BuildModeActions>(this)); a button whose owner is missing does nothing.

// The structure selection, reached through build mode.
class StructureSelectionActions {
public:
    virtual ~StructureSelectionActions() = default;
    virtual void Delete() = 0;
    virtual void DeleteServerRpc() = 0;
    virtual void Paint() = 0;
    virtual void PaintServerRpc() = 0;
    virtual void Deselect() = 0;
    virtual void DeselectServerRpc() = 0;
    virtual void Move() = 0;
};

class BuildModeActions {
public:
    virtual ~BuildModeActions() = default;
    virtual void ConfirmDelete() = 0;
    virtual void NormalStructureInfo() = 0;
    // The selection component of build mode (selectmanager), or none.
    virtual StructureSelectionActions* Selection() = 0;
};

class DailyQuestActions {
public:
    virtual ~DailyQuestActions() = default;
    virtual void ClaimReward() = 0;
};

class DailyShopActions {
public:
    virtual ~DailyShopActions() = default;
    // The player opened the shop panel.
    virtual void OnPlayerCheckShop() = 0;
};

// The submarine, reached through the remote's call button (FetchCorrectPlayer::CallSubmarine).
class SubmarineActions {
public:
    virtual ~SubmarineActions() = default;
    virtual void MoveSubmarine() = 0;
};

} // namespace bramble
