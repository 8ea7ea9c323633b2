#pragma once
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "board/Cell.hpp"
#include "board/Grid.hpp"
#include "engine/Animator.hpp"
#include "engine/Event.hpp"
#include "engine/Random.hpp"
#include "engine/Template.hpp"
#include "records/UserProgress.hpp"
#include "shell/NumberedBrick.hpp"
#include "ui/PlaySfx.hpp"

namespace game {

// What every game shares: the grid of bricks, neighbours and positions of cells, and the
// game-over event the selector listens to.
class BaseGameController : public engine::Component {
  public:
    BaseGameController() {
        GameOver.Add([] {});
    }

    engine::Event<> GameOver;

    // The next deal of game `id` is a new board (it was played, finished or restarted).
    static void ForgetDeal(const std::string& id);
    // The deal kept for game `id` (nothing when its next deal is a new board), and putting one
    // back, so taking a restart back deals the unmoved board it wiped.
    static std::optional<engine::RandomSource> KeptDeal(const std::string& id);
    static void KeepDeal(const std::string& id, const engine::RandomSource& deal);

    // Configured by the game template.
    Cell bricksCount{5, 5};
    engine::Ref<engine::Object> fieldTransform;
    engine::TemplateRef<NumberedBrick> brickPrefab;
    float coinProbability = 0;
    engine::Ref<engine::Animator> fieldAnimator;

    // Read-only views for the headless driver and tests.
    Cell BoardSize() const { return field.size(); }
    // The live board flattened like a saved board: entry x * H + y, 0 for an empty cell.
    virtual std::vector<int> FieldNumbers() const;
    // Screen point of a cell's brick position (the cell's centre with a centred pivot);
    // nothing when the cell is off the board.
    std::optional<engine::Vec2> CellScreenPosition(Cell c) const;
    // Game-specific values worth showing (the path game's preview, say), by name.
    using Extra = std::pair<std::string, nlohmann::ordered_json>;
    virtual std::vector<Extra> Extras() const { return {}; }
    // What the game-over panel says ended this game.
    virtual std::string GameOverReason() const { return "No moves left"; }
    // The live board's numbers, 0 for an empty cell.
    Grid<int> Numbers() const;

    // Keyboard play on the board: whether the game takes a board cursor (arrows move it,
    // Enter taps its cell), and the cell it first shows on.
    virtual bool TakesBoardCursor() const { return false; }
    virtual Cell CursorStart() const { return {BoardSize().x / 2, BoardSize().y / 2}; }

    // A tray of pieces dragged onto the board (the driver's `drop`), slots from 0: the
    // screen point that picks a slot's piece up, whether it is held at full size, and where
    // it is let go so that the lower-left corner of its box lands on `cell`. Nothing where
    // there is no such slot or piece.
    virtual int TraySlots() const { return 0; }
    virtual std::optional<engine::Vec2> TrayPressPoint(int /*slot*/) const { return std::nullopt; }
    virtual bool TrayHeldAtFullSize(int /*slot*/) const { return false; }
    virtual std::optional<engine::Vec2> TrayReleasePoint(int /*slot*/, Cell /*cell*/) const {
        return std::nullopt;
    }

  protected:
    // Neighbours of a cell in a fixed order (up, down, left, right on the square board).
    virtual std::vector<Cell> GetAdjacentCoords(Cell c) const;
    // Anchored position of a (possibly fractional) cell on the board.
    virtual engine::Vec2 GetBrickPosition(engine::Vec2 cell) const;
    // The same for a whole cell (not virtual, so an override never hides it).
    engine::Vec2 GetCellPosition(Cell c) const {
        return GetBrickPosition(engine::Vec2{static_cast<float>(c.x), static_cast<float>(c.y)});
    }
    // Logs, raises GameOver, then asks the advertising controller for an interstitial.
    void OnGameOver();
    // A short buzz of the device feedback controller, where there is one.
    void Vibrate() const;
    // Plays a configured sound, if the template gave one.
    static void Play(const engine::Ref<PlaySfx>& sfx) {
        if (sfx) sfx->Play();
    }
    // Wraps a callback so it does nothing once this controller is gone.
    template <class F>
    auto Bound(F fn) {
        return [self = engine::Ref<BaseGameController>(this), fn = std::move(fn)](auto&&... args) mutable {
            if (self) fn(std::forward<decltype(args)>(args)...);
        };
    }
    // The start-up protocol every game follows: fetch the record of class T under the
    // game's id (its object's name), register a fresh one when there is none, then make
    // this the current game (which saves the progress and lets the score counters bind).
    template <class T>
    std::shared_ptr<T> StartGameState() {
        UserProgress& progress = UserProgress::Current();
        auto state = progress.GetGameState<T>(name());
        if (!state) {
            state = std::make_shared<T>();
            progress.SetGameState(name(), state);
        }
        progress.SetCurrentGameId(name());
        DealAsBefore(name(), !state->GetField().empty());
        return state;
    }
    // A board dealt and not yet moved on comes back the same: while the record of `id` holds
    // no board, each deal draws from the run's generator as it stood at the first one. Once
    // the record holds a board, or the game was played, finished or restarted (ForgetDeal),
    // the next deal is a new one.
    static void DealAsBefore(const std::string& id, bool recordHoldsBoard);

    // A brick of a merging group and the cells still ahead of it; the last is where the
    // group meets.
    struct BrickPath {
        engine::Ref<NumberedBrick> brick;
        std::vector<Cell> path;
    };
    // Takes a group off the board for its merge into its first cell: each other brick's path
    // there over bricks of `number`, all found while the whole group still stands. The
    // travellers stay visible but no longer belong to the board.
    std::shared_ptr<std::vector<BrickPath>> TakeGroupOffBoard(const std::vector<Cell>& area, int number);
    // Moves a merging group one cell per step. The farthest bricks set off first and a brick
    // joins once its remaining distance equals the longest, so all arrive in one step. On
    // arrival `arrived` runs, then the travelling bricks are destroyed and `done` runs.
    void AnimateMergeSteps(std::shared_ptr<std::vector<BrickPath>> paths, std::function<void()> arrived,
                           std::function<void()> done);
    // A coin the rules awarded: counted, and its effect shown at `at` when there is both a
    // place for it and a board.
    void AwardCoin(const engine::Rect* at);
    // The end of a game: the saved board is emptied and the record saved (the finished log stays
    // with it until the next deal), then GameOver is raised and the interstitial asked for.
    void FinishGame(GameState& record);

    Grid<engine::Ref<NumberedBrick>> field;
};

}  // namespace game
