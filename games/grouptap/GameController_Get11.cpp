#include "games/grouptap/GameController_Get11.hpp"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "board/Saturate.hpp"
#include "engine/Engine.hpp"
#include "engine/Random.hpp"
#include "records/UserProgress.hpp"
#include "ui/CoinVFX.hpp"
#include "ui/PlaySfx.hpp"

namespace game {

namespace tap = rules::grouptap;

NumberedBrick* GameController_Get11::BrickAt(Cell c) const {
    return field.inBounds(c) ? field[c].get() : nullptr;
}

std::vector<int> GameController_Get11::FieldNumbers() const {
    return {state.board.begin(), state.board.end()};
}

std::vector<BaseGameController::Extra> GameController_Get11::Extras() const {
    return {{"isAnimating", {isAnimating ? 1 : 0}}};
}

tap::Config GameController_Get11::GameConfig() const {
    tap::Config config;
    config.size = bricksCount;
    config.coinProbability = coinProbability;
    return config;
}

std::uint64_t GameController_Get11::FreshSeed() {
    const auto high = static_cast<std::uint64_t>(engine::Random::Range(0, INT_MAX));
    const auto low = static_cast<std::uint64_t>(engine::Random::Range(0, INT_MAX));
    return high << 32 ^ low;
}

void GameController_Get11::Start() {
    field = Grid<engine::Ref<NumberedBrick>>(bricksCount);

    gameState = StartGameState<GameState>();

    if (LoadGame()) return;
    // Also clamps a negative top score and tells the score counters.
    gameState->SetScore(0);
    DealGame();
    SpawnStartingBricks();
}

// A new board from a new seed, and a new log. The record takes both at once (the finished log
// of the last game gives way); the store gets them with the first save.
void GameController_Get11::DealGame() {
    const std::uint64_t seed = FreshSeed();
    state = tap::Deal(GameConfig(), seed, Script());
    log = rules::GameLog{};
    log.game = tap::kGameId;
    log.config = state.config.ToJson();
    log.seed = seed;
    gameState->SetRandom(state.random.State());
    gameState->SetLog(log.ToJsonValue());
}

void GameController_Get11::SpawnStartingBricks() {
    for (Cell c : field.cells()) Spawn(c, state.board[c]);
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
    state = tap::State{};
    state.config = GameConfig();
    state.board = Grid<int>(field.size());
    for (Cell c : field.cells()) {
        const int number = saved[field.indexOf(c)];
        state.board[c] = number > 0 ? number : 0;
    }
    state.score = gameState->Score();
    state.random = rules::GameRandom(gameState->GetRandom());
    if (!ResumeLog()) StartLogFromRecord();
    for (Cell c : field.cells())
        if (state.board[c] > 0) Spawn(c, state.board[c]);
    return true;
}

// The record's log goes on only where it replays to the record's board, score and generator;
// a turn cut short before its save, say, leaves points the log cannot show.
bool GameController_Get11::ResumeLog() {
    std::optional<rules::GameLog> saved = rules::GameLog::FromJsonValue(gameState->GetLog());
    if (!saved) return false;
    tap::State end;
    if (!tap::ReplayAs(*saved, state.config, &end).ok || !(end == state)) return false;
    log = std::move(*saved);
    return true;
}

// A record without a log of its own (kept from before logs were written, or whose log does
// not lead to it) plays on from its board, with a new seed, and its log says it starts there.
void GameController_Get11::StartLogFromRecord() {
    const std::uint64_t seed = FreshSeed();
    state.random = rules::GameRandom(seed);
    log = rules::GameLog{};
    log.game = tap::kGameId;
    log.config = state.config.ToJson();
    log.seed = seed;
    log.start = state.ToJson();
    gameState->SetRandom(state.random.State());
    gameState->SetLog(log.ToJsonValue());
}

void GameController_Get11::SaveGame() {
    gameState->SetField({state.board.begin(), state.board.end()});
    gameState->SetRandom(state.random.State());
    gameState->SetLog(log.ToJsonValue());
    UserProgress::Current().SaveGameState(name());
}

void GameController_Get11::OnClick(Brick& brick) {
    if (isAnimating) return;
    for (Cell c : field.cells()) {
        if (static_cast<Brick*>(field[c].get()) != &brick) continue;
        if (tap::IsOver(state)) {
            // Nothing on the board can merge: the tap only finds the end, as a lone tap would.
            SaveGame();
            CheckGameOver(true);
            return;
        }
        const tap::Move move{c};
        if (!tap::IsLegal(state, move)) return;
        auto turn = std::make_shared<const tap::Turn>(tap::Apply(state, move, Script()));
        state = turn->state;
        log.moves.push_back(move.ToJson());
        Merge(turn, Bound([this, turn] {
                  SpawnNewBricks(turn, Bound([this, turn] { CheckGameOver(turn->over); }));
              }));
        return;
    }
}

// Refills every empty cell with a brick that falls in from above. All new bricks start the
// same number of rows above their cells, so they fall in formation and land together.
void GameController_Get11::SpawnNewBricks(TurnRef turn, Completion done) {
    isAnimating = true;
    const std::vector<tap::Placement>& placed = turn->placed;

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
    for (const tap::Placement& p : placed) {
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

void GameController_Get11::CheckGameOver(bool over) {
    if (!over) return;

    isAnimating = true;  // stays set: this controller takes no more taps
    // The finished log stays with the record until the next deal, to be read and proved.
    gameState->SetField({});
    UserProgress::Current().SaveGameState(name());
    OnGameOver();
}

void GameController_Get11::Merge(TurnRef turn, Completion done) {
    isAnimating = true;
    if (!turn->Merged() || !field[turn->move.tap]) {
        isAnimating = false;
        done();
        return;
    }
    // The travellers stay visible but no longer belong to the board.
    auto paths = std::make_shared<std::vector<BrickPath>>();
    for (std::size_t i = 1; i < turn->group.size(); ++i) {
        const Cell member = turn->group[i];
        paths->push_back({field[member], turn->paths[i - 1]});
        field[member] = nullptr;
    }
    AnimateMerge(paths, Bound([this, turn, done = std::move(done)] { OnGroupArrived(turn, done); }));
}

void GameController_Get11::AnimateMerge(std::shared_ptr<std::vector<BrickPath>> paths, Completion done) {
    AnimateMergeSteps(
        std::move(paths), [this] { Vibrate(); }, std::move(done));
}

void GameController_Get11::OnGroupArrived(TurnRef turn, Completion done) {
    NumberedBrick* survivor = field[turn->move.tap].get();
    if (!survivor) {
        isAnimating = false;
        done();
        return;
    }
    if (mergingSfx) mergingSfx->Play();
    survivor->SetNumber(turn->grown);
    survivor->SetColorIndex(GetColorIndex(turn->grown));
    survivor->object().SetAsLastSibling();
    survivor->DoMergingAnimation(Bound([this, ref = engine::Ref<NumberedBrick>(survivor), turn, done] {
        OnMergeAnimated(ref, turn, done);
    }));
    gameState->SetScore(turn->score);
}

void GameController_Get11::OnMergeAnimated(engine::Ref<NumberedBrick> survivor, TurnRef turn,
                                           Completion done) {
    if (turn->coin) AwardCoin(survivor.get());
    Normalize(turn->falls, Bound([this, done] {
                  // No chain in this game: bricks that fall next to equal ones wait for a tap.
                  isAnimating = false;
                  done();
              }));
}

// The coin the rules rolled for this merge: counted, and shown at `at` when there is both a
// brick and a board.
void GameController_Get11::AwardCoin(const NumberedBrick* at) {
    UserProgress& progress = UserProgress::Current();
    progress.SetCoins(SaturatingAdd(progress.Coins(), 1));
    // Null when the resource is missing: the coin still counts, only the effect is lost.
    if (at && fieldTransform)
        ShowCoinVFX(fieldTransform->parent(), at->rect().worldTransform().Apply({0, 0}));
}

// Plays gravity back: each brick takes its cell in the grid at once, in the rules' order.
void GameController_Get11::Normalize(const std::vector<tap::Fall>& falls, Completion done) {
    const bool anyMoves =
        std::any_of(falls.begin(), falls.end(), [](const tap::Fall& f) { return f.Moves(); });
    // Every fall lasts one move duration, so the whole board lands when the first mover's move
    // ends: the bricks that stay land then too, without a move of their own.
    auto still = std::make_shared<std::vector<engine::Ref<NumberedBrick>>>();
    bool first = true;
    for (const tap::Fall& fall : falls) {
        engine::Ref<NumberedBrick> brick = field[fall.from];
        if (!fall.Moves()) {
            if (anyMoves) {
                still->push_back(brick);
                continue;
            }
            // Nothing falls: each brick still takes its zero-length move and landing.
            if (brick)
                brick->DoLocalMove(GetCellPosition(fall.to), [brick] {
                    if (brick) brick->DoLandingAnimation({}, 0);
                });
            continue;
        }
        field[fall.from] = nullptr;
        field[fall.to] = brick;
        Completion landed = first ? done : Completion{};
        const bool landsTheStill = first;
        first = false;
        if (!brick) {
            if (landed) landed();
            continue;
        }
        const int cells = std::abs(fall.from.y - fall.to.y);
        brick->DoLocalMove(GetCellPosition(fall.to), [brick, landed, cells, still, landsTheStill] {
            if (landsTheStill)
                for (const engine::Ref<NumberedBrick>& b : *still)
                    if (b) b->DoLandingAnimation({}, 0);
            if (brick) brick->DoLandingAnimation(landed, cells);
        });
    }
    if (!anyMoves) done();
}

}  // namespace game
