#include <vector>

#include "engine/Engine.hpp"
#include "engine/UI.hpp"

// Input: keys held for a frame, hit tests and the pointer's events.
namespace engine {
namespace {
constexpr float kDragThreshold = 8.f;  // logical units before a press becomes a drag

void Hits(const Object& o, Vec2 p, Object*& top) {
    if (!o.alive() || !o.activeSelf()) return;
    for (auto& c : o.components())
        if (auto* g = c->AsGraphic(); g && g->raycastTarget && g->isActiveAndEnabled() && g->Raycast(p))
            top = const_cast<Object*>(&o);
    for (auto& ch : o.children()) Hits(*ch, p, top);
}

template <class H>
Object* HandlerUp(Object* o) {
    for (; o; o = o->parent())
        for (auto& c : o->components())
            if (dynamic_cast<H*>(c.get()) && c->isActiveAndEnabled()) return o;
    return nullptr;
}

template <class H, class F>
void Send(Object* o, F&& f) {
    if (!o || !o->alive()) return;
    std::vector<Ref<Component>> targets;
    for (auto& c : o->components())
        if (dynamic_cast<H*>(c.get()) && c->isActiveAndEnabled()) targets.emplace_back(c.get());
    for (auto& t : targets)
        if (t && t->isActiveAndEnabled()) f(*dynamic_cast<H*>(t.get()));
}

}  // namespace

bool Engine::KeyDown(Key k) const { return keysDown_[static_cast<size_t>(k)]; }

Object* Engine::RaycastAt(Vec2 screen) const {
    Object* top = nullptr;
    for (auto& r : roots_) Hits(*r, screen, top);
    return top;
}

void Engine::ClickAt(Vec2 screen) {
    // A press of its own: the pointer's press, a drag under way say, is left as it is.
    PressState press;
    DispatchPointer({PointerInput::Phase::Down, screen, 0}, press);
    DispatchPointer({PointerInput::Phase::Up, screen, 0}, press);
}

void Engine::DispatchPointer(const PointerInput& p, PressState& press) {
    PointerEventData e;
    e.position = p.position;
    e.pointerId = p.pointerId;
    switch (p.phase) {
        case PointerInput::Phase::Down: {
            Object* hit = RaycastAt(p.position);
            press = PressState{};
            press.pressed = true;
            press.pressPosition = press.lastPosition = p.position;
            e.pressPosition = p.position;
            Object* down = HandlerUp<IPointerDownHandler>(hit);
            Object* click = HandlerUp<IPointerClickHandler>(hit);
            Object* up = HandlerUp<IPointerUpHandler>(hit);
            press.pressObject = Ref<Object>(down ? down : click ? click : up);
            press.dragObject = Ref<Object>(HandlerUp<IDragHandler>(hit));
            Send<IPointerDownHandler>(down, [&](IPointerDownHandler& h) { h.OnPointerDown(e); });
            break;
        }
        case PointerInput::Phase::Move: {
            if (!press.pressed) break;
            e.pressPosition = press.pressPosition;
            e.delta = p.position - press.lastPosition;
            press.lastPosition = p.position;
            Object* drag = press.dragObject.get();
            if (!drag) break;
            if (!press.dragging) {
                const Vec2 d = p.position - press.pressPosition;
                if (d.x * d.x + d.y * d.y < kDragThreshold * kDragThreshold) break;
                press.dragging = true;
                Send<IBeginDragHandler>(drag, [&](IBeginDragHandler& h) { h.OnBeginDrag(e); });
            }
            Send<IDragHandler>(press.dragObject.get(), [&](IDragHandler& h) { h.OnDrag(e); });
            break;
        }
        case PointerInput::Phase::Up: {
            if (!press.pressed) break;
            e.pressPosition = press.pressPosition;
            e.delta = p.position - press.lastPosition;
            PressState was = press;
            press = PressState{};
            Object* pressed = was.pressObject.get();
            Send<IPointerUpHandler>(pressed, [&](IPointerUpHandler& h) { h.OnPointerUp(e); });
            if (was.dragging)
                Send<IEndDragHandler>(was.dragObject.get(), [&](IEndDragHandler& h) { h.OnEndDrag(e); });
            Object* releasedOn = HandlerUp<IPointerClickHandler>(RaycastAt(p.position));
            if (pressed && releasedOn == pressed)
                Send<IPointerClickHandler>(pressed, [&](IPointerClickHandler& h) { h.OnPointerClick(e); });
            break;
        }
    }
}

}  // namespace engine
