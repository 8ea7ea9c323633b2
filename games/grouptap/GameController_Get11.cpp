#include "games/grouptap/GameController_Get11.hpp"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "core/records/Saturate.hpp"
#include "core/records/UserProgress.hpp"
#include "engine/Engine.hpp"
#include "engine/Random.hpp"
#include "ui/PlaySfx.hpp"

namespace game {

namespace {
constexpr std::size_t kGroupSize = 2;  // a tap merges a group of at least this many
}  // namespace

NumberedBrick* GameController_Get11::BrickAt(Cell c) const {
    return field.inBounds(c) ? field[c].get() : nullptr;
}

std::vector<BaseGameController::Extra> GameController_Get11::Extras() const {
    return {{"isAnimating", {isAnimating ? 1 : 0}}};
}

void GameController_Get11::Start() {
    field = Grid<engine::Ref<NumberedBrick>>(bricksCount);

    gameState = StartGameState<GameState>();

    if (LoadGame()) return;
    // Also clamps a negative top score and tells the score counters.
    gameState->SetScore(0);
    SpawnStartingBricks();
}

// The highest number on the board widens the range: up to 4 gives 1-3, a 5 gives 1-4,
// 6 or more gives 1-5.
int GameController_Get11::GetRandomNumber() const {
    int highest = 0;
    for (const auto& b : field)
        if (b) highest = std::max(highest, b->Number());
    const int c = std::clamp(highest, 4, 6);
    return engine::Random::Range(1, c);
}

void GameController_Get11::SpawnStartingBricks() {
    for (Cell c : field.cells()) Spawn(c, GetRandomNumber());
}

NumberedBrick* GameController_Get11::Spawn(Cell cell, int number) {
    if (!brickPrefab || !fieldTransform) return nullptr;
    NumberedBrick* brick = engine::Instantiate(brickPrefab, fieldTransform.get());
    if (!brick) return nullptr;
    brick->rect().setAnchors({0, 0});
    brick->rect().setAnchoredPosition(GetCellPosition(cell));
    brick->SetNumber(number);
    brick->SetColorIndex(GetColorIndex(number));
    field[cell] = brick;
    brick->PointerClick.Add(*this, [this](Brick& tapped) { OnClick(tapped); });
    return brick;
}

bool GameController_Get11::LoadGame() {
    const std::vector<std::int32_t> saved = gameState->GetField();
    if (saved.size() != field.count()) return false;
    for (Cell c : field.cells()) {
        const int number = saved[field.indexOf(c)];
        if (number > 0) Spawn(c, number);
    }
    return true;
}

void GameController_Get11::SaveGame() {
    const Grid<int> numbers = Numbers();
    gameState->SetField({numbers.begin(), numbers.end()});
    UserProgress::Current().SaveGameState(name());
}

void GameController_Get11::OnClick(Brick& brick) {
    if (isAnimating) return;
    for (Cell c : field.cells()) {
        if (static_cast<Brick*>(field[c].get()) != &brick) continue;
        Merge(c, false, Bound([this] { SpawnNewBricks(Bound([this] { CheckGameOver(); })); }));
        return;
    }
}

// Refills every empty cell with a brick that falls in from above. All new bricks start the
// same number of rows above their cells, so they fall in formation and land together.
void GameController_Get11::SpawnNewBricks(Completion done) {
    isAnimating = true;
    const int H = field.height();
    int lowestEmptyRow = -1;
    int empties = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < field.width(); ++x)
            if (!field(x, y)) {
                if (lowestEmptyRow < 0) lowestEmptyRow = y;
                ++empties;
            }

    if (empties == 0) {
        isAnimating = false;
        // Saved before the game-over test: once the game ends, the emptied saved board
        // must stay empty rather than be overwritten by the dead one.
        SaveGame();
        done();
        return;
    }

    // Counted before any brick starts, so a move finishing inside its own call cannot end
    // the refill early.
    auto landingsLeft = std::make_shared<int>(empties);
    auto finished = Bound([this, done = std::move(done)] {
        isAnimating = false;
        done();
    });
    auto landed = [landingsLeft, finished]() mutable {
        if (--*landingsLeft == 0) finished();
    };
    const int rise = H - lowestEmptyRow;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < field.width(); ++x) {
            if (field(x, y)) continue;
            NumberedBrick* brick = Spawn({x, y}, GetRandomNumber());
            if (!brick) {
                landed();
                continue;
            }
            brick->rect().setAnchoredPosition(GetCellPosition({x, y + rise}));
            engine::Ref<NumberedBrick> ref(brick);
            brick->DoLocalMove(GetCellPosition({x, y}), [ref, landed] {
                if (ref) ref->DoLandingAnimation(landed);
            });
        }
    SaveGame();
}

