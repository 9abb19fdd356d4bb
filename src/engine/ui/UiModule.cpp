#include "engine/ui/UiModule.h"
#include "engine/core/Device.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiRenderer.h"
#include <algorithm>

#if __has_include("engine/render/RenderModule.h")
#include "engine/render/RenderModule.h"
#define BRAMBLE_UI_HAS_RENDER 1
#endif

namespace bramble {

namespace {
bool Visible(const Component& c) { return c.IsActiveAndEnabled() && !c.IsBeingDestroyed(); }

template <class F> void WalkDrawOrder(Transform& t, F&& visit) {
    GameObject& g = t.gameObject();
    if (!g.ActiveInHierarchy() || g.IsBeingDestroyed()) return;
    visit(g);
    for (Transform* child : t.Children()) WalkDrawOrder(*child, visit);
}

// Top to bottom: later siblings and children first.
template <class F> bool WalkHitOrder(Transform& t, F&& visit) {
    GameObject& g = t.gameObject();
    if (!g.ActiveInHierarchy() || g.IsBeingDestroyed()) return false;
    const auto& ch = t.Children();
    for (auto it = ch.rbegin(); it != ch.rend(); ++it)
        if (WalkHitOrder(**it, visit)) return true;
    return visit(g);
}
} // namespace

UiModule::UiModule(UiModuleOptions options) : options_(std::move(options)) {}

UiModule::~UiModule() { *alive_ = false; }

void UiModule::OnShutdown(Device&) {
    canvases_.clear();
    pointers_.clear();
    focused_.Reset();
}

void UiModule::SetScreenSize(int width, int height) {
    options_.screenWidth = std::max(width, 1);
    options_.screenHeight = std::max(height, 1);
}

Vector2 UiModule::ScreenSize() const {
#ifdef BRAMBLE_UI_HAS_RENDER
    if (device_)
        if (auto* r = device_->GetModule<RenderModule>())
            if (r->ScreenWidth() > 0 && r->ScreenHeight() > 0) return {float(r->ScreenWidth()), float(r->ScreenHeight())};
#endif
    return {float(options_.screenWidth), float(options_.screenHeight)};
}

void UiModule::ConnectRenderer([[maybe_unused]] Device& device) {
    if (!fontsLoaded_) {
        fontsLoaded_ = true;
        fonts_.SetLog(&device.GetLog());
        fonts_.LoadFace(UiFontStyle::Regular, options_.regularFont);
        fonts_.LoadFace(UiFontStyle::Bold, options_.boldFont);
    }
#ifdef BRAMBLE_UI_HAS_RENDER
    if (rendererConnected_) return;
    auto* r = device.GetModule<RenderModule>();
    if (!r || !r->HasGL()) return;
    rendererConnected_ = true;
    std::weak_ptr<bool> alive = alive_;
    r->AddOverlayPass([this, alive](int w, int h) {
        if (auto a = alive.lock(); a && *a) DrawOverlay(w, h);
    });
#endif
}

void UiModule::RegisterCanvas(Canvas* canvas) {
    if (std::find(canvases_.begin(), canvases_.end(), canvas) == canvases_.end()) canvases_.push_back(canvas);
}

void UiModule::UnregisterCanvas(Canvas* canvas) {
    canvases_.erase(std::remove(canvases_.begin(), canvases_.end(), canvas), canvases_.end());
}

std::vector<Canvas*> UiModule::RootCanvases() const {
    std::vector<Canvas*> out;
    for (Canvas* c : canvases_) {
        if (!Visible(*c)) continue;
        Transform* parent = c->transform().Parent();
        if (parent && parent->gameObject().GetComponentInParent<Canvas>()) continue;
        out.push_back(c);
    }
    std::stable_sort(out.begin(), out.end(), [](Canvas* a, Canvas* b) { return a->sortOrder < b->sortOrder; });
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
    for (Canvas* c : RootCanvases()) c->Layout(screen);
}

void UiModule::OnFrameStart(Device& device) {
    device_ = &device;
    ConnectRenderer(device);
    LayoutNow();
    UiInputFrame input;
    if (inputSource_) input = inputSource_();
    ProcessInput(input);
}

void UiModule::OnRender(Device& device) {
    device_ = &device;
    // Tweens and late ticks have moved things since the frame started.
    LayoutNow();
}

// --- pointer tests ------------------------------------------------------------------------------

std::vector<Graphic*> UiModule::RaycastAll(Vector2 p) const {
    std::vector<Graphic*> hits;
    auto roots = RootCanvases();
    for (auto it = roots.rbegin(); it != roots.rend(); ++it) {
        WalkHitOrder((*it)->transform(), [&](GameObject& g) {
            auto graphics = g.GetComponents<Graphic>();
            for (auto gi = graphics.rbegin(); gi != graphics.rend(); ++gi) {
                Graphic* gr = *gi;
                if (!gr->raycastTarget || !Visible(*gr)) continue;
                RectTransform* rt = gr->rectTransform();
                if (rt && rt->ContainsScreenPoint(p)) hits.push_back(gr);
            }
            return false;
        });
    }
    return hits;
}

Graphic* UiModule::RaycastTop(Vector2 p) const {
    Graphic* top = nullptr;
    auto roots = RootCanvases();
    for (auto it = roots.rbegin(); it != roots.rend() && !top; ++it) {
        WalkHitOrder((*it)->transform(), [&](GameObject& g) {
            auto graphics = g.GetComponents<Graphic>();
            for (auto gi = graphics.rbegin(); gi != graphics.rend(); ++gi) {
                Graphic* gr = *gi;
                if (!gr->raycastTarget || !Visible(*gr)) continue;
                RectTransform* rt = gr->rectTransform();
                if (rt && rt->ContainsScreenPoint(p)) {
                    top = gr;
                    return true;
                }
            }
            return false;
        });
    }
    return top;
}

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
    focused_ = Ref<InputField>(field);
    if (old && notifyOld) old->HandleFocusLost();
}

