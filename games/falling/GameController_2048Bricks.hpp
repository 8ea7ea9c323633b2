#pragma once
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/records/Cell.hpp"
#include "core/records/GameState.hpp"
#include "core/records/Grid.hpp"
#include "core/shell/BaseGameController.hpp"
#include "core/shell/Brick.hpp"
#include "core/shell/NumberedBrick.hpp"
#include "engine/Event.hpp"
#include "engine/Ref.hpp"
#include "engine/Template.hpp"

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
    static constexpr float kMinSpeed = 1;
    static constexpr float kMaxSpeed = 2.5f;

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
    // The power of two nearest to a group's size; a size halfway between two takes the higher.
    static int MergeFactor(int groupSize);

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
    using CellsCompletion = std::function<void(const std::vector<Cell>&)>;

    // One merging group: its surviving brick and how many cells it had.
    struct Group {
        engine::Ref<NumberedBrick> brick;
        int areaSize = 0;
    };
    // One stage of the chain.
    struct Stage {
        std::vector<Cell> newCoords;
        int groupsLeft = 0;
        std::vector<Group> arrived;
        Completion onComplete;
    };

    Cell EntryCell() const { return {bricksCount.x / 2, bricksCount.y - 1}; }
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

    void Merge(std::vector<Cell> toMerge, Completion onComplete);
    void AnimateMerge(std::shared_ptr<std::vector<BrickPath>> brickPaths, Completion onComplete);
    void OnGroupArrived(Group group, std::shared_ptr<Stage> stage);
    void OnStageMerged(std::shared_ptr<Stage> stage);
    void RaiseSpeed();
    void Normalize(CellsCompletion onComplete);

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
