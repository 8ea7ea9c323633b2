#include "games/path/GameController.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <variant>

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

namespace path = rules::path;

// A fresh game's seed, from the one seedable generator: the process seed still reproduces a
// run, and each game draws on its own generator from there.
std::uint64_t FreshSeed() {
    const auto high = static_cast<std::uint64_t>(engine::Random::Range(0, std::numeric_limits<int>::max()));
    const auto low = static_cast<std::uint64_t>(engine::Random::Range(0, std::numeric_limits<int>::max()));
    return (high << 32) ^ low;
}

std::vector<std::int32_t> Flat(const Grid<int>& board) { return {board.begin(), board.end()}; }

}  // namespace

// ---------------------------------------------------------------- views

Cell GameController::CursorStart() const {
    if (auto s = SelectedCell()) return *s;
    return BaseGameController::CursorStart();
}

std::vector<int> GameController::FieldNumbers() const {
    // Before start-up there is no game yet, only the empty board.
    if (rulesState.board.empty()) return BaseGameController::FieldNumbers();
    return {rulesState.board.begin(), rulesState.board.end()};
}

std::optional<Cell> GameController::SelectedCell() const {
    // The brick reference alone tells whether something is selected; currentBrickCoords keeps its
    // last value after a selection ends.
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
    // Measured on the empty brick because that one stays in its cell, so the answer is the same
    // whether or not a numbered brick covers it.
    const engine::Ref<Brick> cell = EmptyBrickAt(c);
    if (!cell) return std::nullopt;
    return cell->rect().worldCenter();
}

std::vector<BaseGameController::Extra> GameController::Extras() const {
    std::vector<int> selected;
    if (const auto c = SelectedCell()) selected = {c->x, c->y};
    return {{"next", NextNumbers()}, {"isAnimating", {isAnimating ? 1 : 0}}, {"selected", selected}};
}

// The base-2 logarithm rounded to the nearest whole number: 1 gives 0, 2 gives 1, 8 gives 3, and 6
// (about 2.58) also gives 3. The early return keeps zero and negatives away from the logarithm.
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

    gameState = StartGameState<GameState>();

    if (!LoadGame()) {
        gameState->SetScore(0);
        Deal();
    }
    SpawnNextBricks(rulesState.preview);
    for (Cell c : rulesState.board.cells())
        if (rulesState.board[c] > 0) Spawn(c, rulesState.board[c]);
}

path::Config GameController::RulesConfig() const {
    path::Config config;
    config.size = bricksCount;
    config.shape = BoardShape();
    config.bricksToMerge = bricksToMerge;
    config.nextBricksCount = nextBricksCount;
    config.coinProbability = coinProbability;
    return config;
}

void GameController::Deal() {
    const std::uint64_t seed = FreshSeed();
    rulesState = path::Deal(RulesConfig(), seed, &script);
    StartLog(seed, false);
}

void GameController::StartLog(std::uint64_t seed, bool fromState) {
    gameLog = rules::GameLog{};
    gameLog.game = path::GameId(rulesState.config.shape);
    gameLog.config = rulesState.config.ToJson();
    gameLog.seed = seed;
    if (fromState) gameLog.start = rulesState.ToJson();
    logChanged = true;
}

void GameController::Place(engine::Object& obj, Cell c) const {
    // Anchored to the parent's lower left corner, the point from which cell positions are counted.
    obj.rect().setAnchors({0, 0});
    obj.rect().setAnchoredPosition(GetCellPosition(c));
}

void GameController::SpawnEmptyBrick(Cell c) {
    if (!emptyBrickPrefab || !fieldTransform) return;
    Brick* brick = engine::Instantiate(emptyBrickPrefab, fieldTransform.get());
    if (!brick) return;
    Place(brick->object(), c);
    // An empty brick never changes cells, so its handler can hold on to the cell itself.
    brick->PointerClick.Add(*this, [this, c](Brick&) { OnEmptyBrickClick(c); });
    emptyBricks[c] = brick;
}

// Creates a brick and enters it in `field`, replacing whatever the entry held, so callers pass a
// free cell. Returns null, with the board unchanged, when the prefab, the field or the new brick
// is missing.
NumberedBrick* GameController::Spawn(Cell c, int number) {
    if (!brickPrefab || !fieldTransform) return nullptr;
    NumberedBrick* brick = engine::Instantiate(brickPrefab, fieldTransform.get());
    if (!brick) return nullptr;
    Place(brick->object(), c);
    brick->SetNumber(number);
    brick->SetColorIndex(GetColorIndex(number));
    field[c] = brick;
    // This brick will move, so the handler passes the brick and its cell is looked up at the time
    // of the tap.
    brick->PointerClick.Add(*this, [this](Brick& b) { OnNumberedBrickClick(b); });
    return brick;
}

