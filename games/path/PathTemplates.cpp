#include "games/path/PathTemplates.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "engine/Animator.hpp"
#include "engine/Engine.hpp"
#include "engine/Synth.hpp"
#include "engine/UI.hpp"
#include "games/path/GameControllerHexagonal.hpp"
#include "games/path/NoPathWarning.hpp"
#include "games/path/rules/Game.hpp"
#include "shell/BrickTemplates.hpp"
#include "ui/PlaySfx.hpp"
#include "ui/SetThemeColor.hpp"

namespace game {

namespace {

constexpr float kBrickGap = 0.06f;
constexpr float kPreviewScale = 0.7f;
constexpr float kPreviewSpacing = 10.f;
constexpr float kBoardMargin = 8.f;

// Lays its children out in one centred row, one slot apart. Runs every frame, so preview
// bricks created during a turn take their places by the next frame.
class RowLayout : public engine::Component {
  public:
    float slot = 60;  // distance between neighbouring centres

  protected:
    void Update() override {
        std::vector<engine::Object*> items;
        for (auto& child : object().children())
            if (child->alive() && child->activeSelf()) items.push_back(child.get());
        const float first = -0.5f * slot * static_cast<float>(items.size() > 0 ? items.size() - 1 : 0);
        for (size_t i = 0; i < items.size(); ++i) {
            engine::Rect& r = items[i]->rect();
            r.setAnchors({0.5f, 0.5f});
            r.setAnchoredPosition({first + slot * static_cast<float>(i), 0});
        }
    }
};

// A white hexagon with a flat top and bottom, filling its bitmap (width : height = 2 : sqrt 3),
// with softened edges. The back end's own hexagon stands on a corner, which does not tile
// in upright columns.
engine::SpriteRef FlatHexagon() {
    static const engine::SpriteRef sprite = [] {
        constexpr int kW = 128;
        const int kH = static_cast<int>(std::lround(kW * std::sqrt(3.0) / 2));
        auto s = std::make_shared<engine::Sprite>();
        s->name = "FlatHexagon";
        s->shape = engine::SpriteShape::Bitmap;
        s->width = kW;
        s->height = kH;
        s->rgba.assign(static_cast<size_t>(kW) * static_cast<size_t>(kH) * 4, 0);
        const float cx = kW / 2.f, cy = static_cast<float>(kH) / 2.f, radius = kW / 2.f;
        const float halfHeight = static_cast<float>(kH) / 2.f;
        constexpr int kSamples = 4;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                int inside = 0;
                for (int sy = 0; sy < kSamples; ++sy)
                    for (int sx = 0; sx < kSamples; ++sx) {
                        const float dx = std::abs(static_cast<float>(x) + (sx + 0.5f) / kSamples - cx);
                        const float dy = std::abs(static_cast<float>(y) + (sy + 0.5f) / kSamples - cy);
                        // Flat top and bottom; the slanted sides meet at the left and right corners.
                        if (dy <= halfHeight && dx <= radius - dy / std::sqrt(3.f)) ++inside;
                    }
                const size_t i =
                    (static_cast<size_t>(y) * static_cast<size_t>(kW) + static_cast<size_t>(x)) * 4;
                s->rgba[i] = s->rgba[i + 1] = s->rgba[i + 2] = 255;
                s->rgba[i + 3] = static_cast<std::uint8_t>(255 * inside / (kSamples * kSamples));
            }
        return engine::SpriteRef(std::move(s));
    }();
    return sprite;
}

// One cell of the board in board units: w / W wide and h / H high on the square board,
// h / (H + 0.5) high on the hexagonal one.
engine::Vec2 CellSize(const PathGameConfig& config) {
    const float W = static_cast<float>(std::max(config.bricksCount.x, 1));
    const float H = static_cast<float>(std::max(config.bricksCount.y, 1));
    return {config.boardSize.x / W, config.boardSize.y / (config.hexagonal ? H + 0.5f : H)};
}

BrickLook Look(const PathGameConfig& config) {
    BrickLook look;
    look.name = config.name + "Brick";
    look.cellSize = CellSize(config);
    look.shape = config.hexagonal ? engine::SpriteShape::Hexagon : engine::SpriteShape::RoundedRect;
    look.gap = kBrickGap;
    look.moveDuration = config.moveDuration;
    return look;
}

// Hexagons of neighbouring columns interlock, so each one is 4/3 of a column wide; the
// brick's own rect stays one column wide, and its tap area is the hexagon.
float HexWidthExtra(const BrickLook& look) { return look.cellSize.x * (1.f - kBrickGap) / 3.f; }

// The tap target of a hexagonal cell: the flat-topped hexagon it shows, which reaches
// `overhang` past each side of the cell's rect, so its side tips answer for it and the
// neighbouring column's tips do not. Draws nothing.
class HexagonHitArea : public engine::Image {
  public:
    float overhang = 0;

