#pragma once
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include <string>
#include <vector>

namespace bramble {

// The join panel's "GAMES NEARBY" list: the codes heard on the local network with the host's
// name, refreshed twice a second while the panel is open. Pressing a row types its code.
class NearbyGamesList : public Component {
public:
    Ref<InputField> CodeInput;
    std::vector<Ref<Text>> Rows;
    BRAMBLE_FIELDS(NearbyGamesList, CodeInput, Rows)

    void OnFrame() override;
    void ClickRow(size_t row);
    const std::vector<std::string>& Codes() const { return codes_; }

private:
    void Refresh();
    double nextRefresh_ = 0;
    std::vector<std::string> codes_;
};

} // namespace bramble