void GameController::SpawnNextBricks(const std::vector<int>& numbers) {
    if (!brickPrefab) return;
    // Without a configured row the preview still decides the drops, it is just not shown.
    engine::Object* parent = nextBricksParent ? nextBricksParent.get() : &object();
    // The row's bricks stay from turn to turn and take the new numbers.
    while (nextBricks.size() > numbers.size()) {
        if (nextBricks.back()) engine::Destroy(&nextBricks.back()->object());
        nextBricks.pop_back();
    }
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        if (i == nextBricks.size() || !nextBricks[i]) {
            NumberedBrick* brick = engine::Instantiate(brickPrefab, parent);
            if (!brick) return;
            if (!nextBricksParent) brick->object().SetActive(false);
            if (i == nextBricks.size())
                nextBricks.emplace_back(brick);
            else
                nextBricks[i] = brick;
        }
        nextBricks[i]->SetNumber(numbers[i]);
        nextBricks[i]->SetColorIndex(GetColorIndex(numbers[i]));
    }
}

bool GameController::LoadGame() {
    const std::vector<std::int32_t> saved = gameState->GetField();
    if (saved.empty() || saved.size() != field.count()) return false;
    path::State state;
    state.config = RulesConfig();
    state.board = Grid<int>(state.config.size);
    for (Cell c : state.board.cells()) state.board[c] = std::max(saved[state.board.indexOf(c)], 0);
    state.score = gameState->Score();

    // The record's log goes on where it is this game's; the preview was not kept, so the
    // loaded game draws a fresh one, and its log says so.
    std::optional<rules::GameLog> log;
    if (gameState->GetRandom() != 0) log = rules::GameLog::FromJsonValue(gameState->GetLog());
    if (log && log->game == path::GameId(state.config.shape) && log->config == state.config.ToJson()) {
        state.random = rules::GameRandom(gameState->GetRandom());
        path::DrawPreview(state, &script);
        rulesState = std::move(state);
        gameLog = std::move(*log);
        gameLog.moves.emplace_back(path::kLoaded);
        logChanged = true;
    } else {
        // A record from before logs, or with another game's: the log starts from the stored
        // board, on a fresh seed.
        const std::uint64_t seed = FreshSeed();
        state.random = rules::GameRandom(seed);
        path::DrawPreview(state, &script);
        rulesState = std::move(state);
        StartLog(seed, true);
    }
    return true;
}

void GameController::SaveGame() {
    gameState->SetField(Flat(rulesState.board));
    gameState->SetRandom(rulesState.random.State());
    if (logChanged) {
        gameState->SetLog(gameLog.ToJsonValue());
        logChanged = false;
    }
    UserProgress::Current().SaveGameState(GameId());
}

// ---------------------------------------------------------------- taps

void GameController::OnNumberedBrickClick(Brick& tapped) {
    // A selection is never cancelled by tapping it again.
    if (isAnimating || currentBrick.get() == &tapped) return;
    if (currentBrick) currentBrick->DoStopBlinking();
    // The cell is found by comparing brick identity, since equal numbers can stand in many cells.
    // Brick and cell are stored together because the move needs both.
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
    if (isAnimating || !currentBrick || !rulesState.board.inBounds(target) || rulesState.board[target] != 0)
        return;
    currentBrick->DoStopBlinking();
    currentBrick = nullptr;

    const path::Move move{currentBrickCoords, target};
    auto played = std::make_shared<path::Turn>(path::Apply(rulesState, move, &script));
    if (played->stages.empty()) {
        if (NoPath.HasListeners()) NoPath.Raise();
        return;
    }
    // The game is at the turn's end now; the bricks follow it stage by stage.
    rulesState = std::move(played->state);
    gameLog.moves.push_back(move.ToJson());
    logChanged = true;
    isAnimating = true;
    turn = std::move(played);
    stage = 0;
    NextStage();
}

// ---------------------------------------------------------------- a turn's stages

void GameController::NextStage() {
    if (stage == turn->stages.size()) {
        EndTurn();
        return;
    }
    const path::Stage& s = turn->stages[stage++];
    if (const auto* travel = std::get_if<path::Travel>(&s)) {
        Travel(*travel);
    } else if (const auto* merge = std::get_if<path::Merge>(&s)) {
        Merge(*merge);
    } else if (const auto* coin = std::get_if<path::Coin>(&s)) {
        AwardCoin(coin->at);
        NextStage();
    } else if (const auto* preview = std::get_if<path::Preview>(&s)) {
        // The new preview shows while the old one drops.
        SpawnNextBricks(preview->numbers);
        NextStage();
    } else if (const auto* landing = std::get_if<path::Landing>(&s)) {
        Land(*landing);
    }
}

