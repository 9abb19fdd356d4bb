/*
 * Shows the games heard on the local network, asking for them again at half-second steps, and
 * keeps their codes so that a pressed row can fill the code input.
 */
#include "multiplayer/NearbyGamesList.h"
#include "engine/core/Device.h"
#include "multiplayer/LanMultiplayerServices.h"

namespace bramble {

void NearbyGamesList::OnFrame() {
    if (device().GetTime().time < nextRefresh_) return;
    nextRefresh_ = device().GetTime().time + 0.5;
    Refresh();
}

void NearbyGamesList::Refresh() {
    codes_.clear();
    // The cast gives null when the services are missing or of another kind; the list then shows as
    // empty.
    auto* lan = dynamic_cast<LanMultiplayerServices*>(MultiplayerServices::Of(device()));
    std::vector<LanGame> games = lan ? lan->NearbyGames() : std::vector<LanGame>{};
    for (size_t i = 0; i < Rows.size(); ++i) {
        Text* row = Rows[i].Get();
        if (!row) continue;
        if (i < games.size()) {
            codes_.push_back(games[i].announcement.code);
            row->text = games[i].announcement.code + "  " + games[i].announcement.name;
        } else {
            row->text = i == 0 && games.empty() ? "none heard yet" : "";
        }
    }
}

void NearbyGamesList::ClickRow(size_t row) {
    // With two games heard, codes_ has at most two entries, so pressing the row with index 2 does
    // nothing.
    if (row >= codes_.size()) return;
    if (InputField* input = CodeInput.Get()) input->SetText(codes_[row]);
}

} // namespace bramble
