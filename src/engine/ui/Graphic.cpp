/*
 * Makes sure a graphic's object has a RectTransform from creation on, and looks it up on request.
 */
#include "engine/ui/Graphic.h"
#include "engine/core/GameObject.h"
#include "engine/ui/RectTransform.h"

namespace bramble {

void Graphic::OnCreate() {
    if (!GetComponent<RectTransform>()) gameObject().AddComponent<RectTransform>();
}

RectTransform* Graphic::rectTransform() const {
    return RectTransform::Of(gameObject());
}

} // namespace bramble
