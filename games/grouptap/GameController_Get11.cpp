#include "games/grouptap/GameController_Get11.hpp"

#include <cstdint>
#include <cstdlib>
#include <utility>

#include "engine/Engine.hpp"
#include "engine/Random.hpp"
#include "games/grouptap/rules/Rules.hpp"
#include "records/UserProgress.hpp"
#include "ui/PlaySfx.hpp"

namespace game {

namespace {
int Draw(int min, int maxExclusive) { return engine::Random::Range(min, maxExclusive); }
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

void GameController_Get11::SpawnStartingBricks() {
    const Grid<int> board = GroupTapRules::StartingBoard(field.size(), Draw);
    for (Cell c : field.cells()) Spawn(c, board[c]);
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
    // Every number is drawn before the first brick appears: spawning and moving draw nothing,
    // so the draws come in the same order as one per brick.
    Grid<int> board = Numbers();
    const std::vector<GroupTapRules::Placement> placed = GroupTapRules::Refill(board, Draw);

    if (placed.empty()) {
        isAnimating = false;
        // Saved before the game-over test: once the game ends, the emptied saved board
        // must stay empty rather than be overwritten by the dead one.
        SaveGame();
        done();
        return;
    }

    // Counted before any brick starts, so a move finishing inside its own call cannot end
    // the refill early.
    auto landingsLeft = std::make_shared<int>(static_cast<int>(placed.size()));
    auto finished = Bound([this, done = std::move(done)] {
        isAnimating = false;
        done();
    });
    auto landed = [landingsLeft, finished]() mutable {
        if (--*landingsLeft == 0) finished();
    };
    // The first placement lies in the lowest row with a hole; it starts just above the top row.
    const int rise = field.height() - placed.front().cell.y;
    for (const GroupTapRules::Placement& p : placed) {
        NumberedBrick* brick = Spawn(p.cell, p.number);
        if (!brick) {
            landed();
            continue;
        }
        brick->rect().setAnchoredPosition(GetCellPosition({p.cell.x, p.cell.y + rise}));
        engine::Ref<NumberedBrick> ref(brick);
        brick->DoLocalMove(GetCellPosition(p.cell), [ref, landed, rise] {
            if (ref) ref->DoLandingAnimation(landed, rise);
        });
    }
    SaveGame();
}

void GameController_Get11::CheckGameOver() {
    if (!GroupTapRules::IsGameOver(Numbers())) return;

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
        const std::vector<Cell> area = GroupTapRules::TappedGroup(Numbers(), target);
        if (area.empty()) continue;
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
    const int number = GroupTapRules::Grown(survivor->Number());
    survivor->SetNumber(number);
    survivor->SetColorIndex(GetColorIndex(number));
    survivor->object().SetAsLastSibling();
    survivor->DoMergingAnimation(
        Bound([this, ref = engine::Ref<NumberedBrick>(survivor), pass] { OnMergeAnimated(ref, pass); }));
    gameState->SetScore(GroupTapRules::ScoreAfterMerge(gameState->Score(), number));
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

// Plays gravity back: each brick takes its cell in the grid at once, in the rules' order.
void GameController_Get11::Normalize(CellsCompletion done) {
    Grid<int> board = Numbers();
    const std::vector<GroupTapRules::Fall> falls = GroupTapRules::Settle(board);
    auto normalized = std::make_shared<std::vector<Cell>>();
    for (const GroupTapRules::Fall& fall : falls) {
        engine::Ref<NumberedBrick> brick = field[fall.from];
        // A brick that stays still gets its zero-length move and landing, so the whole board
        // settles together.
        Completion landed;
        if (fall.Moves()) {
            field[fall.from] = nullptr;
            field[fall.to] = brick;
            normalized->push_back(fall.to);
            // Every fall lasts one move duration, so the first mover lands with all the others.
            if (normalized->size() == 1) landed = [normalized, done] { done(*normalized); };
        }
        const int cells = std::abs(fall.from.y - fall.to.y);
        brick->DoLocalMove(GetCellPosition(fall.to), [brick, landed, cells] {
            if (brick) brick->DoLandingAnimation(landed, cells);
        });
    }
    if (normalized->empty()) done({});
}

}  // namespace game
