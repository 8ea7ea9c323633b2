#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "board/Cell.hpp"
#include "board/Grid.hpp"
#include "engine/Event.hpp"
#include "engine/Template.hpp"
#include "games/path/rules/Rules.hpp"
#include "records/GameState.hpp"
#include "shell/BaseGameController.hpp"
#include "shell/Brick.hpp"
#include "shell/NumberedBrick.hpp"

namespace game {

class PlaySfx;

// The path-moving merge game: select a brick, send it along a free path to an empty cell;
// a connected group of at least `bricksToMerge` equal bricks merges into the landed brick,
// otherwise the previewed bricks drop one by one onto random empty cells. A full board ends
// the game. The rules (games/path/Rules) decide every move, merge and drop on the board's
// numbers; this plays their results back. The hexagonal board changes only BoardShape and
// GetBrickPosition.
class GameController : public BaseGameController {
  public:
    using Completion = std::function<void()>;

    // A brick of a merging group and the cells still ahead of it, ending at the survivor.
    struct BrickPath {
        engine::Ref<NumberedBrick> brick;
        std::vector<Cell> path;
    };

    GameController() = default;

    // Configured by the game template.
    int bricksToMerge = 4;
    int nextBricksCount = 3;
    engine::TemplateRef<Brick> emptyBrickPrefab;
    engine::Ref<engine::Object> nextBricksParent;
    engine::Ref<PlaySfx> clickSfx;
    engine::Ref<PlaySfx> landingSfx;
    engine::Ref<PlaySfx> mergingSfx;
    // Runs the completions of moves, landings and merges at once instead of animating them:
    // the rules alone, turn by turn inside the tap handlers (benchmarks).
    bool instantAnimations = false;

    // Raised, when it has listeners, for a tap on an empty cell the selection cannot reach.
    engine::Event<> NoPath;

    // Read-only views for tests, the driver and widgets.
    // Numbers of the preview, index 0 drops first.
    std::vector<int> NextNumbers() const;
    bool IsAnimating() const { return isAnimating; }
    std::optional<Cell> SelectedCell() const;
    engine::Ref<NumberedBrick> BrickAt(Cell c) const;
    engine::Ref<Brick> EmptyBrickAt(Cell c) const;
    // Screen point of a cell's centre (where a tap on that cell lands).
    std::optional<engine::Vec2> CellScreenCenter(Cell c) const;
    const std::shared_ptr<GameState>& State() const { return gameState; }
    // For the driver: "next" (the preview), "isAnimating" (0 or 1), "selected" (x, y or empty).
    std::vector<Extra> Extras() const override;
    std::string GameOverReason() const override { return "The board is full"; }
    bool TakesBoardCursor() const override { return true; }
    // On the selected brick, else mid-board.
    Cell CursorStart() const override;

    static int GetColorIndex(int number);

  protected:
    void Start() override;
    // Which neighbours the rules use.
    virtual pathrules::Shape BoardShape() const { return pathrules::Shape::Square; }
    std::vector<Cell> GetAdjacentCoords(Cell c) const override;

  private:
    struct MergePass {
        std::vector<Cell> newCoords;
        bool continuous = true;
        Completion done;
    };

    int GetRandomNumber() const;
    void SpawnEmptyBrick(Cell c);
    void SpawnNextBricks();
    void SpawnStartingBricks();
    NumberedBrick* Spawn(Cell c, int number);
    bool LoadGame();
    void SaveGame();
    void OnNumberedBrickClick(Brick& brick);
    void OnEmptyBrickClick(Cell c);
    void OnArrival(Cell target, int number);
    void SpawnNewBricks(Completion done);
    void SpawnNewBricks(std::vector<int> numbers, Completion done);
    void CheckGameOver();

    void Merge(Cell c, bool continuous, Completion done);
    void Merge(const std::vector<Cell>& cells, bool continuous, Completion done);
    void AnimateMerge(std::shared_ptr<std::vector<BrickPath>> paths, Completion done);
    // `number` is what the survivor becomes.
    void OnGroupMerged(engine::Ref<NumberedBrick> survivor, int number, std::shared_ptr<MergePass> pass);
    void Normalize(std::function<void(std::vector<Cell>)> done);
    void OnPassComplete(std::shared_ptr<MergePass> pass, std::vector<Cell> settled);
    void AwardCoin(const NumberedBrick& survivor);

    void Place(engine::Object& obj, Cell c) const;
    // Wraps a completion so it does nothing once this controller is gone.
    Completion Guarded(Completion fn);
    const std::string& GameId() const;

    engine::Ref<NumberedBrick> currentBrick;
    Cell currentBrickCoords;
    std::vector<engine::Ref<NumberedBrick>> nextBricks;
    bool isAnimating = false;
    std::shared_ptr<GameState> gameState;
    Grid<engine::Ref<Brick>> emptyBricks;
};

}  // namespace game
