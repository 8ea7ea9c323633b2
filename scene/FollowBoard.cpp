#include "scene/FollowBoard.hpp"

#include "engine/Engine.hpp"
#include "shell/GameSelector.hpp"
#include "ui/SceneNames.hpp"

namespace scene {

void FollowBoard::Follow() {
    engine::Object* selectorObj = engine::Find(game::names::kGameSelector);
    auto* selector = selectorObj ? selectorObj->GetComponent<game::GameSelector>() : nullptr;
    game::BaseGameController* shown = selector ? selector->CurrentGame() : nullptr;
    engine::Object* field = shown ? shown->fieldTransform.get() : nullptr;
    if (!field) return;
    // A root's anchored position is its offset from its anchor point on the screen.
    engine::Rect& r = rect();
    const engine::Vec2 screen = r.parentSize();
    const engine::Vec2 anchor{screen.x * r.anchorMin().x, screen.y * r.anchorMin().y};
    const engine::Vec2 at = field->rect().worldCenter() + fromBoard - anchor;
    if (at.x != r.anchoredPosition().x || at.y != r.anchoredPosition().y) r.setAnchoredPosition(at);
}

}  // namespace scene
