#pragma once
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/math/Color.h"
#include "engine/ui/Text.h"
#include <string>

namespace bramble {

// One line of the chat panel.
class ChatMessage : public Component {
public:
    Ref<Text> messageText;
    BRAMBLE_FIELDS(ChatMessage, messageText)

    void SetText(const std::string& txt);
    void SetColor(Color clr);
};

} // namespace bramble
