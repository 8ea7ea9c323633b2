#include "games/falling/GameController_2048Bricks.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <utility>

#include "engine/Engine.hpp"
#include "engine/Log.hpp"
#include "engine/Prefs.hpp"
#include "engine/Random.hpp"
#include "engine/Time.hpp"
#include "engine/UI.hpp"
#include "games/falling/input/InputController.hpp"
#include "games/falling/input/PointerInputController.hpp"
#include "games/falling/input/TapInputController.hpp"
#include "records/UserProgress.hpp"
#include "ui/PlaySfx.hpp"

namespace game {

namespace {

constexpr float kEvenColumnAlpha = 0.2f;
constexpr float kOddColumnAlpha = 0.55f;
constexpr float kDefaultFallSpeed = 20;

int RandomDraw(int min, int maxExclusive) { return engine::Random::Range(min, maxExclusive); }

std::string SpeedText(float value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

}  // namespace

// ---------------------------------------------------------------- views

int GameController_2048Bricks::NextNumber() const { return nextBrick ? nextBrick->Number() : 0; }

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
    return {{"currentBrick", nlohmann::ordered_json::array({currentBrick.x, currentBrick.y})},
            {"nextBrick", NextNumber()},
            {"speed", shownSpeed},
            {"controls", controls == Controls::Tap ? "Tap" : "Swipe"},
            {"isFalling", isFalling},
            {"isAnimating", isAnimating}};
}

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
    gameState = StartGameState<GameState2048Bricks>();

    if (LoadGame()) return;
    gameState->SetScore(0);
    SpawnStartingBricks();
    SetNextNumber(GetRandomNumber());
}

void GameController_2048Bricks::Subscribe() {
    if (controls == Controls::Swipe) {
        const auto left = InputController::Left.Add(*this, [this] { OnLeft(); });
        const auto right = InputController::Right.Add(*this, [this] { OnRight(); });
        const auto down = InputController::Down.Add(*this, [this] { OnDown(); });
        unsubscribe.push_back([=] {
            InputController::Left.Remove(left);
            InputController::Right.Remove(right);
            InputController::Down.Remove(down);
        });
        return;
    }
    if (!tapInputController) return;
    TapInputController& tap = *tapInputController;
    const auto down = tap.PointerDown.Add(*this, [this](int column) { OnTapMove(column); });
    const auto drag = tap.PointerDrag.Add(*this, [this](int column) { OnTapMove(column); });
    const auto up = tap.PointerUp.Add(*this, [this] { OnDown(); });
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
}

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

void GameController_2048Bricks::SpawnStartingBricks() {
    currentBrick = EntryCell();
    Spawn(currentBrick, GetRandomNumber());

    const std::vector<int> row = falling::StartingRow(bricksCount.x, RandomDraw);
    for (int x = 0; x < bricksCount.x; ++x)
        // A board one row high has its entry cell in the bottom row: the falling brick keeps it.
        if (!field(x, 0)) Spawn({x, 0}, row[static_cast<size_t>(x)]);
}

int GameController_2048Bricks::GetRandomNumber() const { return falling::NewBrickNumber(RandomDraw); }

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
    if (const auto& old = field[cell]) engine::Destroy(&old->object());
    field[cell] = brick;
    return brick;
}

bool GameController_2048Bricks::LoadGame() {
    const std::vector<std::int32_t> saved = gameState->GetField();
    if (saved.empty() || saved.size() != field.count()) return false;
    for (Cell c : field.cells()) {
        const std::int32_t number = saved[field.indexOf(c)];
        if (number > 0) Spawn(c, number);
    }
    const int next = gameState->NextBrick();
    SetNextNumber(next > 0 ? next : GetRandomNumber());
    currentBrick = gameState->CurrentBrick();
    // A record whose falling brick is off the board or missing keeps its resting bricks;
    // the next brick enters as after a landing (or the game ends if it cannot).
    if (!field.inBounds(currentBrick) || !field[currentBrick]) OnChainComplete();
    return true;
}

void GameController_2048Bricks::SaveGame() {
    std::vector<std::int32_t> flat(field.count(), 0);
    for (Cell c : field.cells())
        if (const auto& b = field[c]) flat[field.indexOf(c)] = b->Number();
    gameState->SetField(std::move(flat));
    gameState->SetCurrentBrick(currentBrick);
    gameState->SetNextBrick(NextNumber());
    UserProgress::Current().SaveGameState(name());
}

// ---------------------------------------------------------------- steering

void GameController_2048Bricks::OnLeft() {
    if (isAnimating || isFalling) return;
    Move(currentBrick.x - 1);
}