    HexagonHitArea() { color = {1, 1, 1, 0}; }
    bool Raycast(engine::Vec2 screen) const override {
        const engine::Rect& r = rect();
        const engine::Vec2 p = r.ScreenToLocal(screen);
        const engine::Vec2 lo = r.localMin(), hi = r.localMax();
        const float halfWidth = (hi.x - lo.x) / 2 + overhang, halfHeight = (hi.y - lo.y) / 2;
        if (halfWidth <= 0 || halfHeight <= 0) return false;
        const float dx = std::abs(p.x - (lo.x + hi.x) / 2), dy = std::abs(p.y - (lo.y + hi.y) / 2);
        // The slanted sides run from the side corners (dy 0) to half the width at the top.
        return dy <= halfHeight && dx <= halfWidth * (1 - 0.5f * dy / halfHeight);
    }
};

HexagonHitArea* AddHexagonHitArea(engine::Object& root, const BrickLook& look) {
    auto* hit = root.AddComponent<HexagonHitArea>();
    hit->overhang = HexWidthExtra(look) / 2;
    return hit;
}

engine::Image* AddHexagonBody(engine::Object& root, const BrickLook& look) {
    engine::Object* body = engine::CreateObject("Hexagon", &root);
    engine::RectLayout layout = engine::RectLayout::Stretch();
    layout.sizeDelta = {HexWidthExtra(look), 0};
    body->rect().Apply(layout);
    body->SetAsFirstSibling();  // under the number
    auto* image = body->AddComponent<engine::Image>();
    image->sprite = FlatHexagon();
    image->raycastTarget = false;
    return image;
}

engine::TemplateRef<NumberedBrick> HexBrickTemplate(const BrickLook& look) {
    const engine::TemplateRef<NumberedBrick> base = NumberedBrickTemplate(look);
    return engine::MakeTemplate<NumberedBrick>(base->name, base->layout, [base, look](engine::Object& root) {
        NumberedBrick* brick = base->build(root);
        // The square body gives way to the hexagon, which takes the colours and the taps.
        if (engine::Image* square = brick->sprite.get()) {
            square->sprite = nullptr;
            square->color = {1, 1, 1, 0};
            square->raycastTarget = false;
        }
        AddHexagonHitArea(root, look);
        brick->sprite = AddHexagonBody(root, look);
        return brick;
    });
}

engine::TemplateRef<Brick> HexEmptyBrickTemplate(const BrickLook& look) {
    const engine::TemplateRef<Brick> shape = EmptyBrickTemplate(look);  // for its layout
    return engine::MakeTemplate<Brick>(shape->name, shape->layout, [look](engine::Object& root) {
        AddHexagonHitArea(root, look);
        engine::Image* body = AddHexagonBody(root, look);
        body->object().AddComponent<SetThemeColor>()->colorType = SetThemeColor::ColorType::Empty;
        auto* brick = root.AddComponent<Brick>();
        brick->sprite = body;
        return brick;
    });
}

engine::AnimatorControllerRef WarningAnimatorController() {
    static const engine::AnimatorControllerRef controller = [] {
        using engine::AnimKey;
        auto c = std::make_shared<engine::AnimatorController>();
        c->entry = "Hidden";
        c->states = {
            {"Hidden", {AnimKey{0.f, {}, 0.f, {}}}, false, ""},
            // Pops in, holds for a moment, fades out.
            {"Play",
             {AnimKey{0.f, engine::Vec2{0.9f, 0.9f}, 0.f, {}}, AnimKey{0.15f, engine::Vec2{1, 1}, 1.f, {}},
              AnimKey{0.9f, {}, 1.f, {}}, AnimKey{1.2f, {}, 0.f, {}}},
             false,
             "Hidden"},
        };
        c->transitions.push_back({"", "Play", "Play"});
        return engine::AnimatorControllerRef(std::move(c));
    }();
    return controller;
}

engine::Object* AddBoard(engine::Object& root, const PathGameConfig& config, GameController& game) {
    engine::Object* board = SizedChild("Field", &root, config.boardOffset, config.boardSize);

    engine::Object* background = engine::CreateObject("Background", board);
    engine::RectLayout bg = engine::RectLayout::Stretch();
    // Hexagons reach past their column on the board's sides: the frame grows by that much,
    // so the side columns stay whole with the square board's margin around them.
    const float overhang = config.hexagonal ? HexWidthExtra(Look(config)) : 0.f;
    bg.sizeDelta = {2 * kBoardMargin + overhang, 2 * kBoardMargin};
    background->rect().Apply(bg);
    auto* image = background->AddComponent<engine::Image>();
    image->sprite = engine::MakeShapeSprite("Board", engine::SpriteShape::RoundedRect, 0.03f);
    image->raycastTarget = false;
    background->AddComponent<SetThemeColor>()->colorType = SetThemeColor::ColorType::Field;

    auto* animator = board->AddComponent<engine::Animator>();
    animator->controller = BoardAnimatorController();
    game.fieldAnimator = animator;
    game.fieldTransform = board;
    return board;
}

void AddPreview(engine::Object& root, const PathGameConfig& config, const BrickLook& look,
                GameController& game) {
    const float brickWidth = look.cellSize.x * (1.f - kBrickGap) * (config.hexagonal ? 4.f / 3.f : 1.f);
    const float slot = brickWidth + kPreviewSpacing;
    const int n = std::max(config.nextBricksCount, 1);
    const engine::Vec2 size{slot * static_cast<float>(n) + kPreviewSpacing,
                            look.cellSize.y * (1.f - kBrickGap) + 2 * kPreviewSpacing};

    engine::Object* row = engine::CreateObject("NextBricks", &root);
    engine::RectLayout layout = engine::RectLayout::Sized(size);
    layout.localScale = {kPreviewScale, kPreviewScale};
    layout.anchoredPosition = {config.boardOffset.x, config.boardOffset.y + config.boardSize.y / 2 +
                                                         kBoardMargin + 10 + size.y * kPreviewScale / 2};
    row->rect().Apply(layout);
    auto* image = row->AddComponent<engine::Image>();
    image->sprite = engine::MakeShapeSprite("Preview", engine::SpriteShape::RoundedRect, 0.2f);
    image->raycastTarget = false;
    row->AddComponent<SetThemeColor>()->colorType = SetThemeColor::ColorType::Field;
    row->AddComponent<RowLayout>()->slot = slot;
    game.nextBricksParent = row;
}

void AddNoPathWarning(engine::Object& root, const PathGameConfig& config, GameController& game) {
    engine::Object* warning = SizedChild("NoPathWarning", &root, config.boardOffset, {320, 72});
    warning->setAlpha(0);
    auto* image = warning->AddComponent<engine::Image>();
    image->sprite = engine::MakeShapeSprite("Warning", engine::SpriteShape::RoundedRect, 0.3f);
    image->color = {0, 0, 0, 0.7f};
    image->raycastTarget = false;

    engine::Object* label = engine::CreateObject("Text", warning);
    label->rect().Apply(engine::RectLayout::Stretch());
    auto* text = label->AddComponent<engine::Text>();
    text->text = "No way there";
    text->fontSize = 30;
    text->bold = true;
    text->raycastTarget = false;

    warning->AddComponent<engine::Animator>()->controller = WarningAnimatorController();
    warning->AddComponent<NoPathWarning>()->gameController = &game;
}

}  // namespace

