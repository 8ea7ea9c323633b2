#include "games/falling/GameController_2048Bricks.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <utility>

#include "board/Saturate.hpp"
#include "engine/Engine.hpp"
#include "engine/Log.hpp"
#include "engine/Prefs.hpp"
#include "engine/Random.hpp"
#include "engine/Time.hpp"
#include "engine/UI.hpp"
#include "games/falling/input/InputController.hpp"
#include "games/falling/input/PointerInputController.hpp"
#include "games/falling/input/TapInputController.hpp"
#include "games/falling/rules/Replay.hpp"
#include "records/UserProgress.hpp"
#include "shell/Runtime.hpp"
#include "ui/PlaySfx.hpp"

namespace game {

namespace {

constexpr float kEvenColumnAlpha = 0.2f;
constexpr float kOddColumnAlpha = 0.55f;
constexpr float kDefaultFallSpeed = 20;
// Ten seconds of frames at 60 a second: the slowest descent, one row a second, wakes within it.
constexpr long kMaxWakeFrames = 600;

namespace falling = rules::falling;

// A new game's seed, from the one generator of the run, so a run's seed still replays it.
std::uint64_t FreshSeed() {
    std::uint64_t seed = 0;
    for (int i = 0; i < 3; ++i)
        seed = (seed << 21) ^ static_cast<std::uint64_t>(engine::Random::Range(0, 1 << 21));
    return seed;
}

std::string SpeedText(float value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

}  // namespace

// ---------------------------------------------------------------- views

NumberedBrick* GameController_2048Bricks::BrickAt(Cell c) const {
    return field.inBounds(c) ? field[c].get() : nullptr;
}

std::vector<engine::Object*> GameController_2048Bricks::Columns() const {
    std::vector<engine::Object*> out;
    if (controls != Controls::Tap || !tapInputController) return out;
    for (const auto& child : tapInputController->object().children())
        if (child->alive()) out.push_back(child.get());
    return out;
}

std::vector<BaseGameController::Extra> GameController_2048Bricks::Extras() const {
    // Two decimals are all the speed ever carries (it rises by 0.01).
    const double shownSpeed = std::round(static_cast<double>(speed) * 100) / 100;
    const Cell current = rulesState.current;
    return {{"currentBrick", nlohmann::ordered_json::array({current.x, current.y})},
            {"nextBrick", NextNumber()},
            {"speed", shownSpeed},
            {"controls", controls == Controls::Tap ? "Tap" : "Swipe"},
            {"isFalling", isFalling},
            {"isAnimating", isAnimating}};
}

std::vector<int> GameController_2048Bricks::FieldNumbers() const {
    const Grid<int> numbers = rulesState.Field();
    return {numbers.begin(), numbers.end()};
}

// Powers of two get consecutive indices: 2 gives 0, 4 gives 1, 8 gives 2, 2048 gives 10. Other
// numbers go to the nearest exponent, so 3 (log2 about 1.58) shares index 1 with 4. The early
// return keeps zero and negative numbers away from the logarithm.
int GameController_2048Bricks::GetColorIndex(int number) {
    if (number <= 1) return 0;
    return std::max(0, static_cast<int>(std::lround(std::log2(static_cast<double>(number)))) - 1);
}

// ---------------------------------------------------------------- start-up and teardown

void GameController_2048Bricks::Start() {
    // A board needs a cell to enter, and a drop must take time to fall.
    bricksCount = {std::max(bricksCount.x, 1), std::max(bricksCount.y, 1)};
    if (!(fallSpeed > 0) || !std::isfinite(fallSpeed)) fallSpeed = kDefaultFallSpeed;

    if (inputController) inputController->object().SetActive(controls == Controls::Swipe);
    if (tapInputController) tapInputController->object().SetActive(controls == Controls::Tap);

    if (controls == Controls::Tap) {
        speed = engine::Prefs::GetFloat(kTapSpeedKey);
        engine::Log::Write("스피드값 tap " + SpeedText(speed));
    } else {
        speed = engine::Prefs::GetFloat(kSwipeSpeedKey);
        engine::Log::Write("스피드값 swipe " + SpeedText(speed));
    }
    Subscribe();
    if (controls == Controls::Tap) SpawnColumns();
    speed = falling::StartingSpeed(speed);

    SpawnNextBrick();
    field = Grid<engine::Ref<NumberedBrick>>(bricksCount);
    config = {bricksCount, coinProbability};
    gameState = StartGameState<GameState2048Bricks>();

    if (!LoadGame()) NewGame();
}

void GameController_2048Bricks::Subscribe() {
    if (controls == Controls::Swipe) {
        const auto left = InputController::Left.Add(*this, [this] { OnLeft(); });
        const auto right = InputController::Right.Add(*this, [this] { OnRight(); });
        const auto down = InputController::Down.Add(*this, [this] { OnDown(); });
        // These events belong to the class, not to one controller object, and the handlers capture
        // this board. Each token is therefore kept in a remover that OnDestroy runs.
        unsubscribe.push_back([=] {
            InputController::Left.Remove(left);
            InputController::Right.Remove(right);
            InputController::Down.Remove(down);
        });
        return;
    }
    if (!tapInputController) return;
    TapInputController& tap = *tapInputController;
    // Touching and dragging both steer to the column under the finger; lifting it drops the brick.
    const auto down = tap.PointerDown.Add(*this, [this](int column) { OnTapMove(column); });
    const auto drag = tap.PointerDrag.Add(*this, [this](int column) { OnTapMove(column); });
    const auto up = tap.PointerUp.Add(*this, [this] { OnDown(); });
    // The tap controller is held by a Ref here because it may be destroyed before this board;
    // there is then nothing left to unsubscribe from.
    unsubscribe.push_back([=, ref = tapInputController] {
        if (!ref) return;
        ref->PointerDown.Remove(down);
        ref->PointerDrag.Remove(drag);
        ref->PointerUp.Remove(up);
    });
}

void GameController_2048Bricks::OnDestroy() {
    for (auto& fn : unsubscribe) fn();
    unsubscribe.clear();
    FinishLanding();
}

// Splits the board's width evenly into full-height strips: a 310 by 496 board of 5 columns gets
// strips of 62 by 496, centred at height 248. Each takes its x from GetCellPosition, so touch
// areas line up with the bricks.
void GameController_2048Bricks::SpawnColumns() {
    if (!columnPrefab || !tapInputController || !fieldTransform) return;
    const engine::Vec2 board = fieldTransform->rect().size();
    const float W = static_cast<float>(bricksCount.x);
    for (int i = 0; i < bricksCount.x; ++i) {
        Brick* column = engine::Instantiate(columnPrefab, &tapInputController->object());
        if (!column) continue;
        engine::Rect& r = column->rect();
        r.setAnchors({0, 0});
        r.setAnchoredPosition({GetCellPosition({i, 0}).x, board.y / 2});
        r.setSizeDelta({board.x / W, board.y});
        // Alternating shades tell the columns apart.
        if (column->sprite) column->sprite->color.a = i % 2 == 0 ? kEvenColumnAlpha : kOddColumnAlpha;
    }
}

// Creates the preview brick once; later it is only renumbered. It never moves onto the board:
// OnChainComplete spawns a separate brick with its number.
void GameController_2048Bricks::SpawnNextBrick() {
    if (!brickPrefab || !nextBrickPoint) return;
    NumberedBrick* brick = engine::Instantiate(brickPrefab, nextBrickPoint.get());
    if (!brick) return;
    brick->rect().setAnchors({0.5f, 0.5f});
    brick->rect().setAnchoredPosition({0, 0});
    nextBrick = brick;
}

void GameController_2048Bricks::SetNextNumber(int number) {
    if (!nextBrick) return;
    nextBrick->SetNumber(number);
    nextBrick->SetColorIndex(GetColorIndex(number));
}

void GameController_2048Bricks::ShowGame() {
    for (Cell c : rulesState.board.cells())
        if (rulesState.board[c] > 0) Spawn(c, rulesState.board[c]);
    if (!falling::IsOver(rulesState)) Spawn(rulesState.current, rulesState.falling);
    SetNextNumber(rulesState.next);
}

void GameController_2048Bricks::PlaceAt(NumberedBrick& brick, Cell cell) {
    brick.rect().setAnchoredPosition(GetCellPosition(cell));
}

NumberedBrick* GameController_2048Bricks::Spawn(Cell cell, int number) {
    if (!brickPrefab || !fieldTransform || !field.inBounds(cell)) return nullptr;
    NumberedBrick* brick = engine::Instantiate(brickPrefab, fieldTransform.get());
    if (!brick) return nullptr;
    brick->rect().setAnchors({0, 0});
    PlaceAt(*brick, cell);
    brick->SetNumber(number);
    brick->SetColorIndex(GetColorIndex(number));
    // The cell holds only a reference, so the old brick's object is destroyed before the reference
    // is overwritten; otherwise it would stay on screen with no cell owning it.
    if (const auto& old = field[cell]) engine::Destroy(&old->object());
    field[cell] = brick;
    return brick;
}

// ---------------------------------------------------------------- the record and the log

void GameController_2048Bricks::NewGame() {
    gameState->SetScore(0);
    const std::uint64_t seed = FreshSeed();
    rulesState = falling::Deal(config, seed);
    gameLog = falling::NewLog(config, seed);
    logChanged = true;
    ShowGame();
}

bool GameController_2048Bricks::LoadGame() {
    const std::vector<std::int32_t> saved = gameState->GetField();
    if (saved.empty() || saved.size() != field.count()) return false;
    Grid<int> stored(bricksCount);
    for (Cell c : stored.cells()) stored[c] = saved[stored.indexOf(c)];
    const Cell current = gameState->CurrentBrick();
    const bool hasFalling = stored.inBounds(current) && stored[current] > 0;
    if (hasFalling && TakeUpLog(stored, current)) {
        ShowGame();
        return true;
    }
    // A record the log does not prove (kept from before logs, or left mid-landing) plays on
    // from where it stands, and its log starts there.
    rulesState =
        falling::Restore(config, stored, current, gameState->NextBrick(), gameState->Score(), FreshSeed());
    gameLog = falling::LogFrom(rulesState);
    logChanged = true;
    ShowGame();
    // A record whose falling brick is off the board or missing keeps its resting bricks;
    // the next brick has entered as after a landing, or the game ends if it cannot.
    if (!hasFalling) {
        if (falling::IsOver(rulesState))
            EndGame();
        else
            SaveGame();
    }
    return true;
}

bool GameController_2048Bricks::TakeUpLog(const Grid<int>& stored, Cell current) {
    const auto log = rules::GameLog::FromJsonValue(gameState->GetLog());
    if (!log || falling::Config::FromJson(log->config) != config) return false;
    falling::Replayed replayed = falling::Play(config, *log);
    falling::State& s = replayed.state;
    if (!replayed.verdict.ok || falling::IsOver(s)) return false;
    Grid<int> resting = stored;
    resting[current] = 0;
    if (s.board != resting || s.falling != stored[current] || s.next != gameState->NextBrick() ||
        s.score != gameState->Score() || s.random.State() != gameState->GetRandom() ||
        !falling::CanReach(s, current))
        return false;
    s.current = current;
    rulesState = std::move(s);
    gameLog = *log;
    logChanged = false;
    return true;
}

void GameController_2048Bricks::FillRecord(GameState2048Bricks& record) const {
    const Grid<int> numbers = rulesState.Field();
    record.SetField({numbers.begin(), numbers.end()});
    record.SetCurrentBrick(rulesState.current);
    record.SetNextBrick(rulesState.next);
}

void GameController_2048Bricks::SaveGame() {
    FillRecord(*gameState);
    // The generator and the log change only with a move or a new game.
    if (logChanged) {
        gameState->SetRandom(rulesState.random.State());
        gameState->SetLogText(gameLog.Text());
        logChanged = false;
    }
    UserProgress::Current().SaveGameState(name());
}

void GameController_2048Bricks::SaveLanded(const Chain& chain) {
    // A copy of the record with the outcome goes to the store; the shared record keeps the
    // score the stages raise as they are shown.
    // A landing that ends the game stays unsaved until the end is shown: the stored record
    // before it lands the brick again, the chain from its own score.
    const falling::State& after = chain->state;
    if (falling::IsOver(after)) return;
    GameState2048Bricks landed;
    if (!landed.FromJson(gameState->ToJson())) return;
    rules::GameLog log = gameLog;
    log.moves.push_back(falling::Move{chain->landed}.ToJson());
    const Grid<int> numbers = after.Field();
    landed.SetField({numbers.begin(), numbers.end()});
    landed.SetCurrentBrick(after.current);
    landed.SetNextBrick(after.next);
    landed.SetScore(after.score);
    landed.SetRandom(after.random.State());
    landed.SetLog(log.ToJsonValue());
    engine::Prefs::SetString(name(), landed.ToJson());
}

void GameController_2048Bricks::FinishLanding() {
    const Chain chain = std::exchange(landing, nullptr);
    // A restart cleared the record for a new board: the landing is not wanted back.
    if (!chain || !gameState || gameState->GetField().empty()) return;
    for (std::size_t i = stagesShown; i < chain->stages.size(); ++i)
        if (chain->stages[i].coin && Runtime::Running()) AwardCoin(nullptr);
    rulesState = chain->state;
    gameLog.moves.push_back(falling::Move{chain->landed}.ToJson());
    gameState->SetScore(rulesState.score);
    gameState->SetRandom(rulesState.random.State());
    gameState->SetLog(gameLog.ToJsonValue());
    logChanged = false;
    if (falling::IsOver(rulesState))
        gameState->SetField({});
    else
        FillRecord(*gameState);
}

// The board stays frozen, and the finished log stays with the record until the next deal.
void GameController_2048Bricks::EndGame() {
    isAnimating = true;
    gameState->SetRandom(rulesState.random.State());
    gameState->SetLogText(gameLog.Text());
    FinishGame(*gameState);
}

// ---------------------------------------------------------------- steering

void GameController_2048Bricks::OnLeft() {
    if (isAnimating || isFalling) return;
    Move(rulesState.current.x - 1);
}

void GameController_2048Bricks::OnRight() {
    if (isAnimating || isFalling) return;
    Move(rulesState.current.x + 1);
}

void GameController_2048Bricks::OnTapMove(int column) {
    if (isAnimating || isFalling) return;
    // Unlike an arrow, a touch jumps the brick over a whole clear stretch of its row.
    Move(column);
}

void GameController_2048Bricks::Move(int column) {
    const Cell from = rulesState.current;
    if (!falling::CanShift(rulesState.board, from, column)) return;
    const Cell to{column, from.y};
    rulesState.current = to;
    const engine::Ref<NumberedBrick> brick = field[from];
    field[from] = nullptr;
    field[to] = brick;
    if (brick) PlaceAt(*brick, to);
}

void GameController_2048Bricks::OnDown() {
    if (isAnimating || isFalling) return;
    // The first row step is taken right now, so the count restarts and the next one waits a full
    // fast step, 0.05 seconds at speed 20. A brick that already rests lands immediately.
    timeSinceMoveDown = 0;
    isFalling = true;
    MoveDown();
}

// ---------------------------------------------------------------- descent and landing

void GameController_2048Bricks::Update() {
    if (isAnimating) return;
    // Frozen time moves nothing, not even a step still owed from a long frame.
    if (engine::Time::timeScale() <= 0) return;
    timeSinceMoveDown += engine::Time::deltaTime();
    // The brick moves on its own: the loop sleeps only until its next row step is due.
    const auto wakeAtNextStep = [this] {
        if (isAnimating) return;  // the landing's animations ask for their own frames
        const float step = 1 / (isFalling ? fallSpeed : speed);
        // Frames like this one until the step, summed in floats as above: a sum that falls a
        // hair short of the step would cost a wake-up that moves nothing. A step further off
        // than kMaxWakeFrames (never at the game's speeds) wakes early and counts again.
        const float dt = engine::Time::deltaTime();
        float t = timeSinceMoveDown;
        long frames = 0;
        while (dt > 0 && t < step && frames < kMaxWakeFrames) {
            t += dt;
            ++frames;
        }
        engine::Engine::Current().RequestFrameIn(static_cast<double>(frames) * dt, false);
    };

    if (isFalling) {
        const float step = 1 / fallSpeed;
        if (timeSinceMoveDown < step) return wakeAtNextStep();
        timeSinceMoveDown -= step;
        MoveDown();
        if (isFalling) return wakeAtNextStep();
    }
    const float step = 1 / speed;
    if (timeSinceMoveDown >= step) {
        timeSinceMoveDown -= step;
        MoveDown();
    }
    wakeAtNextStep();
}

void GameController_2048Bricks::MoveDown() {
    const Cell at = rulesState.current;
    if (falling::LandingCell(rulesState.board, at) != at) {
        const Cell below{at.x, at.y - 1};
        rulesState.current = below;
        const engine::Ref<NumberedBrick> brick = field[at];
        field[at] = nullptr;
        field[below] = brick;
        if (brick) PlaceAt(*brick, below);
        SaveGame();
        return;
    }
    Land();
}

// The rules play the whole landing at once; what follows shows it.
void GameController_2048Bricks::Land() {
    isAnimating = true;
    Play(landingSfx);
    auto chain =
        std::make_shared<const falling::Turn>(falling::Apply(rulesState, falling::Move{rulesState.current}));
    landing = chain;
    stagesShown = 0;
    SaveLanded(chain);
    auto landed = Bound([this, chain] {
        isAnimating = false;
        Merge(chain, 0, Bound([this, chain] { OnChainComplete(chain); }));
    });
    if (NumberedBrick* brick = BrickAt(chain->landed))
        brick->DoLandingAnimation(landed);
    else
        landed();
}

void GameController_2048Bricks::OnChainComplete(const Chain& chain) {
    landing = nullptr;
    isFalling = false;
    rulesState = chain->state;
    gameLog.moves.push_back(falling::Move{chain->landed}.ToJson());
    logChanged = true;
    if (falling::IsOver(rulesState)) {
        EndGame();
        return;
    }
    Spawn(rulesState.current, rulesState.falling);
    SetNextNumber(rulesState.next);
    SaveGame();
}

// ---------------------------------------------------------------- merging

void GameController_2048Bricks::Merge(Chain chain, std::size_t index, Completion onComplete) {
    isAnimating = true;
    if (index >= chain->stages.size()) {
        isAnimating = false;
        onComplete();
        return;
    }
    auto stage = std::make_shared<Stage>();
    stage->chain = std::move(chain);
    stage->index = index;
    stage->onComplete = std::move(onComplete);

    struct GroupStart {
        Group group;
        std::shared_ptr<std::vector<BrickPath>> paths;
    };
    std::vector<GroupStart> starts;
    const std::vector<falling::MergeGroup>& groups = stage->stage().groups;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        // The travellers stay visible but no longer belong to the board.
        auto paths = std::make_shared<std::vector<BrickPath>>();
        for (const falling::Travel& t : groups[g].travels) paths->push_back({field[t.from], t.path});
        for (const falling::Travel& t : groups[g].travels) field[t.from] = nullptr;
        starts.push_back({{field[groups[g].meet], g}, std::move(paths)});
    }
    // Every group is counted before any starts moving, so a group that arrives within its
    // own call cannot finish the stage early.
    stage->groupsLeft = static_cast<int>(starts.size());
    for (GroupStart& s : starts)
        AnimateMerge(s.paths, Bound([this, group = s.group, stage] { OnGroupArrived(group, stage); }));
}

void GameController_2048Bricks::AnimateMerge(std::shared_ptr<std::vector<BrickPath>> brickPaths,
                                             Completion onComplete) {
    AnimateMergeSteps(
        std::move(brickPaths),
        [this] {
            engine::Log::Write("머지");
            Vibrate();
            RaiseSpeed();
        },
        std::move(onComplete));
}

// The new speed is stored right away under the key of the current control mode. Start reads it
// back for new games as well as loaded ones, so each mode keeps its own pace.
void GameController_2048Bricks::RaiseSpeed() {
    speed = falling::RaisedSpeed(speed);
    if (controls == Controls::Tap) {
        engine::Prefs::SetFloat(kTapSpeedKey, speed);
        engine::Log::Write("탭저장 " + SpeedText(speed));
    } else {
        engine::Prefs::SetFloat(kSwipeSpeedKey, speed);
        engine::Log::Write("스와이프저장 " + SpeedText(speed));
    }
}

// Once every group of the stage has arrived, each survivor is promoted and scored; the sound,
// the coin roll and gravity follow once for the whole stage.
void GameController_2048Bricks::OnGroupArrived(Group group, std::shared_ptr<Stage> stage) {
    stage->arrived.push_back(group);
    if (--stage->groupsLeft > 0) return;

    Play(mergingSfx);
    std::size_t shown = 0;
    for (const Group& g : stage->arrived) shown += g.brick ? 1 : 0;
    auto animationsLeft = std::make_shared<std::size_t>(shown);
    auto merged = Bound([this, animationsLeft, stage] {
        if (--*animationsLeft == 0) OnStageMerged(stage);
    });
    for (const Group& g : stage->arrived) {
        const falling::MergeGroup& promoted = stage->stage().groups[g.index];
        if (NumberedBrick* survivor = g.brick.get()) {
            survivor->SetNumber(promoted.number);
            survivor->SetColorIndex(GetColorIndex(promoted.number));
            survivor->object().SetAsLastSibling();
            survivor->DoMergingAnimation(merged);
        }
        // The score follows the rules' groups, whether or not a brick shows them.
        gameState->SetScore(falling::ScoreAfter(gameState->Score(), promoted));
    }
    if (shown == 0) OnStageMerged(stage);
}

void GameController_2048Bricks::OnStageMerged(std::shared_ptr<Stage> stage) {
    if (stage->stage().coin) {
        const NumberedBrick* at = stage->arrived.back().brick.get();
        AwardCoin(at ? &at->rect() : nullptr);
    }
    stagesShown = stage->index + 1;
    Normalize(stage->stage().falls,
              Bound([this, stage] { Merge(stage->chain, stage->index + 1, stage->onComplete); }));
}

// Every fall lasts one move duration, so the first one lands with all the others; only its
// landing sounds and reports.
void GameController_2048Bricks::Normalize(const std::vector<falling::Fall>& falls, Completion onComplete) {
    bool first = true;
    for (const falling::Fall& f : falls) {
        const engine::Ref<NumberedBrick> brick = field[f.from];
        if (!brick) continue;
        // Falls are applied in list order, so a lower brick must come before the one above it. If
        // (0,2) to (0,1) ran before (0,1) to (0,0), the upper brick would overwrite the lower one
        // and then be moved in its place.
        field[f.from] = nullptr;
        field[f.to] = brick;
        const bool reports = first;
        first = false;
        brick->DoLocalMove(GetCellPosition(f.to), Bound([this, brick, reports, onComplete] {
                               if (!brick) return;
                               if (!reports) {
                                   brick->DoLandingAnimation(nullptr);
                                   return;
                               }
                               Play(landingSfx);
                               brick->DoLandingAnimation(onComplete);
                           }));
    }
    // When nothing fell, no animation will call onComplete, so it is called here; otherwise the
    // chain would stop at this stage.
    if (first) onComplete();
}

}  // namespace game
