#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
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
#include "games/path/rules/Game.hpp"
#include "records/GameState.hpp"
#include "rules/GameLog.hpp"
#include "shell/BaseGameController.hpp"
#include "shell/Brick.hpp"
#include "shell/NumberedBrick.hpp"

namespace game {

class PlaySfx;

// The path-moving merge game: select a brick, send it along a free path to an empty cell;
// a connected group of at least `bricksToMerge` equal bricks merges into the landed brick,
// otherwise the previewed bricks drop one by one onto random empty cells. A full board ends
// the game. The game is a rules::path::State that this owns: a move is applied to it whole,
// and the Turn it makes is played back stage by stage; the bricks only show the state. The
// record keeps the state's generator and the game's log beside the board. The hexagonal board
// changes only BoardShape and GetBrickPosition.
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
    std::vector<int> NextNumbers() const { return rulesState.preview; }
    // The game as the rules hold it: at a turn's end already, while the bricks still show it.
    const rules::path::State& RulesState() const { return rulesState; }
    // The seed and every move since the board was dealt (or since an old record was loaded).
    const rules::GameLog& Log() const { return gameLog; }
    std::vector<int> FieldNumbers() const override;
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

    // Tests: the game's next integer draws (new preview numbers, drop cells among the empty
    // ones, starting cells) come from this list, as clamped as any draw, then from its own
    // generator again. Set before start-up, it also serves the first preview.
    void ScriptDraws(std::deque<int> draws) { script = std::move(draws); }

  protected:
    void Start() override;
    // Which neighbours the rules use.
    virtual rules::path::Shape BoardShape() const { return rules::path::Shape::Square; }
    std::vector<Cell> GetAdjacentCoords(Cell c) const override;

  private:
    rules::path::Config RulesConfig() const;
    void Deal();
    // A new log of this game: dealt from `seed`, or, `fromState`, starting from the state as it
    // stands (a record kept before logs), its generator seeded with `seed`.
    void StartLog(std::uint64_t seed, bool fromState);
    void SpawnEmptyBrick(Cell c);
    void SpawnNextBricks(const std::vector<int>& numbers);
    NumberedBrick* Spawn(Cell c, int number);
    bool LoadGame();
    void SaveGame();
    void OnNumberedBrickClick(Brick& brick);
    void OnEmptyBrickClick(Cell c);
    void CheckGameOver();

    // The turn being shown, one stage at a time: each stage's last animation calls for the
    // next, and the turn ends after the last.
    void NextStage();
    void Travel(const rules::path::Travel& travel);
    void Merge(const rules::path::Merge& merge);
    void AnimateMerge(std::shared_ptr<std::vector<BrickPath>> paths, Completion done);
    void OnGroupMerged(engine::Ref<NumberedBrick> survivor, const rules::path::Merge& merge);
    void AwardCoin(Cell at);
    void Land(const rules::path::Landing& landing);
    void EndTurn();

    void Place(engine::Object& obj, Cell c) const;
    // Wraps a completion so it does nothing once this controller is gone.
    Completion Guarded(Completion fn);
    // The next stage, once this controller's animation is done.
    Completion Next();
    const std::string& GameId() const;

    engine::Ref<NumberedBrick> currentBrick;
    Cell currentBrickCoords;
    std::vector<engine::Ref<NumberedBrick>> nextBricks;
    bool isAnimating = false;
    std::shared_ptr<GameState> gameState;
    Grid<engine::Ref<Brick>> emptyBricks;
    rules::path::State rulesState;
    rules::GameLog gameLog;
    // The log has moves the record's copy lacks.
    bool logChanged = true;
    rules::path::Script script;
    std::shared_ptr<const rules::path::Turn> turn;
    std::size_t stage = 0;
};

}  // namespace game
