/*
 * Builds the reconnect banner, a dark box with a caption, and hands it to a ReconnectNotice
 * component.
 */
#include "content/ReconnectContent.h"
#include "engine/core/Device.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiBuild.h"
#include "multiplayer/ReconnectNotice.h"

namespace bramble {

using namespace UiBuild;

void PlaceReconnectNotice(Device& d) {
    GameObject* canvasObject = d.CreateObject("ReconnectCanvas");
    canvasObject->AddComponent<Canvas>()->sortOrder = 20;
    Image* banner = Box(d, &canvasObject->transform(), "Reconnecting", {0, 200}, {640, 110}, {0.1f, 0.12f, 0.16f, 0.85f});
    // Lets clicks pass through the box to whatever lies beneath it.
    banner->raycastTarget = false;
    Label(d, &banner->transform(), "Caption", ReconnectNotice::kText, {0, 0}, {620, 100}, 54, {1, 0.86f, 0.3f, 1});
    banner->gameObject().SetActive(false);
    // The notice sits on the canvas object, which stays active; it gets the banner, a child that
    // starts switched off.
    canvasObject->AddComponent<ReconnectNotice>()->Notice = &banner->gameObject();
}

} // namespace bramble