void UiModule::Press(PointerState& s, const UiPointer& p) {
    Graphic* hit = RaycastTop(p.position);
    s.held = true;
    s.captured = hit != nullptr;
    Selectable* handler = HandlerFor(hit);
    if (focused_ && static_cast<Selectable*>(focused_.Get()) != handler) SetFocus(nullptr);
    s.pressed = Ref<Selectable>(handler);
    if (handler) handler->HandlePointerDown(p);
}

void UiModule::Release(PointerState& s, const UiPointer& p, bool canceled) {
    s.held = false;
    Selectable* pressed = s.pressed.Get();
    s.pressed.Reset();
    if (!pressed) return;
    pressed->HandlePointerUp(p);
    if (!canceled && pressed->IsAlive() && HandlerFor(RaycastTop(p.position)) == pressed) pressed->HandleClick();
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
        UiPointer p{kUiMousePointerId, input.mousePosition, input.mousePosition - m.position, UiPointerPhase::Moved};
        m.position = input.mousePosition;
        m.over = RaycastTop(m.position) != nullptr;
        if (input.mouseDown && !m.held) {
            p.phase = UiPointerPhase::Began;
            Press(StateOf(kUiMousePointerId), p);
        }
        PointerState& m2 = StateOf(kUiMousePointerId);
        if (input.mouseUp && m2.held) {
            p.phase = UiPointerPhase::Ended;
            Release(m2, p, false);
        } else if (m2.held && !input.mouseHeld && !input.mouseDown) {
            // The button went up without us seeing it (focus loss): end the press without a click.
            Release(m2, p, true);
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
        case UiPointerPhase::Ended: Release(StateOf(t.id), t, false); break;
        case UiPointerPhase::Canceled: Release(StateOf(t.id), t, true); break;
        case UiPointerPhase::Moved:
        case UiPointerPhase::Stationary: break;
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
    if (InputField* f = focused_.Get()) {
        if (!Visible(*f) || !f->interactable) SetFocus(nullptr);
        else if (!input.typedText.empty() || !input.keysPressed.empty()) f->HandleTyping(input);
    }
}

// --- drawing ------------------------------------------------------------------------------------

const UiDrawList& UiModule::BuildDrawList() {
    drawList_.Clear();
    if (device_) ConnectRenderer(*device_);
    UiDrawContext ctx{drawList_, fonts_, 1.0f, fonts_.Atlas(), {0.25f / UiFontLibrary::kAtlasSize,
                                                               0.25f / UiFontLibrary::kAtlasSize,
                                                               0.5f / UiFontLibrary::kAtlasSize,
                                                               0.5f / UiFontLibrary::kAtlasSize}};
    for (Canvas* canvas : RootCanvases()) {
        ctx.canvasScale = canvas->ScaleFactor();
        WalkDrawOrder(canvas->transform(), [&](GameObject& g) {
            for (Graphic* gr : g.GetComponents<Graphic>()) {
                if (!Visible(*gr)) continue;
                drawList_.SetMatrix(g.transform().LocalToWorldMatrix());
                gr->Populate(ctx);
            }
        });
    }
    return drawList_;
}

void UiModule::DrawOverlay(int framebufferWidth, int framebufferHeight) {
    if (device_) {
        Device::Scope scope(*device_);
        LayoutNow();
    }
    BuildDrawList();
    if (!renderer_) renderer_ = std::make_unique<UiRenderer>();
    renderer_->Draw(drawList_, ScreenSize(), framebufferWidth, framebufferHeight);
}

} // namespace bramble
