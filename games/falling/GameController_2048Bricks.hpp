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
#include "games/falling/rules/Rules.hpp"
#include "records/GameState.hpp"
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
    static constexpr float kMinSpeed = falling::kMinSpeed;
    static constexpr float kMaxSpeed = falling::kMaxSpeed;

    Cell CurrentBrick() const { return currentBrick; }
    int NextNumber() const;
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
    using Chain = std::shared_ptr<const std::vector<falling::Stage>>;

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
        const falling::Stage& rules() const { return (*chain)[index]; }
    };

    Cell EntryCell() const { return falling::EntryCell(bricksCount); }
    void Subscribe();
    void Move(int column);
    void MoveDown();
    void Land();
    void OnChainComplete();
    NumberedBrick* Spawn(Cell cell, int number);
    void SpawnNextBrick();
    void SpawnColumns();
    void SpawnStartingBricks();
    void SetNextNumber(int number);
    int GetRandomNumber() const;
    bool LoadGame();
    void SaveGame();
    void PlaceAt(NumberedBrick& brick, Cell cell);

    // Plays stage `index` of a landing's chain, then the next; `onComplete` runs once the
    // stages are done, after clearing isAnimating.
    void Merge(Chain chain, std::size_t index, Completion onComplete);
    void AnimateMerge(std::shared_ptr<std::vector<BrickPath>> brickPaths, Completion onComplete);
    void OnGroupArrived(Group group, std::shared_ptr<Stage> stage);
    void OnStageMerged(std::shared_ptr<Stage> stage);
    void RaiseSpeed();
    // Moves the bricks of the stage's falls, then runs `onComplete` once they have landed.
    void Normalize(const std::vector<falling::Fall>& falls, Completion onComplete);

    engine::Ref<NumberedBrick> nextBrick;
    Cell currentBrick;
    float timeSinceMoveDown = 0;
    bool isFalling = false;
    bool isAnimating = false;
    std::shared_ptr<GameState2048Bricks> gameState;
    // What start-up subscribed, removed again at teardown.
    std::vector<std::function<void()>> unsubscribe;
};

}  // namespace game
