#include "engine/ui/Canvas.h"
#include "engine/core/Device.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiModule.h"
#include <algorithm>
#include <cmath>

namespace bramble {

namespace {
void UpdateScreenRects(Transform& t) {
    for (Transform* child : t.Children()) {
        GameObject& g = child->gameObject();
        if (!g.ActiveSelf()) continue;
        if (auto* rt = RectTransform::Of(g)) {
            if (rt->Parked()) continue;
            rt->UpdateScreenRect();
        }
        UpdateScreenRects(*child);
    }
}

// Lays out one element and takes its screen bounds in the same visit: its ancestors are placed
// already and nothing below it moves it. One going away is not laid out but keeps fresh bounds.
void LayoutElement(Transform& t, RectTransform* rt, const UiRect& parentRect);

void LayoutChildren(Transform& parent, const UiRect& parentRect) {
    for (Transform* child : parent.Children()) {
        GameObject& g = child->gameObject();
        if (!g.ActiveSelf()) continue;
        LayoutElement(*child, RectTransform::Of(g), parentRect);
    }
}

void LayoutElement(Transform& t, RectTransform* rt, const UiRect& parentRect) {
    if (rt && rt->Parked()) return;
    if (t.gameObject().IsBeingDestroyed()) {
        if (rt) rt->UpdateScreenRect();
        UpdateScreenRects(t);
        return;
    }
    if (!rt) {
        LayoutChildren(t, parentRect);
        return;
    }
    rt->LayoutIn(parentRect);
    rt->UpdateScreenRect();
    LayoutChildren(t, rt->Rect());
}
} // namespace

void Canvas::OnCreate() {
    if (!GetComponent<RectTransform>()) gameObject().AddComponent<RectTransform>();
}

void Canvas::OnEnable() {
    if (auto* ui = device().GetModule<UiModule>()) ui->RegisterCanvas(this);
}

void Canvas::OnDisable() {
    if (auto* ui = device().GetModule<UiModule>()) ui->UnregisterCanvas(this);
}

float Canvas::ComputeScale(Vector2 screen, Vector2 reference, float match) {
    if (reference.x <= 0 || reference.y <= 0 || screen.x <= 0 || screen.y <= 0) return 1.0f;
    // Blending in log space keeps a 2x-wide and a 2x-tall screen symmetric around the middle.
    float logW = std::log2(screen.x / reference.x);
    float logH = std::log2(screen.y / reference.y);
    return std::exp2(Mathf::Lerp(logW, logH, match));
}

void Canvas::Layout(Vector2 screenSize, UiInsets safe, float userScale) {
    Vector2 reference = referenceResolution;
    // Turned only for a clearly turned screen, so a near-square desktop window does not flip
    // its layout while it is being resized.
    bool screenUpright = screenSize.y > 1.2f * screenSize.x, screenWide = screenSize.x > 1.2f * screenSize.y;
    if ((screenUpright && reference.x > reference.y) || (screenWide && reference.y > reference.x))
        reference = {reference.y, reference.x};
    scale_ = ComputeScale(screenSize, reference, matchWidthOrHeight) * userScale;
    Transform& t = transform();
    Vector3 center{screenSize.x * 0.5f, screenSize.y * 0.5f, 0};
    if (!t.Parent()) {
        // Unchanged values are not written, so the transforms below stay clean between frames.
        if (t.LocalPosition() != center) t.SetLocalPosition(center);
        if (!(t.LocalRotation() == Quaternion::Identity())) t.SetLocalRotation(Quaternion::Identity());
        if (t.LocalScale() != Vector3(scale_, scale_, scale_)) t.SetLocalScale({scale_, scale_, scale_});
    } else {
        // An overlay under a moving object (the player's own canvas) still sits on the screen.
        t.SetPosition(center);
        t.SetRotation(Quaternion::Identity());
        Vector3 ps = t.Parent()->LossyScale();
        auto safe = [](float v) { return std::fabs(v) > 1e-6f ? v : 1.0f; };
        t.SetLocalScale({scale_ / safe(ps.x), scale_ / safe(ps.y), scale_ / safe(ps.z)});
    }
    RectTransform* rt = RectTransform::Of(gameObject());
    if (!rt) return;
    rt->pivot = {0.5f, 0.5f};
    rt->SetRootRect(screenSize / scale_);
    UiRect full = rt->Rect();
    UiRect inside{full.x + safe.left / scale_, full.y + safe.bottom / scale_,
                  std::max(full.width - (safe.left + safe.right) / scale_, 0.0f),
                  std::max(full.height - (safe.bottom + safe.top) / scale_, 0.0f)};
    rt->UpdateScreenRect();
    for (Transform* child : t.Children()) {
        GameObject& g = child->gameObject();
        if (!g.ActiveSelf()) continue;
        auto* crt = RectTransform::Of(g);
        if (!crt) {
            LayoutElement(*child, nullptr, full);
            continue;
        }
        bool pinnedX = crt->anchorMin.x == crt->anchorMax.x, pinnedY = crt->anchorMin.y == crt->anchorMax.y;
        UiRect area{pinnedX ? inside.x : full.x, pinnedY ? inside.y : full.y, pinnedX ? inside.width : full.width,
                    pinnedY ? inside.height : full.height};
        LayoutElement(*child, crt, area);
    }
}

} // namespace bramble