engine::TemplateRef<GameController> PathGameTemplate(const PathGameConfig& config) {
    const BrickLook look = Look(config);
    const engine::TemplateRef<NumberedBrick> brick =
        config.hexagonal ? HexBrickTemplate(look) : NumberedBrickTemplate(look);
    const engine::TemplateRef<Brick> empty =
        config.hexagonal ? HexEmptyBrickTemplate(look) : EmptyBrickTemplate(look);
    // Synthesised once per template; every game built from it shares the clips.
    engine::AudioClipRef click, landing, merging;
    if (config.sounds) {
        click = engine::Synth::Click();
        landing = engine::Synth::Landing();
        merging = engine::Synth::Merging();
    }

    return engine::MakeTemplate<GameController>(
        config.name, engine::RectLayout::Stretch(), [=](engine::Object& root) -> GameController* {
            GameController* game = config.addController ? config.addController(root)
                                   : config.hexagonal   ? root.AddComponent<GameControllerHexagonal>()
                                                        : root.AddComponent<GameController>();
            game->bricksCount = config.bricksCount;
            game->coinProbability = config.coinProbability;
            game->bricksToMerge = config.bricksToMerge;
            game->nextBricksCount = config.nextBricksCount;
            game->brickPrefab = brick;
            game->emptyBrickPrefab = empty;
            AddBoard(root, config, *game);
            AddPreview(root, config, look, *game);
            if (config.sounds) {
                game->clickSfx = AddSoundEffect(root, "ClickSfx", click, 1.f, 1.f);
                game->landingSfx = AddSoundEffect(root, "LandingSfx", landing, 0.9f, 1.1f);
                game->mergingSfx = AddSoundEffect(root, "MergingSfx", merging, 0.95f, 1.05f);
            }
            if (config.noPathWarning) AddNoPathWarning(root, config, *game);
            return game;
        });
}

