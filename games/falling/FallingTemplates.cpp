#include "games/falling/FallingTemplates.hpp"

#include <algorithm>

#include "engine/Animator.hpp"
#include "engine/Engine.hpp"
#include "engine/Synth.hpp"
#include "engine/UI.hpp"
#include "games/falling/input/PointerInputController.hpp"
#include "games/falling/input/StandaloneInputController.hpp"
#include "games/falling/input/TapInputController.hpp"
#include "shell/BrickTemplates.hpp"
#include "ui/PlaySfx.hpp"
#include "ui/SetThemeColor.hpp"

namespace game {

namespace {

constexpr float kBoardMargin = 8;
// Swipes may start a little outside the board.
constexpr float kSwipeMargin = 40;
constexpr engine::Vec2 kPreviewSize{110, 136};

// The game's bricks never take a press: taps and swipes go to the input areas around them.
engine::TemplateRef<NumberedBrick> FallingBrickTemplate(const BrickLook& look) {
    const engine::TemplateRef<NumberedBrick> base = NumberedBrickTemplate(look);
    return engine::MakeTemplate<NumberedBrick>(base->name, base->layout, [base](engine::Object& root) {
        NumberedBrick* brick = base->build(root);
        if (brick && brick->sprite) brick->sprite->raycastTarget = false;
        return brick;
    });
}

// One column touch area of tap mode: a full-height strip in the theme's empty colour; the
// controller sets its size, place and shade.
engine::TemplateRef<Brick> ColumnTemplate() {
    return engine::MakeTemplate<Brick>(
        "Column", engine::RectLayout::Sized({10, 10}), [](engine::Object& root) {
            root.setTag("Brick");
            auto* image = root.AddComponent<engine::Image>();
            auto* themed = root.AddComponent<SetThemeColor>();
            themed->colorType = SetThemeColor::ColorType::Empty;
            themed->setAlpha = false;  // the controller's alternating shades stay
            auto* brick = root.AddComponent<Brick>();
            brick->sprite = image;
            return brick;
        });
}

}  // namespace

engine::TemplateRef<BaseGameController> FallingGameTemplate() { return FallingGameTemplate(FallingSetup{}); }

engine::TemplateRef<BaseGameController> FallingGameTemplate(const FallingSetup& setup) {
    BrickLook look;
    look.name = "FallingBrick";
    const float columns = static_cast<float>(std::max(setup.bricksCount.x, 1));
    const float rows = static_cast<float>(std::max(setup.bricksCount.y, 1));
    look.cellSize = {setup.boardSize.x / columns, setup.boardSize.y / rows};
    look.moveDuration = setup.moveDuration;
    const engine::TemplateRef<NumberedBrick> brick = FallingBrickTemplate(look);
    const engine::TemplateRef<Brick> column = ColumnTemplate();
    // Synthesised once per template; every game built from it shares the clips.
    engine::AudioClipRef landingClip, mergingClip;
    if (setup.sounds) {
        landingClip = engine::Synth::Landing();
        mergingClip = engine::Synth::Merging();
    }

    return engine::MakeTemplate<BaseGameController>(
        "Falling", engine::RectLayout::Stretch(), [=](engine::Object& root) -> BaseGameController* {
            root.AddComponent<StandaloneInputController>();

            // The board: a themed frame that the selector's size animation scales together
            // with the columns and bricks on it.
            const engine::Vec2 frameSize = setup.boardSize + engine::Vec2{2 * kBoardMargin, 2 * kBoardMargin};
            engine::Object* board = SizedChild("Board", &root, setup.boardPosition, frameSize);
            auto* frame = board->AddComponent<engine::Image>();
            frame->sprite = engine::MakeShapeSprite("FallingBoard", engine::SpriteShape::RoundedRect, 0.04f);
            board->AddComponent<SetThemeColor>()->colorType = SetThemeColor::ColorType::Field;
            auto* animator = board->AddComponent<engine::Animator>();
            animator->controller = BoardAnimatorController();

            // Tap mode: the column areas, under the bricks and lined up with them.
            engine::Object* tapArea = SizedChild("Columns", board, {0, 0}, setup.boardSize);
            auto* tapImage = tapArea->AddComponent<engine::Image>();
            tapImage->color = {1, 1, 1, 0};
            auto* tap = tapArea->AddComponent<TapInputController>();

            engine::Object* cells = SizedChild("Field", board, {0, 0}, setup.boardSize);

            // Swipe mode: one invisible area over the board and a margin around it.
            const engine::Vec2 swipeSize = frameSize + engine::Vec2{2 * kSwipeMargin, 2 * kSwipeMargin};
            engine::Object* swipeArea = SizedChild("SwipeArea", &root, setup.boardPosition, swipeSize);
            auto* swipeImage = swipeArea->AddComponent<engine::Image>();
            swipeImage->color = {1, 1, 1, 0};
            auto* swipe = swipeArea->AddComponent<PointerInputController>();

            // The preview: a small plate with a caption and the next brick in its middle.
            engine::Object* preview = SizedChild("Next", &root, setup.previewPosition, kPreviewSize);
            auto* plate = preview->AddComponent<engine::Image>();
            plate->sprite =
                engine::MakeShapeSprite("FallingPreview", engine::SpriteShape::RoundedRect, 0.12f);
            plate->raycastTarget = false;
            preview->AddComponent<SetThemeColor>()->colorType = SetThemeColor::ColorType::Field;
            engine::Object* caption = SizedChild("Caption", preview, {0, 48}, {kPreviewSize.x, 28});
            auto* text = caption->AddComponent<engine::Text>();
            text->text = "NEXT";
            text->fontSize = 20;
            text->bold = true;
            caption->AddComponent<SetThemeColor>()->colorType = SetThemeColor::ColorType::Text;
            engine::Object* nextPoint = SizedChild("NextBrickPoint", preview, {0, -12}, look.cellSize);

            auto* controller = root.AddComponent<GameController_2048Bricks>();
            controller->bricksCount = setup.bricksCount;
            controller->fieldTransform = cells;
            controller->brickPrefab = brick;
            controller->coinProbability = setup.coinProbability;
            controller->fieldAnimator = animator;
            controller->fallSpeed = setup.fallSpeed;
            controller->nextBrickPoint = nextPoint;
            controller->columnPrefab = column;
            controller->inputController = swipe;
            controller->tapInputController = tap;
            controller->controls = setup.controls;
            if (setup.sounds) {
                controller->landingSfx = AddSoundEffect(root, "LandingSfx", landingClip, 0.95f, 1.05f);
                controller->mergingSfx = AddSoundEffect(root, "MergingSfx", mergingClip, 0.95f, 1.05f);
            }
            return controller;
        });
}

}  // namespace game
