#include "games/falling/input/TapInputController.hpp"

#include "engine/Engine.hpp"

namespace game {

namespace {
constexpr const char* kColumnTag = "Brick";
}  // namespace

engine::Object* TapInputController::ColumnAt(engine::Vec2 screen) {
    engine::Object* hit = engine::Engine::Current().RaycastAt(screen);
    return hit && hit->tag() == kColumnTag ? hit : nullptr;
}

void TapInputController::OnPointerDown(const engine::PointerEventData& e) {
    engine::Object* column = ColumnAt(e.position);
    if (!column) return;
    pointerDown = true;
    if (PointerDown.HasListeners()) PointerDown.Raise(column->siblingIndex());
}

void TapInputController::OnDrag(const engine::PointerEventData& e) {
    if (!pointerDown) return;
    engine::Object* column = ColumnAt(e.position);
    if (!column) return;
    if (PointerDrag.HasListeners()) PointerDrag.Raise(column->siblingIndex());
}

void TapInputController::OnPointerUp(const engine::PointerEventData&) {
    pointerDown = false;
    if (PointerUp.HasListeners()) PointerUp.Raise();
}

}  // namespace game
