#include "presentation/TopRowLayout.h"
#include "engine/core/Device.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include <algorithm>

namespace bramble {

namespace {

// The parent's rectangle size, in the parent's units (the canvas's for its own children).
Vector2 ParentSize(const RectTransform& rt) {
    const Transform* parent = rt.transform().Parent();
    const auto* prt = parent ? parent->gameObject().GetComponent<RectTransform>() : nullptr;
    return prt ? prt->Rect().Size() : Vector2{};
}

// Where an element anchored at one point of its parent lies, from its fields alone, so that a
// hidden control counts as much as a shown one.
UiRect PlacedRect(const RectTransform& rt) {
    const Vector2 parent = ParentSize(rt);
    const Vector2 size = rt.sizeDelta;
    return {rt.anchorMin.x * parent.x + rt.anchoredPosition.x - rt.pivot.x * size.x,
            rt.anchorMin.y * parent.y + rt.anchoredPosition.y - rt.pivot.y * size.y, size.x, size.y};
}

} // namespace

float TopRowLayout::RowTop(Vector2 canvas, float left, float width, float height, const std::vector<UiRect>& clearOf,
                           float gap, float margin) {
    UiRect row{left, canvas.y - margin - height, width, height};
    // Each pass drops the row below the lowest thing it meets; the things are few and fixed.
    for (size_t pass = 0; pass <= clearOf.size(); ++pass) {
        float top = row.y + row.height;
        for (const UiRect& r : clearOf)
            if (r.width > 0 && r.height > 0 && row.Overlaps(r)) top = std::min(top, r.y - gap);
        if (top == row.y + row.height) break;
        row.y = top - height;
    }
    return row.y + row.height;
}

void TopRowLayout::Resolve() {
    clear_.clear();
    notice_ = {};
    namesFound_ = 0;
    std::vector<bool> found(keepClearOf.size(), false);
    for (Canvas* canvas : device().FindObjectsOfType<Canvas>(true)) {
        Transform& root = canvas->transform();
        for (int i = 0; i < root.ChildCount(); ++i) {
            GameObject& child = root.GetChild(i)->gameObject();
            if (!noticeName.empty() && child.Name() == noticeName) notice_ = child.GetComponent<RectTransform>();
            auto name = std::find(keepClearOf.begin(), keepClearOf.end(), child.Name());
            auto* rt = child.GetComponent<RectTransform>();
            if (name == keepClearOf.end() || !rt) continue;
            clear_.emplace_back(rt);
            found[size_t(name - keepClearOf.begin())] = true;
        }
    }
    namesFound_ = size_t(std::count(found.begin(), found.end(), true));
}

void TopRowLayout::OnLateTick() {
    const bool lost = std::any_of(clear_.begin(), clear_.end(), [](const Ref<RectTransform>& r) { return !r.Get(); });
    const bool incomplete = namesFound_ < keepClearOf.size() || (!noticeName.empty() && !notice_.Get());
    if ((lost || incomplete) && --framesToResolve_ <= 0) {
        Resolve();
        framesToResolve_ = 30;
    }
    std::vector<RectTransform*> elements;
    for (const auto& e : row)
        if (RectTransform* rt = e.Get()) elements.push_back(rt);
    if (elements.empty()) return;
    const Vector2 canvas = ParentSize(*elements.front());
    if (canvas.x <= 0 || canvas.y <= 0) return; // not laid out yet

    float width = 0, height = 0;
    for (RectTransform* rt : elements) {
        width += rt->sizeDelta.x;
        height = std::max(height, rt->sizeDelta.y);
    }
    width += gap * float(elements.size() - 1);

    std::vector<UiRect> clearOf;
    for (const auto& c : clear_)
        if (RectTransform* rt = c.Get(); rt && rt->anchorMin == rt->anchorMax) clearOf.push_back(PlacedRect(*rt));
    float left = align * (canvas.x - width - 2 * side) + side;
    const float top = RowTop(canvas, left, width, height, clearOf, gap, margin);
    for (RectTransform* rt : elements) {
        // From the row's corner to the element's pivot, then to its own anchor.
        const Vector2 pivotAt{left + rt->pivot.x * rt->sizeDelta.x, top - (1 - rt->pivot.y) * rt->sizeDelta.y};
        const Vector2 at{pivotAt.x - canvas.x * rt->anchorMin.x, pivotAt.y - canvas.y * rt->anchorMin.y};
        if (rt->anchoredPosition != at) rt->anchoredPosition = at; // unchanged, the layout stays clean
        left += rt->sizeDelta.x + gap;
    }
    if (RectTransform* n = notice_.Get()) {
        const Vector2 own = ParentSize(*n);
        const float noticeTop = top - height - gap;
        const float y = noticeTop - (1 - n->pivot.y) * n->sizeDelta.y - own.y * n->anchorMin.y;
        if (n->anchoredPosition.y != y) n->anchoredPosition.y = y;
    }
}

} // namespace bramble