void GameController_2048Bricks::OnRight() {
    if (isAnimating || isFalling) return;
    Move(currentBrick.x + 1);
}

void GameController_2048Bricks::OnTapMove(int column) {
    if (isAnimating || isFalling) return;
    // Unlike an arrow, a touch jumps the brick over a whole clear stretch of its row.
    Move(column);
}

void GameController_2048Bricks::Move(int column) {
    if (!falling::CanShift(Numbers(), currentBrick, column)) return;
    const Cell to{column, currentBrick.y};
    const engine::Ref<NumberedBrick> brick = field[currentBrick];
    if (!brick) return;
    field[currentBrick] = nullptr;
    field[to] = brick;
    currentBrick = to;
    PlaceAt(*brick, to);
}

void GameController_2048Bricks::OnDown() {
    if (isAnimating || isFalling) return;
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
        // hair short of the step would cost a wake-up that moves nothing.
        const float dt = engine::Time::deltaTime();
        float t = timeSinceMoveDown;
        long frames = 0;
        while (dt > 0 && t < step && frames < 100000) {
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
    NumberedBrick* brick = BrickAt(currentBrick);
    if (brick && falling::LandingCell(Numbers(), currentBrick) != currentBrick) {
        const Cell below{currentBrick.x, currentBrick.y - 1};
        field[below] = field[currentBrick];
        field[currentBrick] = nullptr;
        currentBrick = below;
        PlaceAt(*brick, below);
        SaveGame();
        return;
    }
    Land();
}

void GameController_2048Bricks::Land() {
    isAnimating = true;
    Play(landingSfx);
    auto landed = Bound([this] {
        isAnimating = false;
        auto chain =
            std::make_shared<const std::vector<falling::Stage>>(falling::Resolve(Numbers(), currentBrick));
        Merge(std::move(chain), 0, Bound([this] { OnChainComplete(); }));
    });
    if (NumberedBrick* brick = BrickAt(currentBrick))
        brick->DoLandingAnimation(landed);
    else
        landed();
}

void GameController_2048Bricks::OnChainComplete() {
    isFalling = false;
    currentBrick = EntryCell();
    if (!falling::HasRoomForNewBrick(Numbers())) {
        isAnimating = true;  // stays set: the board stays frozen
        gameState->SetField({});
        UserProgress::Current().SaveGameState(name());
        OnGameOver();
        return;
    }
    const int number = NextNumber() > 0 ? NextNumber() : GetRandomNumber();
    Spawn(currentBrick, number);
    SetNextNumber(GetRandomNumber());
    SaveGame();
}

// ---------------------------------------------------------------- merging

void GameController_2048Bricks::Merge(Chain chain, std::size_t index, Completion onComplete) {
    isAnimating = true;
    if (index >= chain->size()) {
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
    const std::vector<falling::MergeGroup>& groups = stage->rules().groups;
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
    std::vector<engine::Ref<NumberedBrick>> survivors;
    for (const Group& g : stage->arrived)
        if (g.brick) survivors.push_back(g.brick);
    if (survivors.empty()) {
        OnStageMerged(stage);
        return;
    }
    auto animationsLeft = std::make_shared<std::size_t>(survivors.size());
    auto merged = Bound([this, animationsLeft, stage] {
        if (--*animationsLeft == 0) OnStageMerged(stage);
    });
    for (const Group& g : stage->arrived) {
        NumberedBrick* survivor = g.brick.get();
        if (!survivor) continue;
        const falling::MergeGroup& rules = stage->rules().groups[g.index];
        survivor->SetNumber(rules.number);
        survivor->SetColorIndex(GetColorIndex(rules.number));
        survivor->object().SetAsLastSibling();
        survivor->DoMergingAnimation(merged);
        gameState->SetScore(falling::ScoreAfter(gameState->Score(), rules));
    }
}

void GameController_2048Bricks::OnStageMerged(std::shared_ptr<Stage> stage) {
    RollMergeCoin(stage->arrived.back().brick.get());
    Normalize(stage->rules().falls,
              Bound([this, stage] { Merge(stage->chain, stage->index + 1, stage->onComplete); }));
}

// Every fall lasts one move duration, so the first one lands with all the others; only its
// landing sounds and reports.
void GameController_2048Bricks::Normalize(const std::vector<falling::Fall>& falls, Completion onComplete) {
    bool first = true;
    for (const falling::Fall& f : falls) {
        const engine::Ref<NumberedBrick> brick = field[f.from];
        if (!brick) continue;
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
    if (first) onComplete();
}

}  // namespace game