namespace {
// The rules' standard game: what a log of this board is proved against.
void TakeRules(PathGameConfig& config, const rules::path::Config& rules) {
    config.bricksCount = rules.size;
    config.hexagonal = rules.shape == rules::path::Shape::Hexagonal;
    config.bricksToMerge = rules.bricksToMerge;
    config.nextBricksCount = rules.nextBricksCount;
    config.coinProbability = rules.coinProbability;
}
}  // namespace

PathGameConfig SquarePathGameConfig() {
    PathGameConfig config;
    config.name = "PathGame";
    TakeRules(config, rules::path::SquareConfig());
    config.boardSize = {500, 500};
    config.boardOffset = {0, -20};
    return config;
}

PathGameConfig HexPathGameConfig() {
    PathGameConfig config;
    config.name = "PathGameHexagonal";
    TakeRules(config, rules::path::HexConfig());
    // 483 wide, so that with the hexagons' overhang on both sides the frame is as wide as
    // the square board's. Regular hexagons: 4/3 of a 483 / 9 column wide, sqrt(3)/2 of that
    // high, 8.5 rows.
    config.boardSize = {483, 527};
    config.boardOffset = {0, -30};
    return config;
}

namespace {
engine::TemplateRef<BaseGameController> AsBase(engine::TemplateRef<GameController> t) {
    return engine::MakeTemplate<BaseGameController>(
        t->name, t->layout, [t](engine::Object& root) -> BaseGameController* { return t->build(root); });
}
}  // namespace

engine::TemplateRef<BaseGameController> SquarePathGameTemplate() {
    return AsBase(PathGameTemplate(SquarePathGameConfig()));
}

engine::TemplateRef<BaseGameController> HexPathGameTemplate() {
    return AsBase(PathGameTemplate(HexPathGameConfig()));
}

}  // namespace game
