#include "engine/ui/RectTransform.h"
#include "engine/core/GameObject.h"
#include <algorithm>

namespace bramble {

void RectTransform::OnCreate() {
    // A panel placed through its transform before its first layout keeps that place.
    Vector3 local = transform().LocalPosition();
    lastLocal_ = {local.x, local.y};
    lastAnchored_ = anchoredPosition;
    tracking_ = true;
}

void RectTransform::Stretch() {
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    anchoredPosition = {};
    sizeDelta = {};
}

void RectTransform::AnchorAt(Vector2 point) {
    anchorMin = anchorMax = pivot = point;
}

Vector2 RectTransform::ScreenPosition() const {
    Vector3 p = transform().Position();
    return {p.x, p.y};
}

void RectTransform::SetScreenPosition(Vector2 screenPoint) {
    Vector3 p = transform().Position();
    transform().SetPosition({screenPoint.x, screenPoint.y, p.z});
}

bool RectTransform::ContainsScreenPoint(Vector2 screenPoint) const {
    Vector3 local =
        transform().InverseTransformPoint({screenPoint.x, screenPoint.y, transform().Position().z});
    return rect_.Contains({local.x, local.y});
}

void RectTransform::LayoutIn(const UiRect& parentRect) {
    Transform& t = transform();
    Vector3 local = t.LocalPosition();
    if (tracking_ && anchoredPosition == lastAnchored_) {
        // Someone moved the transform since the last layout: keep that move.
        Vector2 moved{local.x - lastLocal_.x, local.y - lastLocal_.y};
        if (moved.x != 0 || moved.y != 0) anchoredPosition += moved;
    }
    Vector2 lo = parentRect.Min() + Vector2::Scale(anchorMin, parentRect.Size());
    Vector2 hi = parentRect.Min() + Vector2::Scale(anchorMax, parentRect.Size());
    Vector2 size = hi - lo + sizeDelta;
    size = {std::max(size.x, 0.0f), std::max(size.y, 0.0f)};
    Vector2 pivotPos = lo + Vector2::Scale(hi - lo, pivot) + anchoredPosition;
    rect_ = {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
    if (pivotPos.x != local.x || pivotPos.y != local.y) t.SetLocalPosition({pivotPos.x, pivotPos.y, local.z});
    lastLocal_ = pivotPos;
    lastAnchored_ = anchoredPosition;
    tracking_ = true;
}

void RectTransform::SetRootRect(Vector2 size) {
    sizeDelta = size;
    rect_ = {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
    Vector3 local = transform().LocalPosition();
    lastLocal_ = {local.x, local.y};
    lastAnchored_ = anchoredPosition;
    tracking_ = true;
}

void RectTransform::UpdateScreenRect() {
    const Transform& t = transform();
    Vector2 lo{1e30f, 1e30f}, hi{-1e30f, -1e30f};
    Vector2 corners[4] = {
        rect_.Min(), {rect_.x + rect_.width, rect_.y}, rect_.Max(), {rect_.x, rect_.y + rect_.height}};
    for (Vector2 c : corners) {
        Vector3 w = t.TransformPoint({c.x, c.y, 0});
        lo = {std::min(lo.x, w.x), std::min(lo.y, w.y)};
        hi = {std::max(hi.x, w.x), std::max(hi.y, w.y)};
    }
    screenRect_ = {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

} // namespace bramble