GameController::Completion GameController::Next() {
    return [self = engine::Ref<GameController>(this)] {
        if (self) self->NextStage();
    };
}

void GameController::Travel(const path::Travel& travel) {
    // The board changes at once; the move only shows it.
    const Cell from = travel.path.front(), to = travel.path.back();
    const engine::Ref<NumberedBrick> brick = field[from];
    field[from] = nullptr;
    field[to] = brick;
    if (!brick) {
        NextStage();
        return;
    }
    if (instantAnimations) {
        brick->rect().setAnchoredPosition(GetCellPosition(to));
        NextStage();
        return;
    }
    std::vector<engine::Vec2> positions;
    positions.reserve(travel.path.size());
    for (Cell c : travel.path) positions.push_back(GetCellPosition(c));
    brick->DoLocalPath(std::move(positions), Next());
}

void GameController::Land(const path::Landing& landing) {
    NumberedBrick* brick = Spawn(landing.cell, landing.number);
    const bool animate = brick && !instantAnimations;
    if (animate) brick->DoLandingAnimation(Next());
    Play(landingSfx);
    if (!animate) NextStage();
}

void GameController::EndTurn() {
    isAnimating = false;
    if (turn->dropped) {
        // Once as the drops end, once as the turn does.
        SaveGame();
        SaveGame();
        CheckGameOver();
    } else {
        // A turn that merges drops nothing and cannot end the game.
        SaveGame();
    }
}

void GameController::CheckGameOver() {
    if (!path::IsOver(rulesState)) return;
    // The flag stays set: the board is frozen for good. The finished log stays in the record
    // until the next deal.
    isAnimating = true;
    gameState->SetField({});
    UserProgress::Current().SaveGameState(GameId());
    OnGameOver();
}

// ---------------------------------------------------------------- merging

void GameController::Merge(const path::Merge& merge) {
    auto paths = std::make_shared<std::vector<BrickPath>>();
    paths->reserve(merge.paths.size());
    for (std::size_t i = 1; i < merge.group.size(); ++i)
        paths->push_back({field[merge.group[i]], merge.paths[i - 1]});
    // The travelling bricks stay visible but leave the board at once.
    for (std::size_t i = 1; i < merge.group.size(); ++i) field[merge.group[i]] = nullptr;
    AnimateMerge(std::move(paths),
                 Guarded([this, survivor = field[merge.into], &merge] { OnGroupMerged(survivor, merge); }));
}

// Moves the bricks one cell per call, farthest first, so that all reach the survivor together.
// Path lengths 3, 2, 1 become 2, 2, 1, then 1, 1, 1, then all 0, and only then are the bricks
// destroyed and `done` called.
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
        // Taken off before the move starts: a move that finishes inside its own call goes straight
        // into the next AnimateMerge, which reads these lengths.
        p.path.erase(p.path.begin());
        const engine::Vec2 target = GetCellPosition(next);
        // A brick that is gone still counts as arrived; otherwise the counter would never reach
        // zero and the board would stay locked.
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

// The turn holds `merge` until the next turn starts, which waits for this one's end.
void GameController::OnGroupMerged(engine::Ref<NumberedBrick> survivor, const path::Merge& merge) {
    Play(mergingSfx);
    const bool animate = survivor && !instantAnimations;
    if (survivor) {
        survivor->SetNumber(merge.merged);
        survivor->SetColorIndex(GetColorIndex(merge.merged));
        survivor->object().SetAsLastSibling();
        // The coin roll, and the next merge of the chain, wait for it.
        if (animate) survivor->DoMergingAnimation(Next());
    }
    gameState->SetScore(merge.score);
    if (!animate) NextStage();
}

void GameController::AwardCoin(Cell at) {
    UserProgress& progress = UserProgress::Current();
    progress.SetCoins(SaturatingAdd(progress.Coins(), 1));
    // The effect sits beside the board, so the board's own layout never moves it.
    engine::Object* parent = fieldTransform ? fieldTransform->parent() : nullptr;
    if (const engine::Ref<NumberedBrick> survivor = BrickAt(at))
        ShowCoinVFX(parent, survivor->rect().worldTransform().Apply({0, 0}));
}

// ---------------------------------------------------------------- helpers

std::vector<Cell> GameController::GetAdjacentCoords(Cell c) const {
    return path::Neighbours(c, field.size(), BoardShape());
}

GameController::Completion GameController::Guarded(Completion fn) {
    // The wrapped lambdas use a bare `this`, so the reference is tested before they run. An empty
    // `fn` is accepted and does nothing.
    return [self = engine::Ref<GameController>(this), fn = std::move(fn)] {
        if (self && fn) fn();
    };
}

// Boards are saved under this name, so renaming the object changes where its save goes.
const std::string& GameController::GameId() const { return object().name(); }

}  // namespace game
