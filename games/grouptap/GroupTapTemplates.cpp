#include "games/grouptap/GroupTapTemplates.hpp"

#include "engine/Animator.hpp"
#include "engine/Engine.hpp"
#include "engine/Synth.hpp"
#include "engine/UI.hpp"
#include "games/grouptap/GameController_Get11.hpp"
#include "shell/BrickTemplates.hpp"
#include "ui/PlaySfx.hpp"
#include "ui/SetThemeColor.hpp"

namespace game {

namespace {

// The board's coloured frame shows this much around the bricks.
constexpr float kBoardMargin = 10;

}  // namespace

engine::TemplateRef<BaseGameController> GroupTapGameTemplate() {
    return GroupTapGameTemplate(GroupTapSetup{});
}

engine::TemplateRef<BaseGameController> GroupTapGameTemplate(const GroupTapSetup& setup) {
    BrickLook look;
    look.name = "Get11Brick";
    // A count of zero or less is read as 1 to keep the division below valid. The defaults give
    // cells of 500 / 5 = 100 each way.
    const float columns = static_cast<float>(setup.bricksCount.x > 0 ? setup.bricksCount.x : 1);
    const float rows = static_cast<float>(setup.bricksCount.y > 0 ? setup.bricksCount.y : 1);
    look.cellSize = {setup.boardSize.x / columns, setup.boardSize.y / rows};
    look.moveDuration = setup.moveDuration;
    // Numbers run 1, 2, 3 ...: the consecutive picture set.
    look.collection = CollectionType::Parallel;  // the glyph set that counts 1, 2, 3, ...
    const engine::TemplateRef<NumberedBrick> brick = NumberedBrickTemplate(look);
    const engine::AudioClipRef mergeClip = engine::Synth::Merging();

    // The capture is by value, so the builder owns a copy of the setup. It must not refer to the
    // argument, which is a temporary when the overload without parameters is used.
    return engine::MakeTemplate<BaseGameController>(
        "GroupTap", engine::RectLayout::Stretch(), [=](engine::Object& root) -> BaseGameController* {
            // The board: a themed frame that the selector's size animation scales together
            // with the bricks on it.
            engine::Object* board =
                SizedChild("Board", &root, setup.boardPosition,
                           {setup.boardSize.x + 2 * kBoardMargin, setup.boardSize.y + 2 * kBoardMargin});
            auto* frame = board->AddComponent<engine::Image>();
            frame->sprite = engine::MakeShapeSprite("Get11Board", engine::SpriteShape::RoundedRect, 0.04f);
            board->AddComponent<SetThemeColor>()->colorType = SetThemeColor::ColorType::Field;
            auto* animator = board->AddComponent<engine::Animator>();
            animator->controller = BoardAnimatorController();

            // The bricks' parent has the plain board size, without the margin, so five cells of
            // 100 fill it exactly while the frame around it measures 520.
            engine::Object* cells = engine::CreateObject("Field", board);
            cells->rect().Apply(engine::RectLayout::Sized(setup.boardSize));

            const engine::Ref<PlaySfx> sfx = AddSoundEffect(root, "MergingSfx", mergeClip, 0.95f, 1.05f);

            // Start sizes its grid from bricksCount, and Spawn makes no brick without brickPrefab
            // and fieldTransform, so these must be set before Start runs.
            auto* controller = root.AddComponent<GameController_Get11>();
            controller->bricksCount = setup.bricksCount;
            controller->fieldTransform = cells;
            controller->brickPrefab = brick;
            controller->coinProbability = setup.coinProbability;
            controller->fieldAnimator = animator;
            controller->mergingSfx = sfx;
            return controller;
        });
}

}  // namespace game
