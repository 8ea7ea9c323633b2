#pragma once
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "board/Cell.hpp"
#include "board/Grid.hpp"
#include "engine/Ref.hpp"
#include "records/GameState.hpp"
#include "shell/BaseGameController.hpp"
#include "shell/NumberedBrick.hpp"

namespace game {

class PlaySfx;

// The group-tap merge game: a tap on a brick with an equal neighbour merges its whole group
// into the tapped brick, which grows by one; the bricks above fall, new bricks fall in from
// above, and the game ends when no two equal bricks touch.
class GameController_Get11 : public BaseGameController {
  public:
    // Configured by the game template.
    engine::Ref<PlaySfx> mergingSfx;

    // Read-only views for tests and the driver.
    // True while a turn runs, and for good once the game is over: taps are ignored then.
    bool IsAnimating() const { return isAnimating; }
    NumberedBrick* BrickAt(Cell c) const;
    const std::shared_ptr<GameState>& State() const { return gameState; }
    // For the driver's state: "isAnimating" as [0] or [1]; it stays [1] once the game is over.
    std::vector<Extra> Extras() const override;
    std::string GameOverReason() const override { return "No two equal bricks touch"; }
    bool TakesBoardCursor() const override { return true; }

  protected:
    void Start() override;

  private:
    using Completion = std::function<void()>;
    using CellsCompletion = std::function<void(const std::vector<Cell>&)>;

    // One merge pass: the merged cells followed by the cells bricks fell to.
    struct MergePass {
        std::vector<Cell> newCoords;
        bool continuous = false;
        Completion done;
    };

    static int GetColorIndex(int number) { return number - 1; }
    void SpawnStartingBricks();
    NumberedBrick* Spawn(Cell cell, int number);
    bool LoadGame();
    void SaveGame();
    void OnClick(Brick& brick);
    void SpawnNewBricks(Completion done);
    void CheckGameOver();

    void Merge(Cell cell, bool continuous, Completion done);
    void Merge(const std::vector<Cell>& cells, bool continuous, Completion done);
    void AnimateMerge(std::shared_ptr<std::vector<BrickPath>> paths, Completion done);
    void OnGroupArrived(Cell cell, std::shared_ptr<MergePass> pass);
    void OnMergeAnimated(engine::Ref<NumberedBrick> survivor, std::shared_ptr<MergePass> pass);
    void Normalize(CellsCompletion done);

    bool isAnimating = false;
    std::shared_ptr<GameState> gameState;
};

}  // namespace game
