/*
 * Places the active chat lines each late tick, walking the children from last to first.
 */
#include "multiplayer/ChatLinesLayout.h"
#include "engine/core/GameObject.h"
#include "engine/ui/RectTransform.h"

namespace bramble {

void ChatLinesLayout::OnLateTick() {
    const auto& lines = transform().Children();
    float y = spacing;
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        auto* rt = (*it)->gameObject().GetComponent<RectTransform>();
        if (!rt || !(*it)->gameObject().ActiveSelf()) continue;
        rt->anchorMin = {0, 0};
        rt->anchorMax = {1, 0};
        rt->pivot = {0.5f, 0};
        rt->anchoredPosition = {0, y};
        y += rt->sizeDelta.y + spacing;
    }
}

} // namespace bramble
