#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "board/Cell.hpp"
#include "board/Grid.hpp"
#include "engine/Event.hpp"
#include "engine/Ref.hpp"
#include "engine/Template.hpp"
#include "games/falling/rules/Game.hpp"
#include "games/falling/rules/Rules.hpp"
#include "records/GameState.hpp"
#include "rules/GameLog.hpp"
#include "shell/BaseGameController.hpp"
#include "shell/Brick.hpp"
#include "shell/NumberedBrick.hpp"

namespace game {

class PlaySfx;
class PointerInputController;
class TapInputController;

// The falling-bricks merge game: one brick at a time enters at the top of the middle column
// and descends; the player steers it sideways and can drop it. Landed groups of equal numbers
// collapse into one brick, gaps close and the collapse repeats. The game ends when the entry
// cell is still taken when a new brick should enter.
class GameController_2048Bricks : public BaseGameController {
  public:
    enum class Controls { Swipe = 0, Tap = 1 };

    // Automatic descent, rows per second: read from the mode's key at start-up (clamped to
    // 1 ... 2.5) and raised by every merging group.
    float speed = 1;
    // Configured by the game template.
    float fallSpeed = 20;  // rows per second during a drop
    engine::Ref<engine::Object> nextBrickPoint;
    engine::TemplateRef<Brick> columnPrefab;
    engine::Ref<PointerInputController> inputController;
    engine::Ref<TapInputController> tapInputController;
    Controls controls = Controls::Swipe;
    engine::Ref<PlaySfx> landingSfx;
    engine::Ref<PlaySfx> mergingSfx;

    static constexpr const char* kSwipeSpeedKey = "game_2048_save_swipe";
    static constexpr const char* kTapSpeedKey = "game_2048_save_tap";
    static constexpr float kMinSpeed = rules::falling::kMinSpeed;
    static constexpr float kMaxSpeed = rules::falling::kMaxSpeed;

    // The game as it stands: the board of the last finished landing, the falling brick where
    // it has got to since, the preview, the score and the game's own generator. While a
    // landing's chain is shown, this is still the state it started from.
    const rules::falling::State& RulesState() const { return rulesState; }
    // The seed and every landing since the board was dealt (or since the stored board it
    // started from), as the record keeps it.
    const rules::GameLog& Log() const { return gameLog; }
    Cell CurrentBrick() const { return rulesState.current; }
    int NextNumber() const { return rulesState.next; }
    bool IsFalling() const { return isFalling; }
    // Set from a landing through its merge chain, and for good once the game is over.
    bool IsAnimating() const { return isAnimating; }
    const std::shared_ptr<GameState2048Bricks>& State() const { return gameState; }
    NumberedBrick* BrickAt(Cell c) const;
    // The column touch areas of tap mode, in column order (empty in swipe mode).
    std::vector<engine::Object*> Columns() const;
    // "currentBrick" [x, y], "nextBrick", "speed", "controls" ("Swipe" or "Tap"),
    // "isFalling" and "isAnimating".
    std::vector<Extra> Extras() const override;
    std::vector<int> FieldNumbers() const override;
    std::string GameOverReason() const override { return "No room for a new brick"; }

    static int GetColorIndex(int number);

    void OnLeft();
    void OnRight();
    void OnDown();
    void OnTapMove(int column);

  protected:
    void Start() override;
    void Update() override;
    void OnDestroy() override;

  private:
    using Completion = std::function<void()>;
    using Chain = std::shared_ptr<const rules::falling::Turn>;

    // One merging group on its way: its surviving brick and its place in the stage.
    struct Group {
        engine::Ref<NumberedBrick> brick;
        std::size_t index = 0;
    };
    // One stage of the chain being played: the groups still moving and those arrived, in
    // the order they arrived.
    struct Stage {
        Chain chain;
        std::size_t index = 0;
        int groupsLeft = 0;
        std::vector<Group> arrived;
        Completion onComplete;
        const rules::falling::Stage& stage() const { return chain->stages[index]; }
    };

    void Subscribe();
    void Move(int column);
    void MoveDown();
    void Land();
    // The landing has been shown: the game takes its new state and its log the move; the
    // next brick enters, or the game ends.
    void OnChainComplete(const Chain& chain);
    NumberedBrick* Spawn(Cell cell, int number);
    void SpawnNextBrick();
    void SpawnColumns();
    // Bricks for the whole state: the resting ones, the falling one and the preview.
    void ShowGame();
    void SetNextNumber(int number);
    void NewGame();
    bool LoadGame();
    // Puts the game as it stands into the record, without writing it.
    void FillRecord(GameState2048Bricks& record) const;
    // The landing's chain is shown stage by stage, but the store gets its outcome at once: a
    // page change, a quit or a crash before the chain ends never leaves a record that lands
    // the same brick again.
    void SaveLanded(const Chain& chain);
    // The controller goes while a chain is shown: the record takes the chain's outcome, and the
    // coins of the stages not yet shown are counted.
    void FinishLanding();
    // Takes up the record's log when it replays to the record's game; false when it does not.
    bool TakeUpLog(const Grid<int>& stored, Cell current);
    void SaveGame();
    void EndGame();
    void PlaceAt(NumberedBrick& brick, Cell cell);

    // Plays stage `index` of a landing's chain, then the next; `onComplete` runs once the
    // stages are done, after clearing isAnimating.
    void Merge(Chain chain, std::size_t index, Completion onComplete);
    void AnimateMerge(std::shared_ptr<std::vector<BrickPath>> brickPaths, Completion onComplete);
    void OnGroupArrived(Group group, std::shared_ptr<Stage> stage);
    void OnStageMerged(std::shared_ptr<Stage> stage);
    void RaiseSpeed();
    // Moves the bricks of the stage's falls, then runs `onComplete` once they have landed.
    void Normalize(const std::vector<rules::falling::Fall>& falls, Completion onComplete);

    rules::falling::Config config;
    rules::falling::State rulesState;
    rules::GameLog gameLog;
    // The landing whose chain is being shown, and how many of its stages have been.
    Chain landing;
    std::size_t stagesShown = 0;
    // The record has not had the log and generator since they last changed.
    bool logChanged = true;
    engine::Ref<NumberedBrick> nextBrick;
    float timeSinceMoveDown = 0;
    bool isFalling = false;
    bool isAnimating = false;
    std::shared_ptr<GameState2048Bricks> gameState;
    // What start-up subscribed, removed again at teardown.
    std::vector<std::function<void()>> unsubscribe;
};

}  // namespace game
