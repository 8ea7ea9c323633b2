#include "games/figures/GameController1010.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <utility>

#include "board/Saturate.hpp"
#include "engine/Animator.hpp"
#include "engine/Engine.hpp"
#include "engine/Random.hpp"
#include "games/figures/rules/Figures1010.hpp"
#include "games/figures/rules/Rules.hpp"
#include "records/UserProgress.hpp"
#include "shell/BrickTemplates.hpp"
#include "ui/CoinVFX.hpp"
#include "ui/PlaySfx.hpp"

namespace game {

namespace {

namespace figures = rules::figures;

constexpr int kColors = 6;
constexpr int kShapeCount = static_cast<int>(Figures1010::Figures.size());
// Cells of a completed line that the figure does not cover light up in this.
constexpr engine::Color kLineHighlight{1, 1, 1, 0.45f};
constexpr float kPreviewAlpha = 0.6f;

// Colours are the one draw of this game that changes no play: they stay on the engine's random.
// Clamped, so a scripted draw can never index past the colours.
int DrawColor() { return std::clamp(engine::Random::Range(0, kColors), 0, kColors - 1); }

// A fresh game's seed, from the process's one generator so one seed still reproduces a run.
std::uint64_t NewSeed() {
    const auto high = static_cast<std::uint64_t>(engine::Random::Range(0, INT_MAX));
    const auto low = static_cast<std::uint64_t>(engine::Random::Range(0, INT_MAX));
    return (high << 32) ^ low;
}

// Nearest whole number, or a value far off any board when there is none.
int RoundToCell(float v) {
    if (!std::isfinite(v) || std::abs(v) > 1e6f) return -1000000;
    return static_cast<int>(std::lround(v));
}

}  // namespace

// ---------------------------------------------------------------- views

FigureController* GameController1010::Slot(int i) const {
    // Null covers both an index out of range and an unset slot, so callers test the result instead
    // of the index.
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
    // Right after a press the slot is held but still growing, so the scale and the glide are
    // checked as well.
    return s && s->IsHeld() && !s->IsGliding() && s->rect().localScale() == engine::Vec2{1, 1};
}

std::optional<engine::Vec2> GameController1010::TrayReleasePoint(int slot, Cell cell) const {
    const FigureController* s = Slot(slot);
    if (!s || s->bricks.empty()) return std::nullopt;
    return ReleasePoint(*s, cell);
}

int GameController1010::SlotIndex(const FigureController& slot) const {
    // Compares addresses, so a slot that is not in this tray gives -1.
    for (int i = 0; i < SlotCount(); ++i)
        if (Slot(i) == &slot) return i;
    return -1;
}

// The board's order is the saved board's.
std::vector<int> GameController1010::FieldNumbers() const { return {state.board.begin(), state.board.end()}; }

std::vector<BaseGameController::Extra> GameController1010::Extras() const {
    return {{"figures", state.figures}, {"figureRotations", state.figureRotations}};
}

rules::figures::Config GameController1010::RulesConfig() const {
    figures::Config config;
    config.size = bricksCount;
    config.slots = SlotCount();
    config.coinProbability = coinProbability;
    return config;
}

engine::Vec2 GameController1010::PressPoint(const FigureController& slot) const {
    return slot.rect().worldCenter();
}

engine::Vec2 GameController1010::ReleasePoint(const FigureController& slot, Cell cell) const {
    if (!fieldTransform) return {};
    // The cell's brick position in the slot's parent, where the corner brick has to land.
    const engine::Rect& board = fieldTransform->rect();
    // GetCellPosition counts from the field's lower-left corner, hence localMin. Going through
    // world space takes in the scale and offset of the board and tray, which have different
    // parents.
    const engine::Vec2 world = board.worldTransform().Apply(board.localMin() + GetCellPosition(cell));
    const engine::Object* parent = slot.object().parent();
    const engine::Vec2 local = parent ? parent->rect().ScreenToLocal(world) : world;
    // The slot itself works out which pointer position brings its corner brick to this point.
    return slot.PointerForCorner(local);
}

Cell GameController1010::FigureSize(const FigureController& slot) const {
    const std::optional<figures::Figure> figure = WaitingFigure(slot);
    return figure ? figures::Size(*figure) : Cell{0, 0};
}

std::optional<rules::figures::Figure> GameController1010::WaitingFigure(const FigureController& slot) const {
    return state.Waiting(SlotIndex(slot));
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
        const std::uint64_t seed = NewSeed();
        state = figures::Deal(RulesConfig(), seed, &script);
        BeginLog(seed, false);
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
    // Nothing here takes a tap on a cell: a press need not test a hundred tiles to find its
    // target.
    if (tile->sprite) tile->sprite->raycastTarget = false;
    tile->rect().setAnchors({0, 0});
    tile->rect().setAnchoredPosition(GetCellPosition(cell));
}

NumberedBrick* GameController1010::Spawn(Cell cell) {
    if (!brickPrefab || !fieldTransform) return nullptr;
    NumberedBrick* brick = engine::Instantiate(brickPrefab, fieldTransform.get());
    if (!brick) return nullptr;
    brick->rect().setAnchors({0, 0});
    brick->rect().setAnchoredPosition(GetCellPosition(cell));
    brick->SetColorIndex(DrawColor());
    field[cell] = brick;
    return brick;
}

// The bricks the deal put on the board.
void GameController1010::SpawnStartingBricks() {
    for (Cell c : field.cells())
        if (state.board.inBounds(c) && state.board[c]) Spawn(c);
}

// Shows the set the rules dealt, a figure in every slot.
void GameController1010::SpawnNewFigures() {
    for (int i = 0; i < SlotCount(); ++i)
        if (FigureController* slot = Slot(i))
            if (const std::optional<figures::Figure> f = state.Waiting(i))
                SpawnFigure(*slot, f->shape, f->turn);
}

// Lays the shape out centred on the slot, bottom row first, then turns the slot.
void GameController1010::SpawnFigure(FigureController& slot, int figureIndex, float rotation) {
    slot.rect().setLocalRotation(0);
    const int color = DrawColor();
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
    return CoordsOnBoard(corners[0], corners[2], position, pivot);
}

// B and T are the board's lower-left and upper-right world corners.
Cell GameController1010::CoordsOnBoard(engine::Vec2 B, engine::Vec2 T, engine::Vec2 position,
                                       engine::Vec2 pivot) const {
    const engine::Vec2 s{(T.x - B.x) / static_cast<float>(field.width()),
                         (T.y - B.y) / static_cast<float>(field.height())};
    const engine::Vec2 d = position - B - engine::Vec2{s.x * pivot.x, s.y * pivot.y};
    return {RoundToCell(d.x / s.x), RoundToCell(d.y / s.y)};
}

std::optional<std::vector<Cell>> GameController1010::CellsUnder(const FigureController& slot) const {
    const std::optional<figures::Figure> figure = WaitingFigure(slot);
    if (!figure || !fieldTransform || field.empty()) return std::nullopt;
    const auto board = fieldTransform->rect().worldCorners();
    std::vector<Cell> cells;
    Cell corner{INT_MAX, INT_MAX};
    for (const auto& b : slot.bricks) {
        if (!b) return std::nullopt;
        const Cell c =
            CoordsOnBoard(board[0], board[2], b->rect().worldTransform().Apply({0, 0}), b->rect().pivot());
        if (!state.board.inBounds(c) || state.board[c]) return std::nullopt;
        // A figure released while still growing can put two bricks on one cell.
        if (std::find(cells.begin(), cells.end(), c) != cells.end()) return std::nullopt;
        cells.push_back(c);
        corner = {std::min(corner.x, c.x), std::min(corner.y, c.y)};
    }
    if (cells.empty()) return std::nullopt;
    // Or spread them out of their shape: only the figure itself is a move.
    std::vector<Cell> shape = figures::CellsAt(*figure, corner), under = cells;
    const auto order = [](Cell a, Cell b) { return a.x != b.x ? a.x < b.x : a.y < b.y; };
    std::sort(shape.begin(), shape.end(), order);
    std::sort(under.begin(), under.end(), order);
    if (shape != under) return std::nullopt;
    return cells;
}

void GameController1010::FigureOnPointerUp(FigureController& slot) {
    const std::optional<std::vector<Cell>> cells = CellsUnder(slot);
    if (!cells) return;  // refused: the slot glides back with its figure
    Cell corner = cells->front();
    for (Cell c : *cells) corner = {std::min(corner.x, c.x), std::min(corner.y, c.y)};
    const figures::Move move{SlotIndex(slot), corner};
    if (!figures::IsLegal(state, move)) return;

    figures::Turn turn = figures::Apply(std::move(state), move, &script);
    state = std::move(turn.state);
    log.moves.push_back(move.ToJson());

    // The bricks land one by one, the score counting each.
    const std::vector<Cell>& placed = turn.placement.placed;
    for (size_t i = 0; i < placed.size() && i < slot.bricks.size(); ++i) {
        NumberedBrick* brick = slot.bricks[i].get();
        const Cell c = placed[i];
        if (brick) {
            brick->object().SetParent(fieldTransform.get());
            brick->rect().setAnchors({0, 0});
            brick->rect().setAnchoredPosition(GetCellPosition(c));
        }
        field[c] = brick;
        gameState->SetScore(figures::PlacementScore(turn.scoreBefore, static_cast<int>(i) + 1, 0));
    }

    if (turn.coin) AwardCoin(slot);
    Play(landingSfx);

    slot.bricks.clear();
    slot.ResetPosition();

    CheckLines(turn);
    if (turn.dealt) SpawnNewFigures();
    SaveGame();
    CheckGameOver();
}

void GameController1010::AwardCoin(const FigureController& slot) {
    UserProgress& progress = UserProgress::Current();
    progress.SetCoins(SaturatingAdd(progress.Coins(), 1));
    if (fieldTransform) ShowCoinVFX(fieldTransform->parent(), slot.rect().worldTransform().Apply({0, 0}));
}

// Plays back the lines the placement cleared: one sound and buzz, then each brick swells and
// goes, scoring a point, after the placed bricks' points.
void GameController1010::CheckLines(const rules::figures::Turn& turn) {
    const std::vector<Cell>& cleared = turn.placement.cleared;
    if (cleared.empty()) return;

    Play(mergingSfx);
    Vibrate();
    const int placed = static_cast<int>(turn.placement.placed.size());
    for (size_t k = 0; k < cleared.size(); ++k) {
        const Cell c = cleared[k];
        NumberedBrick* brick = field[c].get();
        field[c] = nullptr;
        if (brick) {
            // Figure bricks rest without an animator: the swell is all they play.
            if (!brick->GetComponent<engine::Animator>())
                brick->object().AddComponent<engine::Animator>()->controller = BrickAnimatorController();
            engine::Ref<NumberedBrick> ref(brick);
            brick->DoMergingAnimation([ref] {
                if (ref) engine::Destroy(&ref->object());
            });
        }
        gameState->SetScore(figures::PlacementScore(turn.scoreBefore, placed, static_cast<int>(k) + 1));
    }
}

bool GameController1010::IsCanPlaceFigure(int x, int y, const FigureController& slot) const {
    if (std::any_of(slot.bricks.begin(), slot.bricks.end(), [](const auto& b) { return !b; })) return false;
    const std::optional<figures::Figure> figure = WaitingFigure(slot);
    return figure && figures::Fits(state.board, *figure, {x, y});
}

// Only the figures still waiting count, each in its current turn.
void GameController1010::CheckGameOver() {
    if (!figures::IsOver(state)) return;
    isGameOver = true;
    // The finished log stays with the record until the next deal, to be read and proved.
    Record();
    gameState->SetField({});
    UserProgress::Current().SaveGameState(name());
    OnGameOver();
}

// ---------------------------------------------------------------- saving

// Every check comes before the first brick is restored: a state that fails starts fresh
// on an empty board.
bool GameController1010::LoadGame() {
    const std::vector<std::int32_t> saved = gameState->GetField();
    if (saved.empty()) return false;
    std::optional<figures::State> restored = figures::State::Restore(
        RulesConfig(), saved, gameState->Score(), gameState->GetFigures(), gameState->GetFigureRotations());
    if (!restored) return false;
    state = std::move(*restored);
    if (!ResumeLog()) {
        // A record from before logs, or one its log does not prove: the log starts here.
        state.random = rules::GameRandom(NewSeed());
        // A state with every slot used would leave an empty tray for good.
        if (std::none_of(state.figures.begin(), state.figures.end(), [](int f) { return f >= 0; }))
            figures::DealFigures(state, &script);
        BeginLog(state.random.State(), true);
    }

    for (Cell c : field.cells())
        if (state.board[c]) Spawn(c);
    SpawnNewFigures();
    return true;
}

bool GameController1010::ResumeLog() {
    const rules::Json& stored = gameState->GetLog();
    if (stored.is_null()) return false;
    std::optional<rules::GameLog> saved = rules::GameLog::FromJsonValue(stored);
    if (!saved) return false;
    figures::State end;
    const rules::Verdict verdict = figures::ReplayTo(*saved, end, RulesConfig());
    if (!verdict.ok || end.board != state.board || end.score != state.score || end.figures != state.figures ||
        end.figureRotations != state.figureRotations || end.random.State() != gameState->GetRandom())
        return false;
    state.random = end.random;
    log = std::move(*saved);
    return true;
}

void GameController1010::BeginLog(std::uint64_t seed, bool fromRecord) {
    log = rules::GameLog{};
    log.game = std::string(figures::kGameId);
    log.config = RulesConfig().ToJson();
    log.seed = seed;
    if (fromRecord) log.start = state.ToJson();
}

void GameController1010::Record() {
    gameState->SetField({state.board.begin(), state.board.end()});
    gameState->SetFigures({state.figures.begin(), state.figures.end()});
    gameState->SetFigureRotations(state.figureRotations);
    gameState->SetRandom(state.random.State());
    gameState->SetLog(log.ToJsonValue());
}

void GameController1010::SaveGame() {
    Record();
    UserProgress::Current().SaveGameState(name());
}

// ---------------------------------------------------------------- drag preview

// Made the first time it is shown, so a game nobody drags costs no preview objects and a drag
// only the cells it lights.
engine::Image* GameController1010::PreviewCell(Cell c) {
    if (previewCells.empty()) previewCells = Grid<engine::Ref<engine::Image>>(field.size());
    if (!previewCells.inBounds(c)) return nullptr;
    if (previewCells[c]) return previewCells[c].get();
    if (!previewTransform || !previewCellPrefab) return nullptr;
    engine::Image* image = engine::Instantiate(previewCellPrefab, previewTransform.get());
    if (!image) return nullptr;
    image->raycastTarget = false;
    image->rect().setAnchors({0, 0});
    image->rect().setAnchoredPosition(GetCellPosition(c));
    previewCells[c] = image;
    return image;
}

GameController1010::Preview GameController1010::PreviewOf(const std::vector<Cell>& cells) const {
    Preview p;
    p.cells = cells;
    Grid<int> filled = state.board;
    for (Cell c : cells) filled[c] = 1;
    p.columns = figures::FullColumns(filled);
    p.rows = figures::FullRows(filled);
    return p;
}

// Display only: the preview follows the held figure and decides nothing.
void GameController1010::UpdatePreview(FigureController& slot) {
    const bool held = slot.IsHeld() && !slot.bricks.empty() && !isGameOver;
    if (!held) {
        // Only the slot that owns the preview may clear it, so a slot gliding back does not wipe
        // the preview of another one being dragged.
        if (!previewedSlot || previewedSlot.get() == &slot) {
            ShowPreview({}, {});
            previewedSlot = nullptr;
        }
        return;
    }
    // Ownership is taken even when the figure fits nowhere, so this slot can still clear the
    // preview when it is let go.
    previewedSlot = &slot;
    const std::optional<std::vector<Cell>> cells = CellsUnder(slot);
    if (!cells) {
        ShowPreview({}, {});
        return;
    }
    engine::Color color{1, 1, 1, 1};
    // White is the fallback when the first brick or its image is gone.
    if (const auto& first = slot.bricks.front(); first && first->sprite) color = first->sprite->color;
    ShowPreview(PreviewOf(*cells), color);
}

void GameController1010::ShowPreview(const Preview& preview, engine::Color figureColor) {
    if (preview == shownPreview) return;
    shownPreview = preview;
    for (Cell c : litCells)
        if (previewCells[c]) previewCells[c]->object().SetActive(false);
    litCells.clear();
    auto show = [this](Cell c, engine::Color color) {
        engine::Image* image = PreviewCell(c);
        if (!image) return;
        image->color = color;
        image->object().SetActive(true);
        litCells.push_back(c);
    };
    for (int x : preview.columns)
        for (int y = 0; y < field.height(); ++y) show({x, y}, kLineHighlight);
    for (int y : preview.rows)
        for (int x = 0; x < field.width(); ++x) show({x, y}, kLineHighlight);
    figureColor.a = kPreviewAlpha;
    for (Cell c : preview.cells) show(c, figureColor);
}

}  // namespace game
