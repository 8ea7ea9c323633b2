#pragma once
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "board/Cell.hpp"
#include "board/Grid.hpp"
#include "engine/Ref.hpp"
#include "engine/Template.hpp"
#include "engine/UI.hpp"
#include "games/figures/FigureController.hpp"
#include "games/figures/rules/Game.hpp"
#include "games/figures/rules/Rules.hpp"
#include "records/GameState.hpp"
#include "rules/GameLog.hpp"
#include "shell/BaseGameController.hpp"
#include "shell/Brick.hpp"

namespace game {

class PlaySfx;

// The figure-placing game: figures from the tray are dragged onto the board; a figure whose
// bricks all land on free cells stays, full rows and columns clear, a new set is dealt once
// every slot is used, and the game ends when no waiting figure fits anywhere as it is turned.
// The rules' State is the truth; the bricks on the board and in the tray mirror it, and each
// placement is the rules' Turn played back. The record keeps the game's log beside its board.
class GameController1010 : public BaseGameController {
  public:
    // What a figure held over the board would do if it were released now.
    struct Preview {
        std::vector<Cell> cells;   // the cells it would take, in brick order
        std::vector<int> columns;  // columns it would complete, left to right
        std::vector<int> rows;     // rows it would complete, bottom up
        bool operator==(const Preview&) const = default;
    };

    // Configured by the game template.
    engine::TemplateRef<Brick> emptyBrickPrefab;
    std::vector<engine::Ref<FigureController>> figureControllers;
    engine::Ref<PlaySfx> landingSfx;
    engine::Ref<PlaySfx> mergingSfx;
    // The layer above the bricks where the drag preview is drawn (same rect as the board),
    // and the template of one preview cell.
    engine::Ref<engine::Object> previewTransform;
    engine::TemplateRef<engine::Image> previewCellPrefab;

    void FigureOnPointerUp(FigureController& slot);

    // Whether the slot's figure, as turned, fits with its bounding box's lower-left corner on
    // cell (x, y). The game-over test.
    bool IsCanPlaceFigure(int x, int y, const FigureController& slot) const;
    // Board cell of a brick at a world position, snapped to the nearest cell (may lie off
    // the board). The release and the preview both use it.
    Cell BrickPositionToCoords(engine::Vec2 position, engine::Vec2 pivot) const;
    // The cells the slot's bricks are over now, or nothing when one is off the board, on an
    // occupied cell, or two share a cell, or they are not the figure's own shape (one let go
    // while still growing): exactly what a release would place.
    std::optional<std::vector<Cell>> CellsUnder(const FigureController& slot) const;

    // Read-only views for tests, the keyboard and the driver.
    const std::vector<int>& Figures() const { return state.figures; }
    const std::vector<float>& FigureRotations() const { return state.figureRotations; }
    const std::shared_ptr<GameState1010>& State() const { return gameState; }
    const rules::figures::State& RulesState() const { return state; }
    // The seed and every move since the board was dealt (or restored from an older record).
    const rules::GameLog& Log() const { return log; }
    // The settings this controller plays by.
    rules::figures::Config RulesConfig() const;
    // Tests: the game's next integer draws (shapes, turns, cells) are these, one each.
    void ScriptDraws(std::deque<int> ints) { script = std::move(ints); }
    FigureController* Slot(int i) const;
    int SlotCount() const { return static_cast<int>(figureControllers.size()); }
    // Size in cells of the slot's figure as turned; (0, 0) for a used slot.
    Cell FigureSize(const FigureController& slot) const;
    // Screen point that presses the slot, and the one a figure held at full scale must be
    // released at so its bounding box's lower-left corner lands on `cell`.
    engine::Vec2 PressPoint(const FigureController& slot) const;
    engine::Vec2 ReleasePoint(const FigureController& slot, Cell cell) const;
    // The preview on screen now; empty when none is shown.
    const Preview& ShownPreview() const { return shownPreview; }
    bool IsGameOver() const { return isGameOver; }

    // Occupied cells as 1, free ones as 0, in saved-board order.
    std::vector<int> FieldNumbers() const override;
    std::vector<Extra> Extras() const override;
    std::string GameOverReason() const override { return "No figure fits on the board"; }
    int TraySlots() const override;
    std::optional<engine::Vec2> TrayPressPoint(int slot) const override;
    bool TrayHeldAtFullSize(int slot) const override;
    std::optional<engine::Vec2> TrayReleasePoint(int slot, Cell cell) const override;

  protected:
    void Start() override;

  private:
    void SpawnEmptyBrick(Cell cell);
    NumberedBrick* Spawn(Cell cell);
    void SpawnStartingBricks();
    void SpawnNewFigures();
    void SpawnFigure(FigureController& slot, int figureIndex, float rotation);
    void CheckLines(const rules::figures::Turn& turn);
    void CheckGameOver();
    bool LoadGame();
    void SaveGame();
    void AwardCoin(const FigureController& slot);
    // A log from here on: the game's generator is `seed`; a board not dealt from it is the
    // log's start.
    void BeginLog(std::uint64_t seed, bool fromRecord);
    // The stored log, when it replays to exactly the stored state.
    bool ResumeLog();
    // The state, its generator and its log into the record, which the caller saves.
    void Record();

    // BrickPositionToCoords with the board's world corners already read.
    Cell CoordsOnBoard(engine::Vec2 lowerLeft, engine::Vec2 upperRight, engine::Vec2 position,
                       engine::Vec2 pivot) const;

    engine::Image* PreviewCell(Cell c);
    void UpdatePreview(FigureController& slot);
    void ShowPreview(const Preview& preview, engine::Color figureColor);
    Preview PreviewOf(const std::vector<Cell>& cells) const;
    // The shape and turn of the slot's figure; nothing for a used slot.
    std::optional<rules::figures::Figure> WaitingFigure(const FigureController& slot) const;
    int SlotIndex(const FigureController& slot) const;

    // The truth of the game; `figures` and `figureRotations` are its tray.
    rules::figures::State state;
    rules::GameLog log;
    std::deque<int> script;
    std::shared_ptr<GameState1010> gameState;

    Grid<engine::Ref<engine::Image>> previewCells;
    std::vector<Cell> litCells;
    Preview shownPreview;
    engine::Ref<FigureController> previewedSlot;
    bool isGameOver = false;
};

}  // namespace game
