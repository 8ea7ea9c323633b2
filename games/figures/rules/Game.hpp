#pragma once
#include <cstdint>
#include <deque>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "board/Cell.hpp"
#include "board/Grid.hpp"
#include "games/figures/rules/Rules.hpp"
#include "rules/GameLog.hpp"
#include "rules/GameRandom.hpp"
#include "rules/Verify.hpp"

// The figure-placing game as a value: a state, the moves a player can make on it, and what
// each move does. The controller shows these; a log of moves replays them anywhere.
namespace game::rules::figures {

// The id a log of this game carries.
inline constexpr std::string_view kGameId = "figures";

// The settings that change the play. The defaults are the game's own: a log of any other
// game is refused, so no score comes from a cheaper board.
struct Config {
    Cell size{10, 10};
    int slots = 3;
    int startingBricks = 9;
    float coinProbability = 0.1f;

    bool operator==(const Config&) const = default;
    Json ToJson() const;
    // Lenient: an absent or mistyped member keeps its default.
    static Config FromJson(const Json& j);
};

struct State {
    Config config;
    // 1 where a brick stands, 0 on a free cell.
    Grid<int> board;
    int score = 0;
    // Per slot: the waiting figure's index in the shape table, -1 once it has been placed.
    std::vector<int> figures;
    // Per slot: the figure's turn in degrees, 0, 90, 180 or 270.
    std::vector<float> figureRotations;
    // Every draw of the game comes from here.
    GameRandom random;

    // The figure waiting in `slot`, as turned; nothing for a used slot or no slot.
    std::optional<Figure> Waiting(int slot) const;
    int Slots() const { return static_cast<int>(figures.size()); }

    // The board, score and tray, as a log's "start" holds them (the log's seed is the
    // generator), the board one character a cell in saved-board order, 1 for a brick:
    // {"field":"0010...","score":7,"figures":[10,-1,3],"figureRotations":[0,0,270]}.
    Json ToJson() const;
    // Lenient about values (a board as text or as a saved board's numbers, a cell above 0 or
    // '1' is a brick, a turn snaps to the nearest quarter turn, a figure below -1 is a used
    // slot), strict about shape: nothing when the board is not the config's size, the tray has
    // not one figure and at least one turn per slot, or a figure names no shape.
    static std::optional<State> FromJson(const Json& j, const Config& config, std::string* why = nullptr);
    // The same from a saved record's members.
    static std::optional<State> Restore(const Config& config, const std::vector<std::int32_t>& field,
                                        int score, const std::vector<std::int32_t>& figures,
                                        const std::vector<float>& figureRotations,
                                        std::string* why = nullptr);
};

// A test's script of the game's next integer draws (shapes, turns, cells): each value stands
// in for one draw, clamped to the draw's range, until the script runs out.
using DrawScript = std::deque<int>;

// A fresh game from `seed`: first a figure for every slot (shape, then turn), then the starting
// bricks on distinct cells, each picked from the free cells listed columns outer, rows inner.
State Deal(const Config& config, std::uint64_t seed, DrawScript* script = nullptr);
// A new set, one figure per slot, drawn as Deal draws them.
void DealFigures(State& state, DrawScript* script = nullptr);

// Put the figure of `slot` down with the lower-left corner of its box (as turned) on `at`.
struct Move {
    int slot = 0;
    Cell at;

    bool operator==(const Move&) const = default;
    // [slot,x,y]
    Json ToJson() const;
    static std::optional<Move> FromJson(const Json& j);
};

// Whether the move can be made, and `why` not when it cannot.
bool IsLegal(const State& state, const Move& move, std::string* why = nullptr);

// One placement, in the order it is shown: the figure's bricks land (in the order of the
// tray's bricks, a point each), a coin is rolled, the full lines clear (a point a cell), and a
// new set is dealt when the last figure of the set was used.
struct Turn {
    Move move;
    int scoreBefore = 0;
    Placement placement;
    bool coin = false;
    bool dealt = false;
    State state;
};

// The move must be legal; an illegal one leaves the state as it was and the turn empty.
Turn Apply(State state, const Move& move, DrawScript* script = nullptr);

// Over when no waiting figure fits anywhere as it is turned.
bool IsOver(const State& state);

// Replays a log of this game with the rules alone; a log of any config but the game's own is
// refused.
Verdict Replay(const GameLog& log);
// The same for a log of `config`, leaving the state the log ends on in `end` when it replays.
Verdict ReplayTo(const GameLog& log, State& end, const Config& config = Config{});

}  // namespace game::rules::figures
