#include "games/figures/GameController1010.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "board/Saturate.hpp"
#include "engine/Engine.hpp"
#include "engine/Random.hpp"
#include "games/figures/rules/Figures1010.hpp"
#include "games/figures/rules/Rules.hpp"
#include "records/UserProgress.hpp"
#include "ui/CoinVFX.hpp"
#include "ui/PlaySfx.hpp"

namespace game {

namespace {

constexpr int kStartingBricks = 9;
constexpr int kColors = 6;
constexpr int kShapeCount = static_cast<int>(Figures1010::Figures.size());
// Cells of a completed line that the figure does not cover light up in this.
constexpr engine::Color kLineHighlight{1, 1, 1, 0.45f};
constexpr float kPreviewAlpha = 0.6f;

// A draw clamped to the range it picks from, so a scripted draw can never index past it.
int Draw(int maxExclusive) { return std::clamp(engine::Random::Range(0, maxExclusive), 0, maxExclusive - 1); }

// Nearest whole number, or a value far off any board when there is none.
int RoundToCell(float v) {
    if (!std::isfinite(v) || std::abs(v) > 1e6f) return -1000000;
    return static_cast<int>(std::lround(v));
}

}  // namespace

// ---------------------------------------------------------------- views

FigureController* GameController1010::Slot(int i) const {
    if (i < 0 || i >= SlotCount()) return nullptr;
    return figureControllers[static_cast<size_t>(i)].get();
}

int GameController1010::TraySlots() const { return SlotCount(); }

std::optional<engine::Vec2> GameController1010::TrayPressPoint(int slot) const {
    const FigureController* s = Slot(slot);
    if (!s) return std::nullopt;
    return PressPoint(*s);
}

bool GameController1010::TrayHeldAtFullSize(int slot) const {
    const FigureController* s = Slot(slot);
    return s && s->IsHeld() && !s->IsGliding() && s->rect().localScale() == engine::Vec2{1, 1};
}

std::optional<engine::Vec2> GameController1010::TrayReleasePoint(int slot, Cell cell) const {
    const FigureController* s = Slot(slot);
    if (!s || s->bricks.empty()) return std::nullopt;
    return ReleasePoint(*s, cell);
}

int GameController1010::SlotIndex(const FigureController& slot) const {
    for (int i = 0; i < SlotCount(); ++i)
        if (Slot(i) == &slot) return i;
    return -1;
}

std::vector<int> GameController1010::FieldNumbers() const {
    std::vector<int> out(field.count(), 0);
    for (Cell c : field.cells())
        if (field[c]) out[field.indexOf(c)] = 1;
    return out;
}

std::vector<BaseGameController::Extra> GameController1010::Extras() const {
    return {{"figures", figures}, {"figureRotations", figureRotations}};
}

engine::Vec2 GameController1010::PressPoint(const FigureController& slot) const {
    return slot.rect().worldCenter();
}

engine::Vec2 GameController1010::ReleasePoint(const FigureController& slot, Cell cell) const {
    if (!fieldTransform) return {};
    // The cell's brick position in the slot's parent, where the corner brick has to land.
    const engine::Rect& board = fieldTransform->rect();
    const engine::Vec2 world = board.worldTransform().Apply(board.localMin() + GetCellPosition(cell));
    const engine::Object* parent = slot.object().parent();
    const engine::Vec2 local = parent ? parent->rect().ScreenToLocal(world) : world;
    return slot.PointerForCorner(local);
}

Cell GameController1010::FigureSize(const FigureController& slot) const {
    const std::optional<figurerules::Figure> figure = WaitingFigure(slot);
    return figure ? figurerules::Size(*figure) : Cell{0, 0};
}

std::optional<figurerules::Figure> GameController1010::WaitingFigure(const FigureController& slot) const {
    const int i = SlotIndex(slot);
    if (slot.bricks.empty() || i < 0 || i >= static_cast<int>(figures.size())) return std::nullopt;
    return figurerules::Figure{figures[static_cast<size_t>(i)], figureRotations[static_cast<size_t>(i)]};
}

Grid<int> GameController1010::Occupancy() const {
    Grid<int> board(field.size());
    for (Cell c : field.cells())
        if (field[c]) board[c] = 1;
    return board;
}

// ---------------------------------------------------------------- start-up

void GameController1010::Start() {
    field = Grid<engine::Ref<NumberedBrick>>(bricksCount);
    for (Cell c : field.cells()) SpawnEmptyBrick(c);

    gameState = StartGameState<GameState1010>();

    for (const auto& slot : figureControllers) {
        if (!slot) continue;
        slot->PointerUp.Add(*this, [this](FigureController& s) { FigureOnPointerUp(s); });
        slot->Moved.Add(*this, [this](FigureController& s) { UpdatePreview(s); });
    }

    if (!LoadGame()) {
        gameState->SetScore(0);
        SpawnNewFigures();
        SpawnStartingBricks();
    }
    // A restored board (or a small one the starting bricks fill) where no waiting figure
    // fits would otherwise wait for a move nobody can make.
    CheckGameOver();
}

void GameController1010::SpawnEmptyBrick(Cell cell) {
    if (!emptyBrickPrefab || !fieldTransform) return;
    Brick* tile = engine::Instantiate(emptyBrickPrefab, fieldTransform.get());
    if (!tile) return;
    tile->rect().setAnchors({0, 0});
    tile->rect().setAnchoredPosition(GetCellPosition(cell));
}

NumberedBrick* GameController1010::Spawn(Cell cell) {
    if (!brickPrefab || !fieldTransform) return nullptr;
    NumberedBrick* brick = engine::Instantiate(brickPrefab, fieldTransform.get());
    if (!brick) return nullptr;
    brick->rect().setAnchors({0, 0});
    brick->rect().setAnchoredPosition(GetCellPosition(cell));
    brick->SetColorIndex(Draw(kColors));
    field[cell] = brick;
    return brick;
}

void GameController1010::SpawnStartingBricks() {
    std::vector<Cell> free;
    for (Cell c : field.cells()) free.push_back(c);
    for (int i = 0; i < kStartingBricks && !free.empty(); ++i) {
        const int pick = Draw(static_cast<int>(free.size()));
        Spawn(free[static_cast<size_t>(pick)]);
        free.erase(free.begin() + pick);
    }
}

void GameController1010::SpawnNewFigures() {
    figures.assign(figureControllers.size(), -1);
    figureRotations.assign(figureControllers.size(), 0.f);
    for (int i = 0; i < SlotCount(); ++i) {
        const int index = Draw(kShapeCount);
        const float turn = 90.f * static_cast<float>(Draw(4));
        if (FigureController* slot = Slot(i)) SpawnFigure(*slot, index, turn);
        figures[static_cast<size_t>(i)] = index;
        figureRotations[static_cast<size_t>(i)] = turn;
    }
}

// Lays the shape out centred on the slot, bottom row first, then turns the slot.
void GameController1010::SpawnFigure(FigureController& slot, int figureIndex, float rotation) {
    slot.rect().setLocalRotation(0);
    const int color = Draw(kColors);
    if (figureIndex < 0 || figureIndex >= kShapeCount || !brickPrefab) return;
    const FigureShape& shape = Figures1010::Figures[static_cast<size_t>(figureIndex)];
    // A slot is four cells wide and high.
    const engine::Vec2 size = slot.rect().size();
    const float cw = size.x / 4.f, ch = size.y / 4.f;
    const engine::Vec2 pivot = brickPrefab->layout.pivot;
    const float R = static_cast<float>(shape.rows), C = static_cast<float>(shape.cols);
    for (int f = 0; f < shape.rows; ++f) {
        const int r = shape.rows - 1 - f;
        for (int c = 0; c < shape.cols; ++c) {
            if (!shape.At(r, c)) continue;
            NumberedBrick* brick = engine::Instantiate(brickPrefab, &slot.object());
            if (!brick) continue;
            brick->rect().setAnchors({0.5f, 0.5f});
            brick->rect().setAnchoredPosition({(static_cast<float>(c) - C / 2) * cw + cw * pivot.x,
                                               (static_cast<float>(f) - R / 2) * ch + ch * pivot.y});
            brick->SetColorIndex(color);
            slot.bricks.emplace_back(brick);
        }
    }
    slot.rect().setLocalRotation(rotation);
}

// ---------------------------------------------------------------- placing

Cell GameController1010::BrickPositionToCoords(engine::Vec2 position, engine::Vec2 pivot) const {
    if (!fieldTransform || field.empty()) return {-1, -1};
    const auto corners = fieldTransform->rect().worldCorners();
    const engine::Vec2 B = corners[0], T = corners[2];
    const engine::Vec2 s{(T.x - B.x) / static_cast<float>(field.width()),
                         (T.y - B.y) / static_cast<float>(field.height())};
    const engine::Vec2 d = position - B - engine::Vec2{s.x * pivot.x, s.y * pivot.y};
    return {RoundToCell(d.x / s.x), RoundToCell(d.y / s.y)};
}

std::optional<std::vector<Cell>> GameController1010::CellsUnder(const FigureController& slot) const {
    std::vector<Cell> cells;
    for (const auto& b : slot.bricks) {
        if (!b) return std::nullopt;
        const Cell c = BrickPositionToCoords(b->rect().worldTransform().Apply({0, 0}), b->rect().pivot());
        if (!field.inBounds(c) || field[c]) return std::nullopt;
        // A figure released while still growing can put two bricks on one cell.
        if (std::find(cells.begin(), cells.end(), c) != cells.end()) return std::nullopt;
        cells.push_back(c);
    }
    if (cells.empty()) return std::nullopt;
    return cells;
}

void GameController1010::FigureOnPointerUp(FigureController& slot) {
    const std::optional<std::vector<Cell>> cells = CellsUnder(slot);
    if (!cells) return;  // refused: the slot glides back with its figure

    Grid<int> board = Occupancy();
    const figurerules::Placement placement = figurerules::Place(board, *cells);
    const int score = gameState->Score();
    // The bricks land one by one, the score counting each.
    for (size_t i = 0; i < placement.placed.size(); ++i) {
        NumberedBrick* brick = slot.bricks[i].get();
        const Cell c = placement.placed[i];
        brick->object().SetParent(fieldTransform.get());
        brick->rect().setAnchors({0, 0});
        brick->rect().setAnchoredPosition(GetCellPosition(c));
        field[c] = brick;
        gameState->SetScore(figurerules::PlacementScore(score, static_cast<int>(i) + 1, 0));
    }

    AwardCoin(slot);
    Play(landingSfx);

    if (const int i = SlotIndex(slot); i >= 0 && i < static_cast<int>(figures.size()))
        figures[static_cast<size_t>(i)] = -1;
    slot.bricks.clear();
    slot.ResetPosition();

    ClearLines(placement, score);
    const bool allUsed = std::all_of(figureControllers.begin(), figureControllers.end(),
                                     [](const auto& s) { return !s || s->bricks.empty(); });
    if (allUsed) SpawnNewFigures();
    SaveGame();
    CheckGameOver();
}

void GameController1010::AwardCoin(const FigureController& slot) {
    if (engine::Random::Value() >= coinProbability) return;
    UserProgress& progress = UserProgress::Current();
    progress.SetCoins(SaturatingAdd(progress.Coins(), 1));
    if (fieldTransform) ShowCoinVFX(fieldTransform->parent(), slot.rect().worldTransform().Apply({0, 0}));
}

// Plays back the lines the placement cleared: one sound and buzz, then each brick swells and
// goes, scoring a point, after the placed bricks' points from `score`.
void GameController1010::ClearLines(const figurerules::Placement& placement, int score) {
    if (placement.cleared.empty()) return;

    Play(mergingSfx);
    Vibrate();
    const int placed = static_cast<int>(placement.placed.size());
    for (size_t k = 0; k < placement.cleared.size(); ++k) {
        const Cell c = placement.cleared[k];
        NumberedBrick* brick = field[c].get();
        field[c] = nullptr;
        if (brick) {
            engine::Ref<NumberedBrick> ref(brick);
            brick->DoMergingAnimation([ref] {
                if (ref) engine::Destroy(&ref->object());
            });
        }
        gameState->SetScore(figurerules::PlacementScore(score, placed, static_cast<int>(k) + 1));
    }
}

bool GameController1010::IsCanPlaceFigure(int x, int y, const FigureController& slot) const {
    if (std::any_of(slot.bricks.begin(), slot.bricks.end(), [](const auto& b) { return !b; })) return false;
    const std::optional<figurerules::Figure> figure = WaitingFigure(slot);
    return figure && figurerules::Fits(Occupancy(), *figure, {x, y});
}

// Only the figures still waiting count, each in its current turn.
void GameController1010::CheckGameOver() {
    std::vector<figurerules::Figure> waiting;
    for (const auto& slot : figureControllers)
        if (slot)
            if (const std::optional<figurerules::Figure> figure = WaitingFigure(*slot))
                waiting.push_back(*figure);
    if (!figurerules::IsGameOver(Occupancy(), waiting)) return;
    isGameOver = true;
    gameState->SetField({});
    UserProgress::Current().SaveGameState(name());
    OnGameOver();
}

// ---------------------------------------------------------------- saving

// Every check comes before the first brick is restored: a state that fails starts fresh
// on an empty board.
bool GameController1010::LoadGame() {
    const std::vector<std::int32_t> saved = gameState->GetField();
    if (saved.empty() || saved.size() != field.count()) return false;
    const std::vector<std::int32_t> savedFigures = gameState->GetFigures();
    const std::vector<float> savedTurns = gameState->GetFigureRotations();
    const size_t slots = figureControllers.size();
    // Turns past the last slot are left over; too few leave a slot without one.
    if (savedFigures.size() != slots || savedTurns.size() < slots) return false;
    if (std::any_of(savedFigures.begin(), savedFigures.end(), [](int f) { return f >= kShapeCount; }))
        return false;

    for (Cell c : field.cells())
        if (saved[field.indexOf(c)] > 0) Spawn(c);

    figures.assign(savedFigures.begin(), savedFigures.end());
    figureRotations.clear();
    for (size_t i = 0; i < slots; ++i) figureRotations.push_back(figurerules::QuarterTurn(savedTurns[i]));
    bool anyWaiting = false;
    for (int i = 0; i < SlotCount(); ++i) {
        int& figure = figures[static_cast<size_t>(i)];
        if (figure < 0) {
            figure = -1;
            continue;
        }
        anyWaiting = true;
        if (FigureController* slot = Slot(i))
            SpawnFigure(*slot, figure, figureRotations[static_cast<size_t>(i)]);
    }
    // A state with every slot used would leave an empty tray for good.
    if (!anyWaiting) SpawnNewFigures();
    return true;
}

void GameController1010::SaveGame() {
    const std::vector<int> board = FieldNumbers();
    gameState->SetField({board.begin(), board.end()});
    gameState->SetFigures({figures.begin(), figures.end()});
    gameState->SetFigureRotations(figureRotations);
    UserProgress::Current().SaveGameState(name());
}

// ---------------------------------------------------------------- drag preview

// Made on the first drag over the board, so a game nobody drags costs no preview objects.
void GameController1010::SpawnPreviewCells() {
    previewCells = Grid<engine::Ref<engine::Image>>(field.size());
    if (!previewTransform || !previewCellPrefab) return;
    for (Cell c : field.cells()) {
        engine::Image* image = engine::Instantiate(previewCellPrefab, previewTransform.get());
        if (!image) continue;
        image->raycastTarget = false;
        image->rect().setAnchors({0, 0});
        image->rect().setAnchoredPosition(GetCellPosition(c));
        image->object().SetActive(false);
        previewCells[c] = image;
    }
}

GameController1010::Preview GameController1010::PreviewOf(const std::vector<Cell>& cells) const {
    Preview p;
    p.cells = cells;
    Grid<int> filled = Occupancy();
    for (Cell c : cells) filled[c] = 1;
    p.columns = figurerules::FullColumns(filled);
    p.rows = figurerules::FullRows(filled);
    return p;
}

// Display only: the preview follows the held figure and decides nothing.
void GameController1010::UpdatePreview(FigureController& slot) {
    const bool held = slot.IsHeld() && !slot.bricks.empty() && !isGameOver;
    if (!held) {
        if (!previewedSlot || previewedSlot.get() == &slot) {
            ShowPreview({}, {});
            previewedSlot = nullptr;
        }
        return;
    }
    previewedSlot = &slot;
    const std::optional<std::vector<Cell>> cells = CellsUnder(slot);
    if (!cells) {
        ShowPreview({}, {});
        return;
    }
    engine::Color color{1, 1, 1, 1};
    if (const auto& first = slot.bricks.front(); first && first->sprite) color = first->sprite->color;
    ShowPreview(PreviewOf(*cells), color);
}

void GameController1010::ShowPreview(const Preview& preview, engine::Color figureColor) {
    if (preview == shownPreview) return;
    shownPreview = preview;
    if (previewCells.empty() && !preview.cells.empty()) SpawnPreviewCells();
    for (auto& cell : previewCells)
        if (cell) cell->object().SetActive(false);
    auto show = [this](Cell c, engine::Color color) {
        if (!previewCells.inBounds(c) || !previewCells[c]) return;
        previewCells[c]->color = color;
        previewCells[c]->object().SetActive(true);
    };
    for (int x : preview.columns)
        for (int y = 0; y < field.height(); ++y) show({x, y}, kLineHighlight);
    for (int y : preview.rows)
        for (int x = 0; x < field.width(); ++x) show({x, y}, kLineHighlight);
    figureColor.a = kPreviewAlpha;
    for (Cell c : preview.cells) show(c, figureColor);
}

}  // namespace game
