/*
 * Lays out the screen canvases, sends pointers and typing to their elements, and builds the
 * triangle list that the overlay pass draws. A frame start connects fonts and renderer, lays out,
 * then processes input, so hit tests use fresh rectangles. Drawing and hit testing walk the same
 * object trees in opposite directions, which makes the element painted last the first to be hit.
 * Between frames, the pointer states and the focused field carry presses and typing on.
 */
#include "engine/ui/UiModule.h"
#include "engine/core/Device.h"
#include "engine/input/InputModule.h"
#include "engine/render/RenderModule.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/ExactComponent.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiInputAdapter.h"
#include "engine/ui/UiRenderer.h"
#include <algorithm>
#include <optional>

namespace bramble {

namespace {
bool Visible(const Component& c) {
    return c.IsActiveAndEnabled() && !c.IsBeingDestroyed();
}

// Out of drawing and pointer tests with all under it: switched off, going, or parked.
bool Skipped(const GameObject& g) {
    // A skipped object takes its whole subtree with it, because both walks return before looking
    // at its children.
    if (!g.ActiveInHierarchy() || g.IsBeingDestroyed()) return true;
    auto* rt = RectTransform::Of(g);
    return rt && rt->Parked();
}

// The screen rectangle an enabled mask on the object clips its children to.
std::optional<UiRect> MaskOf(const GameObject& g) {
    // An empty result means no clipping at all, unlike an empty rectangle, which clips everything
    // away.
    auto* mask = ExactComponent<RectMask>(g);
    auto* rt = RectTransform::Of(g);
    if (!mask || !rt || !Visible(*mask)) return std::nullopt;
    return rt->ScreenRect();
}

// Rectangles that do not meet give a zero size, not a negative one: x spans 0 to 10 and 20 to 30
// give x0 = 20, x1 = 10 and a width of 0. The clip thus stays in force and shows nothing.
UiRect Intersect(const UiRect& a, const UiRect& b) {
    float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    float x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
    return {x0, y0, std::max(x1 - x0, 0.0f), std::max(y1 - y0, 0.0f)};
}

// Parents are visited before their children and siblings in order, so later visits paint over
// earlier ones.
template <class F> void WalkDrawOrder(Transform& t, const std::optional<UiRect>& clip, F&& visit) {
    GameObject& g = t.gameObject();
    if (Skipped(g)) return;
    visit(g, clip);
    // The mask narrows the clip for the children only; the object carrying it was already visited
    // with the outer clip. Nested masks can only shrink the area.
    std::optional<UiRect> inner = clip;
    if (auto mask = MaskOf(g)) inner = clip ? Intersect(*clip, *mask) : *mask;
    for (Transform* child : t.Children())
        WalkDrawOrder(*child, inner, visit);
}

// Top to bottom: later siblings and children first. Children outside their mask are not hit.
template <class F> bool WalkHitOrder(Transform& t, Vector2 p, F&& visit) {
    // Returning true means the visitor wants to stop, and it ends the walk through every level
    // above.
    GameObject& g = t.gameObject();
    if (Skipped(g)) return false;
    // Outside the mask the children are passed over, but the masked object itself can still be
    // hit.
    if (auto mask = MaskOf(g); mask && !mask->Contains(p)) return visit(g);
    const auto& ch = t.Children();
    for (auto it = ch.rbegin(); it != ch.rend(); ++it)
        if (WalkHitOrder(**it, p, visit)) return true;
    return visit(g);
}
} // namespace

UiModule::UiModule(UiModuleOptions options) : options_(std::move(options)) {}

// The overlay pass handed to the renderer captures this module. Clearing the flag makes a pass
// that outlives the module do nothing.
UiModule::~UiModule() {
    *alive_ = false;
}

void UiModule::OnShutdown(Device&) {
    canvases_.clear();
    pointers_.clear();
    focused_.Reset();
}

void UiModule::SetScreenSize(int width, int height) {
    // At least one pixel each way, so a size set here never leads to a division by zero.
    options_.screenWidth = std::max(width, 1);
    options_.screenHeight = std::max(height, 1);
}

UiInsets UiModule::SafeArea() const {
    // Without a reported area the guess follows the current size: 2400 by 1080 passes the 1.9
    // ratio (2052) and gives 108 pixels left and right and 32.4 at top and bottom.
    return safeArea_ ? *safeArea_ : UiInsets::ForPhoneShape(ScreenSize());
}

Vector2 UiModule::ScreenSize() const {
    // A headless renderer's size is only its default; the size set here is the one asked for.
    if (device_)
        if (auto* r = device_->GetModule<RenderModule>(); r && r->HasGL())
            if (r->ScreenWidth() > 0 && r->ScreenHeight() > 0)
                return {float(r->ScreenWidth()), float(r->ScreenHeight())};
    return {float(options_.screenWidth), float(options_.screenHeight)};
}

// Runs on every frame start and list build. Fonts load once, while the renderer is looked for
// again until one with GL turns up.
void UiModule::ConnectRenderer(Device& device) {
    if (!fontsLoaded_) {
        // Set before loading, so a missing font file is not tried again every frame.
        fontsLoaded_ = true;
        fonts_.SetLog(&device.GetLog());
        fonts_.LoadFace(UiFontStyle::Regular, options_.regularFont);
        fonts_.LoadFace(UiFontStyle::Bold, options_.boldFont);
    }
    if (rendererConnected_) return;
    auto* r = device.GetModule<RenderModule>();
    if (!r || !r->HasGL()) return;
    rendererConnected_ = true;
    // The pass holds only a weak reference to the flag, so it does not keep it alive after the
    // module is gone.
    std::weak_ptr<bool> alive = alive_;
    r->AddOverlayPass([this, alive](int w, int h) {
        if (auto a = alive.lock(); a && *a) DrawOverlay(w, h);
    });
}

void UiModule::RegisterCanvas(Canvas* canvas) {
    // Duplicates are dropped because a canvas may register itself and also be found by the first
    // frame's scan; a second entry would be laid out and drawn twice.
    if (std::find(canvases_.begin(), canvases_.end(), canvas) == canvases_.end()) canvases_.push_back(canvas);
}

void UiModule::UnregisterCanvas(Canvas* canvas) {
    canvases_.erase(std::remove(canvases_.begin(), canvases_.end(), canvas), canvases_.end());
}

std::vector<Canvas*> UiModule::RootCanvases() const {
    std::vector<Canvas*> out;
    for (Canvas* c : canvases_) {
        if (!Visible(*c)) continue;
        // A canvas below another one is left out, since the walk from the outer canvas already
        // reaches its elements.
        Transform* parent = c->transform().Parent();
        if (parent && parent->gameObject().GetComponentInParent<Canvas>()) continue;
        out.push_back(c);
    }
    // Lowest sortOrder first, so the last canvas is drawn on top. The stable sort keeps
    // registration order among equals: A, B, C with orders 5, 0, 5 come out as B, A, C.
    std::stable_sort(out.begin(), out.end(),
                     [](Canvas* a, Canvas* b) { return a->sortOrder < b->sortOrder; });
    return out;
}

Canvas* UiModule::FindCanvas(std::string_view name) const {
    // Before the first frame the module has not met its device yet; the current one is it.
    Device* d = device_ ? device_ : Device::CurrentOrNull();
    if (!d) return nullptr;
    GameObject* g = d->Find(name);
    return g ? g->GetComponent<Canvas>() : nullptr;
}

void UiModule::LayoutNow() {
    Vector2 screen = ScreenSize();
    for (Canvas* c : RootCanvases())
        c->Layout(screen, SafeArea(), interfaceScale);
}

void UiModule::OnFrameStart(Device& device) {
    if (!device_) {
        // Canvases enabled before the module was added never registered.
        for (Canvas* c : device.FindObjectsOfType<Canvas>())
            RegisterCanvas(c);
    }
    device_ = &device;
    ConnectRenderer(device);
    // Must come before the input, or presses would be tested against last frame's rectangles.
    LayoutNow();
    UiInputFrame input;
    if (inputSource_)
        input = inputSource_();
    else if (auto* in = device.GetModule<InputModule>())
        input = UiInputFromInputModule(*in);
    ProcessInput(input);
}

void UiModule::OnRender(Device& device) {
    device_ = &device;
    // Tweens and late ticks have moved things since the frame started; with GL the overlay pass
    // lays out right before it draws.
    if (!rendererConnected_) LayoutNow();
}

// --- pointer tests ------------------------------------------------------------------------------

void UiModule::Raycast(Vector2 p, bool fallbacks, bool firstOnly, std::vector<Graphic*>& hits) const {
    // Roots, and the graphics on each object, are read backwards to mirror the draw order.
    auto roots = RootCanvases();
    for (auto it = roots.rbegin(); it != roots.rend(); ++it) {
        bool done = WalkHitOrder((*it)->transform(), p, [&](GameObject& g) {
            // Every graphic on the object shares its rectangle: a plain miss skips finding them.
            RectTransform* rt = RectTransform::Of(g);
            if (!rt || !rt->MayContainScreenPoint(p)) return false;
            // The exact test runs at most once per object, and only when a graphic there qualifies
            // for this pass.
            bool inside = false, tested = false;
            auto graphics = g.GetComponents<Graphic>();
            for (auto gi = graphics.rbegin(); gi != graphics.rend(); ++gi) {
                Graphic* gr = *gi;
                if (!gr->raycastTarget || gr->raycastFallback != fallbacks || !Visible(*gr)) continue;
                if (!tested) inside = rt->ContainsScreenPoint(p), tested = true;
                if (!inside) continue;
                hits.push_back(gr);
                if (firstOnly) return true;
            }
            return false;
        });
        if (done) return;
    }
}

std::vector<Graphic*> UiModule::RaycastAll(Vector2 p) const {
    std::vector<Graphic*> hits;
    Raycast(p, false, false, hits);
    Raycast(p, true, false, hits);
    return hits;
}

// Fallback areas are asked only when nothing else was hit, so an ordinary element on a lower
// canvas wins over a fallback on a higher one.
Graphic* UiModule::RaycastTop(Vector2 p) const {
    std::vector<Graphic*> hits;
    Raycast(p, false, true, hits);
    if (hits.empty()) Raycast(p, true, true, hits);
    return hits.empty() ? nullptr : hits.front();
}

// Climbs from the hit graphic to the nearest visible Selectable, so a press on a button's label
// reaches the button. The climb ends at the first object with a Canvas, after that object's own
// Selectables were tried.
Selectable* UiModule::HandlerFor(Graphic* hit) const {
    if (!hit) return nullptr;
    for (Transform* t = &hit->transform(); t; t = t->Parent()) {
        GameObject& g = t->gameObject();
        for (Selectable* s : g.GetComponents<Selectable>())
            if (Visible(*s)) return s;
        if (g.GetComponent<Canvas>()) break;
    }
    return nullptr;
}

const UiModule::PointerState* UiModule::FindState(int id) const {
    for (const auto& s : pointers_)
        if (s.id == id) return &s;
    return nullptr;
}

// Adding a state can move the others in memory, so references from earlier calls must not be kept
// across this one.
UiModule::PointerState& UiModule::StateOf(int id) {
    for (auto& s : pointers_)
        if (s.id == id) return s;
    pointers_.push_back({});
    pointers_.back().id = id;
    return pointers_.back();
}

bool UiModule::IsPointerOverUI(int pointerId) const {
    const PointerState* s = FindState(pointerId);
    return s && s->over;
}

bool UiModule::IsPointerCapturedByUI(int pointerId) const {
    const PointerState* s = FindState(pointerId);
    return s && s->captured;
}

void UiModule::SetFocus(InputField* field, bool notifyOld) {
    InputField* old = focused_.Get();
    if (old == field) return;
    // Focus is switched before the old field is told, so its callbacks already see the new holder.
    focused_ = Ref<InputField>(field);
    if (old && notifyOld) old->HandleFocusLost();
}

void UiModule::Press(PointerState& s, const UiPointer& p) {
    Graphic* hit = RaycastTop(p.position);
    s.held = true;
    // A hit graphic captures the press even when no Selectable handles it, so a plain panel still
    // shields the world behind it.
    s.captured = hit != nullptr;
    Selectable* handler = HandlerFor(hit);
    // Pressing anything but the focused field ends its edit, before the new element hears of the
    // press.
    if (focused_ && static_cast<Selectable*>(focused_.Get()) != handler) SetFocus(nullptr);
    s.pressed = Ref<Selectable>(handler);
    if (handler) handler->HandlePointerDown(p);
}

void UiModule::Release(PointerState& s, const UiPointer& p, bool canceled) {
    s.held = false;
    Selectable* pressed = s.pressed.Get();
    // Cleared before the callbacks run; captured stays set until the next frame's input, so the
    // release still counts as the interface's.
    s.pressed.Reset();
    if (!pressed) return;
    pressed->HandlePointerUp(p);
    // HandlePointerUp may have destroyed the element, hence the check. A click needs the release
    // to land on the same Selectable; sliding off and back still counts.
    if (!canceled && pressed->IsAlive() && HandlerFor(RaycastTop(p.position)) == pressed)
        pressed->HandleClick();
}

void UiModule::ProcessInput(const UiInputFrame& input) {
    // A press that ended last frame no longer belongs to anyone.
    for (auto& s : pointers_) {
        s.seen = false;
        if (!s.held) {
            s.captured = false;
            s.pressed.Reset();
        }
    }
    if (input.hasMouse) {
        PointerState& m = StateOf(kUiMousePointerId);
        m.seen = true;
        UiPointer p{kUiMousePointerId, input.mousePosition, input.mousePosition - m.position,
                    UiPointerPhase::Moved};
        m.position = input.mousePosition;
        m.over = RaycastTop(m.position) != nullptr;
        // Element callbacks never add pointers, so the reference stays good through them.
        if (input.mouseDown && !m.held) {
            p.phase = UiPointerPhase::Began;
            Press(m, p);
        }
        if (input.mouseUp && m.held) {
            p.phase = UiPointerPhase::Ended;
            Release(m, p, false);
        } else if (m.held && !input.mouseHeld && !input.mouseDown) {
            // The button went up without us seeing it (focus loss): end the press without a click.
            Release(m, p, true);
        }
    }
    for (const UiPointer& t : input.touches) {
        if (t.id == kUiMousePointerId) continue;
        PointerState& s = StateOf(t.id);
        s.seen = true;
        s.position = t.position;
        s.over = RaycastTop(t.position) != nullptr;
        switch (t.phase) {
        case UiPointerPhase::Began:
            if (!s.held) Press(s, t);
            break;
        // An end without a press is harmless: the state has no pressed element, so Release returns
        // early.
        case UiPointerPhase::Ended:
            Release(s, t, false);
            break;
        case UiPointerPhase::Canceled:
            Release(s, t, true);
            break;
        case UiPointerPhase::Moved:
        case UiPointerPhase::Stationary:
            break;
        }
    }
    // Fingers that vanished without an end phase: end their press quietly.
    for (size_t i = 0; i < pointers_.size();) {
        PointerState& s = pointers_[i];
        if (s.seen || (s.id == kUiMousePointerId && !input.touches.empty())) {
            ++i;
            continue;
        }
        if (s.held) {
            UiPointer p{s.id, s.position, {}, UiPointerPhase::Canceled};
            Release(s, p, true);
        }
        pointers_.erase(pointers_.begin() + long(i));
    }
    // Runs after the pointers, so typing goes to the field that this frame's presses left focused.
    if (InputField* f = focused_.Get()) {
        if (!Visible(*f) || !f->interactable)
            SetFocus(nullptr);
        else if (!input.typedText.empty() || !input.keysPressed.empty())
            f->HandleTyping(input);
    }
}

// --- drawing ------------------------------------------------------------------------------------

const UiDrawList& UiModule::BuildDrawList() {
    // Each graphic gets its object's matrix and clip before it adds triangles. The returned list
    // is reused, and the next call overwrites it.
    drawList_.Clear();
    if (device_) ConnectRenderer(*device_);
    UiDrawContext ctx{drawList_, fonts_, 1.0f, fonts_.Atlas(), UiFontLibrary::WhiteUv()};
    for (Canvas* canvas : RootCanvases()) {
        ctx.canvasScale = canvas->ScaleFactor();
        WalkDrawOrder(canvas->transform(), std::nullopt,
                      [&](GameObject& g, const std::optional<UiRect>& clip) {
                          for (Graphic* gr : g.GetComponents<Graphic>()) {
                              if (!Visible(*gr)) continue;
                              drawList_.SetMatrix(g.transform().LocalToWorldMatrix());
                              drawList_.SetClip(clip ? &*clip : nullptr);
                              gr->Populate(ctx);
                          }
                      });
    }
    return drawList_;
}

void UiModule::DrawOverlay(int framebufferWidth, int framebufferHeight) {
    if (device_) {
        // Layout runs again here because objects may have moved since the frame started.
        Device::Scope scope(*device_);
        LayoutNow();
    }
    Device* d = device_ ? device_ : Device::CurrentOrNull();
    if (!d) return; // nothing to draw for: no device has run this module
    BuildDrawList();
    // Made on the first draw, since its GL objects need the context that is current in this pass.
    if (!renderer_) renderer_ = std::make_unique<UiRenderer>();
    renderer_->Draw(drawList_, ScreenSize(), framebufferWidth, framebufferHeight, d->GetLog());
}

} // namespace bramble
