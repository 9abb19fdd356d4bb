/*
 * Turns anchors, pivot and offsets into a local rectangle and position, then caches the
 * rectangle's bounds on screen. LayoutIn or SetRootRect must store the rectangle before
 * UpdateScreenRect measures it, and MayContainScreenPoint relies on those bounds only while
 * rectangle and transform version stay the same. The last position and offset are remembered, so a
 * direct move of the transform can be told from a new anchoredPosition.
 */
#include "engine/ui/RectTransform.h"
#include "engine/core/GameObject.h"
#include "engine/ui/ExactComponent.h"
#include <algorithm>

namespace bramble {

void RectTransform::OnCreate() {
    // A panel placed through its transform before its first layout keeps that place.
    Vector3 local = transform().LocalPosition();
    lastLocal_ = {local.x, local.y};
    lastAnchored_ = anchoredPosition;
    tracking_ = true;
}

RectTransform* RectTransform::Of(const GameObject& g) {
    return ExactComponent<RectTransform>(g);
}

void RectTransform::Stretch() {
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    anchoredPosition = {};
    sizeDelta = {};
}

void RectTransform::AnchorAt(Vector2 point) {
    // With both anchors on one point, sizeDelta is the whole size and a zero anchoredPosition puts
    // the pivot on that point of the parent.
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

bool RectTransform::MayContainScreenPoint(Vector2 p) const {
    // Stale bounds cannot rule a point out, so the exact test has to decide.
    if (!screenRectFresh_ || screenRectVersion_ != transform().Version()) return true;
    // Half a pixel of slack: the bounds were found the other way round (local to screen).
    constexpr float kSlack = 0.5f;
    return p.x >= screenRect_.x - kSlack && p.x <= screenRect_.x + screenRect_.width + kSlack &&
           p.y >= screenRect_.y - kSlack && p.y <= screenRect_.y + screenRect_.height + kSlack;
}

void RectTransform::LayoutIn(const UiRect& parentRect) {
    Transform& t = transform();
    Vector3 local = t.LocalPosition();
    // The move is taken in only if anchoredPosition is untouched; otherwise the new offset wins.
    // An element laid out at (10, 0) and moved to (25, 0) has its offset raised by 15.
    if (tracking_ && anchoredPosition == lastAnchored_) {
        // Someone moved the transform since the last layout: keep that move.
        Vector2 moved{local.x - lastLocal_.x, local.y - lastLocal_.y};
        if (moved.x != 0 || moved.y != 0) anchoredPosition += moved;
    }
    // In a parent 400 wide starting at -200, anchors 0 and 1 with sizeDelta -20 give a width of
    // 380; with pivot 0.5 and no offset the position is 0 and the rectangle starts at -190.
    Vector2 lo = parentRect.Min() + Vector2::Scale(anchorMin, parentRect.Size());
    Vector2 hi = parentRect.Min() + Vector2::Scale(anchorMax, parentRect.Size());
    Vector2 size = hi - lo + sizeDelta;
    size = {std::max(size.x, 0.0f), std::max(size.y, 0.0f)};
    Vector2 pivotPos = lo + Vector2::Scale(hi - lo, pivot) + anchoredPosition;
    UiRect rect{-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
    if (!(rect == rect_)) screenRectFresh_ = false;
    rect_ = rect;
    // Skipping an equal position leaves a still element's transform alone; z is kept.
    if (pivotPos.x != local.x || pivotPos.y != local.y) t.SetLocalPosition({pivotPos.x, pivotPos.y, local.z});
    lastLocal_ = pivotPos;
    lastAnchored_ = anchoredPosition;
    tracking_ = true;
}

void RectTransform::SetRootRect(Vector2 size) {
    sizeDelta = size;
    UiRect rect{-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
    if (!(rect == rect_)) screenRectFresh_ = false;
    rect_ = rect;
    Vector3 local = transform().LocalPosition();
    lastLocal_ = {local.x, local.y};
    lastAnchored_ = anchoredPosition;
    tracking_ = true;
}

void RectTransform::UpdateScreenRect() {
    const Transform& t = transform();
    // Same rectangle, same pose: the same bounds (most of the screen stands still each frame).
    if (screenRectFresh_ && screenRectVersion_ == t.Version()) return;
    // Reversed extremes let the first corner set both ends. Rotation can make a different corner
    // the outermost, so all four are tried.
    Vector2 lo{1e30f, 1e30f}, hi{-1e30f, -1e30f};
    Vector2 corners[4] = {
        rect_.Min(), {rect_.x + rect_.width, rect_.y}, rect_.Max(), {rect_.x, rect_.y + rect_.height}};
    for (Vector2 c : corners) {
        Vector3 w = t.TransformPoint({c.x, c.y, 0});
        lo = {std::min(lo.x, w.x), std::min(lo.y, w.y)};
        hi = {std::max(hi.x, w.x), std::max(hi.y, w.y)};
    }
    screenRect_ = {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
    screenRectVersion_ = t.Version();
    screenRectFresh_ = true;
}

} // namespace bramble
