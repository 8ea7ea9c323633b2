#include "games/figures/FiguresTemplates.hpp"

#include <algorithm>
#include <string>

#include "engine/Animator.hpp"
#include "engine/Engine.hpp"
#include "engine/Synth.hpp"
#include "engine/UI.hpp"
#include "games/figures/FigureController.hpp"
#include "games/figures/FigureKeyboard.hpp"
#include "games/figures/GameController1010.hpp"
#include "shell/BrickTemplates.hpp"
#include "ui/Closable.hpp"
#include "ui/PlaySfx.hpp"
#include "ui/SetThemeColor.hpp"

namespace game {

namespace {

// Added on each side of the field, so a 400-unit field gets a 416-unit frame.
constexpr float kBoardMargin = 8;
// A share of the cell, not units: a 40-unit cell holds a brick of 40 * 0.94 = 37.6 units.
constexpr float kBrickGap = 0.06f;
constexpr float kCornerRadius = 0.2f;

// Anchored to the parent's lower-left corner with a centred pivot. The controller sets the anchors
// again after creating a brick, since a brick in a slot is placed from the slot's centre instead.
engine::RectLayout CellLayout(engine::Vec2 cellSize) {
    engine::RectLayout layout;
    layout.anchorMin = layout.anchorMax = {0, 0};
    layout.pivot = {0.5f, 0.5f};
    layout.sizeDelta = cellSize * (1.f - kBrickGap);
    return layout;
}

// A figure brick: a coloured body without a number (the theme's unlabelled colours). It gets
// the brick animations only when it clears (GameController1010::CheckLines): an animator looks
// at its triggers every frame, and a resting brick has nothing to play.
engine::TemplateRef<NumberedBrick> FigureBrickTemplate(engine::Vec2 cellSize) {
    const engine::SpriteRef body =
        engine::MakeShapeSprite("FigureBrick", engine::SpriteShape::RoundedRect, kCornerRadius);
    return engine::MakeTemplate<NumberedBrick>("FigureBrick", CellLayout(cellSize),
                                               [body](engine::Object& root) {
                                                   auto* image = root.AddComponent<engine::Image>();
                                                   image->sprite = body;
                                                   auto* brick = root.AddComponent<NumberedBrick>();
                                                   brick->sprite = image;
                                                   return brick;
                                               });
}

// Uses the same layout and corner radius as a figure brick, so a lit cell covers just the area a
// landed brick would. It takes no raycasts, as it lies over the board while a figure is dragged.
engine::TemplateRef<engine::Image> PreviewCellTemplate(engine::Vec2 cellSize) {
    const engine::SpriteRef body =
        engine::MakeShapeSprite("FigurePreview", engine::SpriteShape::RoundedRect, kCornerRadius);
    return engine::MakeTemplate<engine::Image>("PreviewCell", CellLayout(cellSize),
                                               [body](engine::Object& root) {
                                                   auto* image = root.AddComponent<engine::Image>();
                                                   image->sprite = body;
                                                   image->raycastTarget = false;
                                                   return image;
                                               });
}

}  // namespace

engine::TemplateRef<BaseGameController> FiguresGameTemplate() { return FiguresGameTemplate(FiguresSetup{}); }

engine::TemplateRef<BaseGameController> FiguresGameTemplate(const FiguresSetup& setup) {
    // At least one column and row, so a zero count cannot cause a division by zero. The defaults
    // give 400 / 10 = 40 units a cell.
    const float columns = static_cast<float>(std::max(setup.bricksCount.x, 1));
    const float rows = static_cast<float>(std::max(setup.bricksCount.y, 1));
    const engine::Vec2 cell{setup.boardSize.x / columns, setup.boardSize.y / rows};
    BrickLook look;
    look.name = "FigureCell";
    look.cellSize = cell;
    look.gap = kBrickGap;
    look.cornerRadius = kCornerRadius;
    const engine::TemplateRef<Brick> empty = EmptyBrickTemplate(look);
    const engine::TemplateRef<NumberedBrick> brick = FigureBrickTemplate(cell);
    const engine::TemplateRef<engine::Image> previewCell = PreviewCellTemplate(cell);
    // Both stay unset when sounds are off, and the build function then adds no sound effects
    // either.
    engine::AudioClipRef landing, merging;
    if (setup.sounds) {
        landing = engine::Synth::Landing();
        merging = engine::Synth::Merging();
    }

    // Everything is captured by value, setup included, because the function can run after the
    // caller's setup object is gone.
    return engine::MakeTemplate<BaseGameController>(
        "Figures", engine::RectLayout::Stretch(), [=](engine::Object& root) -> BaseGameController* {
            auto* game = root.AddComponent<GameController1010>();
            game->bricksCount = setup.bricksCount;
            game->coinProbability = setup.coinProbability;
            game->brickPrefab = brick;
            game->emptyBrickPrefab = empty;
            game->previewCellPrefab = previewCell;

            // Board and tray scale together when the selector shrinks the game.
            engine::Object* play = engine::CreateObject("Play", &root);
            play->rect().Apply(engine::RectLayout::Stretch());
            auto* animator = play->AddComponent<engine::Animator>();
            animator->controller = BoardAnimatorController();
            game->fieldAnimator = animator;

            engine::Object* board =
                SizedChild("Board", play, setup.boardPosition,
                           setup.boardSize + engine::Vec2{2 * kBoardMargin, 2 * kBoardMargin});
            auto* frame = board->AddComponent<engine::Image>();
            frame->sprite = engine::MakeShapeSprite("FiguresBoard", engine::SpriteShape::RoundedRect, 0.03f);
            frame->raycastTarget = false;
            board->AddComponent<SetThemeColor>()->colorType = SetThemeColor::ColorType::Field;
            game->fieldTransform = SizedChild("Field", board, {}, setup.boardSize);
            // Above the bricks, so completed lines light up over them.
            game->previewTransform = SizedChild("Preview", board, {}, setup.boardSize);

            // Drawn after the board, so a carried figure passes over it.
            engine::Object* tray =
                SizedChild("Tray", play, setup.trayPosition, {engine::kScreenWidth, 4 * cell.y});
            // Centres the row of slots on the tray: three slots 175 apart start at -0.5 * 175 * 2
            // = -175 and continue at 0 and 175.
            const float first = -0.5f * setup.slotSpacing * static_cast<float>(std::max(setup.slots - 1, 0));
            for (int i = 0; i < setup.slots; ++i) {
                const std::string name = "Slot" + std::to_string(i + 1);
                // Four cells square, which SpawnFigure relies on when it divides the slot's size
                // by four to get the cell size.
                engine::Object* slot = SizedChild(
                    name.c_str(), tray, {first + setup.slotSpacing * static_cast<float>(i), 0}, cell * 4.f);
                // With 40-unit cells a slot is 160 units wide at full scale and 80 in the tray at
                // a scale of 0.5.
                slot->rect().setLocalScale({setup.trayScale, setup.trayScale});
                // An invisible press target over the whole slot, not only its bricks.
                auto* hit = slot->AddComponent<engine::Image>();
                hit->color = {1, 1, 1, 0};
                auto* figure = slot->AddComponent<FigureController>();
                figure->verticalOffset = setup.verticalOffset;
                // The order of adding is the slot index, which the number keys use and the saved
                // figures follow.
                game->figureControllers.emplace_back(figure);
            }

            engine::Object* held = engine::CreateObject("HeldFigure", &root);
            // Inactive until the keyboard picks a figure up. FigureKeyboard switches it on in Pick
            // and off again in EndHold.
            held->SetActive(false);
            auto* closable = held->AddComponent<Closable>();
            closable->layer = Closable::Layer::HeldFigure;
            auto* keyboard = root.AddComponent<FigureKeyboard>();
            keyboard->game = game;
            keyboard->holdClosable = closable;

            if (setup.sounds) {
                game->landingSfx = AddSoundEffect(root, "LandingSfx", landing, 0.9f, 1.1f);
                game->mergingSfx = AddSoundEffect(root, "MergingSfx", merging, 0.95f, 1.05f);
            }
            return game;
        });
}

}  // namespace game
