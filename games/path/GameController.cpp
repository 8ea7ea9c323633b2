#include "games/path/GameController.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>

#include "board/Saturate.hpp"
#include "engine/Engine.hpp"
#include "engine/Log.hpp"
#include "engine/Random.hpp"
#include "games/path/rules/Rules.hpp"
#include "records/UserProgress.hpp"
#include "ui/CoinVFX.hpp"
#include "ui/PlaySfx.hpp"

namespace game {

namespace {

// The rules draw from the one seedable generator.
int RandomDraw(int maxExclusive) { return engine::Random::Range(0, maxExclusive); }

}  // namespace

// ---------------------------------------------------------------- views

Cell GameController::CursorStart() const {
    if (auto s = SelectedCell()) return *s;
    return BaseGameController::CursorStart();
}

std::vector<int> GameController::NextNumbers() const {
    std::vector<int> out;
    out.reserve(nextBricks.size());
    for (const auto& b : nextBricks)
        if (b) out.push_back(b->Number());
    return out;
}

std::optional<Cell> GameController::SelectedCell() const {
    if (!currentBrick) return std::nullopt;
    return currentBrickCoords;
}

engine::Ref<NumberedBrick> GameController::BrickAt(Cell c) const {
    return field.inBounds(c) ? field[c] : nullptr;
}

engine::Ref<Brick> GameController::EmptyBrickAt(Cell c) const {
    return emptyBricks.inBounds(c) ? emptyBricks[c] : nullptr;
}

std::optional<engine::Vec2> GameController::CellScreenCenter(Cell c) const {
    const engine::Ref<Brick> cell = EmptyBrickAt(c);
    if (!cell) return std::nullopt;
    return cell->rect().worldCenter();
}

std::vector<BaseGameController::Extra> GameController::Extras() const {
    std::vector<int> selected;
    if (const auto c = SelectedCell()) selected = {c->x, c->y};
    return {{"next", NextNumbers()}, {"isAnimating", {isAnimating ? 1 : 0}}, {"selected", selected}};
}

int GameController::GetColorIndex(int number) {
    if (number <= 0) return 0;
    return static_cast<int>(std::lround(std::log2(static_cast<double>(number))));
}

// ---------------------------------------------------------------- start-up

void GameController::Start() {
    // A group of one would merge with itself forever.
    bricksToMerge = std::max(bricksToMerge, 2);
    nextBricksCount = std::max(nextBricksCount, 0);

    field = Grid<engine::Ref<NumberedBrick>>(bricksCount);
    emptyBricks = Grid<engine::Ref<Brick>>(bricksCount);
    for (Cell c : field.cells()) SpawnEmptyBrick(c);
    SpawnNextBricks();

    gameState = StartGameState<GameState>();

    if (LoadGame()) return;
    gameState->SetScore(0);
    SpawnStartingBricks();
}

int GameController::GetRandomNumber() const { return pathrules::PreviewNumber(RandomDraw); }

void GameController::Place(engine::Object& obj, Cell c) const {
    obj.rect().setAnchors({0, 0});
    obj.rect().setAnchoredPosition(GetCellPosition(c));
}

void GameController::SpawnEmptyBrick(Cell c) {
    if (!emptyBrickPrefab || !fieldTransform) return;
    Brick* brick = engine::Instantiate(emptyBrickPrefab, fieldTransform.get());
    if (!brick) return;
    Place(brick->object(), c);
    brick->PointerClick.Add(*this, [this, c](Brick&) { OnEmptyBrickClick(c); });
    emptyBricks[c] = brick;
}

NumberedBrick* GameController::Spawn(Cell c, int number) {
    if (!brickPrefab || !fieldTransform) return nullptr;
    NumberedBrick* brick = engine::Instantiate(brickPrefab, fieldTransform.get());
    if (!brick) return nullptr;
    Place(brick->object(), c);
    brick->SetNumber(number);
    brick->SetColorIndex(GetColorIndex(number));
    field[c] = brick;
    brick->PointerClick.Add(*this, [this](Brick& b) { OnNumberedBrickClick(b); });
    return brick;
}

void GameController::SpawnNextBricks() {
    nextBricks.clear();
    if (!brickPrefab) return;
    // Without a configured row the preview still decides the drops, it is just not shown.
    engine::Object* parent = nextBricksParent ? nextBricksParent.get() : &object();
    for (int i = 0; i < nextBricksCount; ++i) {
        NumberedBrick* brick = engine::Instantiate(brickPrefab, parent);
        if (!brick) continue;
        if (!nextBricksParent) brick->object().SetActive(false);
        const int number = GetRandomNumber();
        brick->SetNumber(number);
        brick->SetColorIndex(GetColorIndex(number));
        nextBricks.emplace_back(brick);
    }
}

void GameController::SpawnStartingBricks() {
    for (const auto& [cell, number] : pathrules::StartingBricks(field.size(), RandomDraw))
        Spawn(cell, number);
}

bool GameController::LoadGame() {
    const std::vector<std::int32_t> saved = gameState->GetField();
    if (saved.empty() || saved.size() != field.count()) return false;
    for (Cell c : field.cells()) {
        const std::int32_t number = saved[field.indexOf(c)];
        if (number > 0) Spawn(c, number);
    }
    return true;
}

void GameController::SaveGame() {
    std::vector<std::int32_t> flat(field.count(), 0);
    for (Cell c : field.cells())
        if (const auto& b = field[c]) flat[field.indexOf(c)] = b->Number();
    gameState->SetField(std::move(flat));
    UserProgress::Current().SaveGameState(GameId());
}

// ---------------------------------------------------------------- taps

void GameController::OnNumberedBrickClick(Brick& tapped) {
    // A selection is never cancelled by tapping it again.
    if (isAnimating || currentBrick.get() == &tapped) return;
    if (currentBrick) currentBrick->DoStopBlinking();
    for (Cell c : field.cells()) {
        NumberedBrick* brick = field[c].get();
        if (brick != &tapped) continue;
        brick->DoBlinkingAnimation();
        currentBrick = brick;
        currentBrickCoords = c;
        Play(clickSfx);
        return;
    }
}

void GameController::OnEmptyBrickClick(Cell target) {
    if (isAnimating || !currentBrick || !field.inBounds(target) || field[target]) return;
    currentBrick->DoStopBlinking();

    std::vector<Cell> path = pathrules::FindPath(Numbers(), currentBrickCoords, target, BoardShape());
    if (path.size() < 2) {
        currentBrick = nullptr;
        if (NoPath.HasListeners()) NoPath.Raise();
        return;
    }

    // The board changes now; the move that follows only shows it.
    isAnimating = true;
    const engine::Ref<NumberedBrick> brick = currentBrick;
    field[currentBrickCoords] = nullptr;
    field[target] = brick;
    const int number = brick->Number();
    currentBrick = nullptr;

    std::vector<engine::Vec2> positions;
    positions.reserve(path.size());
    for (Cell c : path) positions.push_back(GetCellPosition(c));
    Completion arrived = Guarded([this, target, number] { OnArrival(target, number); });
    if (instantAnimations) {
        brick->rect().setAnchoredPosition(positions.back());
        arrived();
    } else {
        brick->DoLocalPath(std::move(positions), std::move(arrived));
    }
}

void GameController::OnArrival(Cell target, int number) {
    Grid<int> numbers = Numbers();
    // The group of the number that moved, even should its brick be gone.
    numbers[target] = number;
    if (pathrules::GroupOf(numbers, target, BoardShape()).size() < static_cast<size_t>(bricksToMerge)) {
        SpawnNewBricks(Guarded([this] {
            SaveGame();
            CheckGameOver();
        }));
    } else {
        // A turn that merges drops nothing and cannot end the game.
        Merge(target, true, Guarded([this] { SaveGame(); }));
    }
}

// ---------------------------------------------------------------- drops

void GameController::SpawnNewBricks(Completion done) {
    isAnimating = true;
    std::vector<int> numbers = NextNumbers();
    for (auto& b : nextBricks)
        if (b) engine::Destroy(&b->object());
    nextBricks.clear();
    // The new preview shows while the old one drops.
    SpawnNextBricks();
    SpawnNewBricks(std::move(numbers), Guarded([this, done] {
                       isAnimating = false;
                       SaveGame();
                       if (done) done();
                   }));
}

void GameController::SpawnNewBricks(std::vector<int> numbers, Completion done) {
    // Numbers that find no cell are dropped without trace; game over follows.
    const std::optional<Cell> drop =
        numbers.empty() ? std::nullopt : pathrules::DropCell(Numbers(), RandomDraw);
    if (!drop) {
        if (done) done();
        return;
    }
    const Cell cell = *drop;
    const int number = numbers.front();
    numbers.erase(numbers.begin());

    NumberedBrick* brick = Spawn(cell, number);
    isAnimating = true;
    Completion landed = Guarded([this, cell, rest = std::move(numbers), done] {
        Merge(cell, true, Guarded([this, rest, done] { SpawnNewBricks(rest, done); }));
    });
    const bool animate = brick && !instantAnimations;
    if (animate) brick->DoLandingAnimation(landed);
    Play(landingSfx);
    if (!animate) landed();
}

void GameController::CheckGameOver() {
    if (!pathrules::IsGameOver(Numbers())) return;
    // The flag stays set: the board is frozen for good.
    isAnimating = true;
    gameState->SetField({});
    UserProgress::Current().SaveGameState(GameId());
    OnGameOver();
}

// ---------------------------------------------------------------- merging

void GameController::Merge(Cell c, bool continuous, Completion done) {
    Merge(std::vector<Cell>{c}, continuous, std::move(done));
}

void GameController::Merge(const std::vector<Cell>& cells, bool continuous, Completion done) {
    isAnimating = true;
    auto pass = std::make_shared<MergePass>();
    pass->continuous = continuous;
    pass->done = std::move(done);

    struct Group {
        engine::Ref<NumberedBrick> survivor;
        int merged;
        std::shared_ptr<std::vector<BrickPath>> paths;
    };
    std::vector<Group> groups;
    Grid<int> numbers = Numbers();
    for (pathrules::Merge& m : pathrules::TakeMerges(numbers, cells, bricksToMerge, BoardShape())) {
        pass->newCoords.insert(pass->newCoords.end(), m.group.begin(), m.group.end());
        auto paths = std::make_shared<std::vector<BrickPath>>();
        for (size_t i = 1; i < m.group.size(); ++i)
            paths->push_back({field[m.group[i]], std::move(m.paths[i - 1])});
        // The travelling bricks stay visible but leave the board at once.
        for (size_t i = 1; i < m.group.size(); ++i) field[m.group[i]] = nullptr;
        groups.push_back({field[m.into], m.merged, std::move(paths)});
    }

    if (pass->newCoords.empty()) {
        isAnimating = false;
        if (pass->done) pass->done();
        return;
    }
    // Started after the search so that a move finishing inside its call cannot run ahead
    // of the groups still being collected.
    for (Group& g : groups)
        AnimateMerge(g.paths, Guarded([this, survivor = g.survivor, merged = g.merged, pass] {
                         OnGroupMerged(survivor, merged, pass);
                     }));
}

void GameController::AnimateMerge(std::shared_ptr<std::vector<BrickPath>> paths, Completion done) {
    std::vector<BrickPath>& all = *paths;
    std::stable_sort(all.begin(), all.end(),
                     [](const BrickPath& a, const BrickPath& b) { return a.path.size() > b.path.size(); });
    const size_t longest = all.empty() ? 0 : all.front().path.size();

    if (longest == 0) {
        engine::Log::Write("머지5");
        Vibrate();
        for (BrickPath& p : all)
            if (p.brick) engine::Destroy(&p.brick->object());
        if (done) done();
        return;
    }

    // Only the bricks farthest away move in this step; the others wait until they are as far.
    size_t movers = 0;
    while (movers < all.size() && all[movers].path.size() == longest) ++movers;
    // Counted in full before any move starts: a move may finish inside its own call.
    auto animationsLeft = std::make_shared<size_t>(movers);
    const Completion stepDone = Guarded([this, paths, done, animationsLeft] {
        if (--*animationsLeft == 0) AnimateMerge(paths, done);
    });
    for (size_t i = 0; i < movers; ++i) {
        BrickPath& p = all[i];
        const Cell next = p.path.front();
        p.path.erase(p.path.begin());
        const engine::Vec2 target = GetCellPosition(next);
        if (!p.brick) {
            stepDone();
        } else if (instantAnimations) {
            p.brick->rect().setAnchoredPosition(target);
            stepDone();
        } else {
            p.brick->DoLocalMove(target, stepDone);
        }
    }
}

void GameController::OnGroupMerged(engine::Ref<NumberedBrick> survivor, int number,
                                   std::shared_ptr<MergePass> pass) {
    Play(mergingSfx);
    if (!survivor) {
        OnPassComplete(pass, {});
        return;
    }
    survivor->SetNumber(number);
    survivor->SetColorIndex(GetColorIndex(number));
    survivor->object().SetAsLastSibling();

    Completion merged = Guarded([this, survivor, pass] {
        if (survivor) AwardCoin(*survivor);
        Normalize([this, pass](std::vector<Cell> settled) { OnPassComplete(pass, std::move(settled)); });
    });
    if (!instantAnimations) survivor->DoMergingAnimation(merged);
    gameState->SetScore(pathrules::ScoreAfterMerge(gameState->Score(), number));
    if (instantAnimations) merged();
}

void GameController::AwardCoin(const NumberedBrick& survivor) {
    if (!(engine::Random::Value() < coinProbability)) return;
    UserProgress& progress = UserProgress::Current();
    progress.SetCoins(SaturatingAdd(progress.Coins(), 1));
    // The effect sits beside the board, so the board's own layout never moves it.
    engine::Object* parent = fieldTransform ? fieldTransform->parent() : nullptr;
    ShowCoinVFX(parent, survivor.rect().worldTransform().Apply({0, 0}));
}

void GameController::Normalize(std::function<void(std::vector<Cell>)> done) {
    // Nothing settles on this board.
    done({});
}

void GameController::OnPassComplete(std::shared_ptr<MergePass> pass, std::vector<Cell> settled) {
    pass->newCoords.insert(pass->newCoords.end(), settled.begin(), settled.end());
    if (pass->continuous) {
        // The chain: the grown brick is tested again with its new number.
        Merge(pass->newCoords, true, pass->done);
        return;
    }
    isAnimating = false;
    if (pass->done) pass->done();
}

// ---------------------------------------------------------------- helpers

std::vector<Cell> GameController::GetAdjacentCoords(Cell c) const {
    return pathrules::Neighbours(c, field.size(), BoardShape());
}

GameController::Completion GameController::Guarded(Completion fn) {
    return [self = engine::Ref<GameController>(this), fn = std::move(fn)] {
        if (self && fn) fn();
    };
}

const std::string& GameController::GameId() const { return object().name(); }

}  // namespace game
