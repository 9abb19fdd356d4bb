/*
 * Sets the text and colour of one chat line, if its text object exists.
 */
#include "multiplayer/ChatMessage.h"
#include "engine/ui/Text.h"

namespace bramble {

void ChatMessage::SetText(const std::string& txt) {
    if (Text* t = messageText.Get()) t->text = txt;
}

void ChatMessage::SetColor(Color clr) {
    if (Text* t = messageText.Get()) t->color = clr;
}

} // namespace bramble