// The game ends when no brick touches an equal one. Every cell is examined.
void GameController_Get11::CheckGameOver() {
    bool anyGroup = false;
    for (Cell c : field.cells())
        if (field[c] && AreaOf(c).size() >= kGroupSize) anyGroup = true;
    if (anyGroup) return;

    isAnimating = true;  // stays set: this controller takes no more taps
    gameState->SetField({});
    UserProgress::Current().SaveGameState(name());
    OnGameOver();
}

void GameController_Get11::Merge(Cell cell, bool continuous, Completion done) {
    Merge(std::vector<Cell>{cell}, continuous, std::move(done));
}

void GameController_Get11::Merge(const std::vector<Cell>& cells, bool continuous, Completion done) {
    isAnimating = true;
    auto pass = std::make_shared<MergePass>(MergePass{{}, continuous, std::move(done)});

    for (Cell target : cells) {
        const NumberedBrick* survivor = field[target].get();
        if (!survivor) continue;
        const int number = survivor->Number();
        const std::vector<Cell> area = AreaOf(target);
        if (area.size() < kGroupSize) continue;
        pass->newCoords.insert(pass->newCoords.end(), area.begin(), area.end());

        auto paths = TakeGroupOffBoard(area, number);
        AnimateMerge(paths, Bound([this, target, pass] { OnGroupArrived(target, pass); }));
    }

    if (pass->newCoords.empty()) {
        isAnimating = false;
        pass->done();
    }
}

void GameController_Get11::AnimateMerge(std::shared_ptr<std::vector<BrickPath>> paths, Completion done) {
    AnimateMergeSteps(
        std::move(paths), [this] { Vibrate(); }, std::move(done));
}

void GameController_Get11::OnGroupArrived(Cell cell, std::shared_ptr<MergePass> pass) {
    NumberedBrick* survivor = field[cell].get();
    if (!survivor) {
        isAnimating = false;
        pass->done();
        return;
    }
    if (mergingSfx) mergingSfx->Play();
    const int number = SaturatingAdd(survivor->Number(), 1);
    survivor->SetNumber(number);
    survivor->SetColorIndex(GetColorIndex(number));
    survivor->object().SetAsLastSibling();
    survivor->DoMergingAnimation(
        Bound([this, ref = engine::Ref<NumberedBrick>(survivor), pass] { OnMergeAnimated(ref, pass); }));
    gameState->SetScore(SaturatingAdd(gameState->Score(), number));
}

void GameController_Get11::OnMergeAnimated(engine::Ref<NumberedBrick> survivor,
                                           std::shared_ptr<MergePass> pass) {
    RollMergeCoin(survivor.get());
    Normalize(Bound([this, pass](const std::vector<Cell>& fell) {
        pass->newCoords.insert(pass->newCoords.end(), fell.begin(), fell.end());
        // No chain in this game: bricks that fall next to equal ones wait for a tap.
        isAnimating = false;
        pass->done();
    }));
}

// Gravity: every brick falls as far as the empty cells below it allow (one that cannot fall
// moves on the spot and lands with the others). Columns are walked
// bottom up and the grid changes at once, so each brick lands on the ones already fallen.
void GameController_Get11::Normalize(CellsCompletion done) {
    auto normalized = std::make_shared<std::vector<Cell>>();
    for (int x = 0; x < field.width(); ++x)
        for (int y = 0; y < field.height(); ++y) {
            engine::Ref<NumberedBrick> brick = field(x, y);
            if (!brick) continue;
            int t = y;
            while (t > 0 && !field(x, t - 1)) --t;

            // A brick that stays still gets its zero-length move and landing, so the whole
            // board settles together.
            Completion landed;
            if (t < y) {
                field(x, y) = nullptr;
                field(x, t) = brick;
                normalized->push_back({x, t});
                // Every fall lasts one move duration, so the first mover lands with all the others.
                if (normalized->size() == 1) landed = [normalized, done] { done(*normalized); };
            }
            brick->DoLocalMove(GetCellPosition({x, t}), [brick, landed] {
                if (brick) brick->DoLandingAnimation(landed);
            });
        }
    if (normalized->empty()) done({});
}

}  // namespace game
