#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "board/Cell.hpp"
#include "board/Grid.hpp"
#include "rules/GameLog.hpp"
#include "rules/GameRandom.hpp"
#include "rules/Verify.hpp"

// The group-tap game's rules as values: a tap on a brick merges its group of equal bricks into
// it, the bricks above fall, the board refills from the top, and the game is over when no two
// equal bricks touch. Numbers: 0 is an empty cell, a brick is 1 or more; row 0 is the bottom.
// Nothing here animates or draws, and every draw comes from the state's own generator.
namespace game::rules::grouptap {

// The id the game's logs carry.
inline constexpr std::string_view kGameId = "tap";

// The settings that change the play. The defaults are the game the carousel offers, the only
// one a log may be proved in.
struct Config {
    Cell size{5, 5};
    // Chance that a merge wins a coin.
    float coinProbability = 0.1f;

    bool operator==(const Config&) const = default;
    Json ToJson() const;
    // Absent members keep their defaults; nothing, and `why` says what, for a member of the
    // wrong type or a board that is not 1 to 64 cells a side.
    static std::optional<Config> FromJson(const Json& j, std::string* why = nullptr);
};

// A game between taps.
struct State {
    // Not part of the state's JSON: a log keeps it once, as its "config".
    Config config;
    Grid<int> board;
    int score = 0;
    GameRandom random{0};

    bool operator==(const State& o) const {
        return config == o.config && board == o.board && score == o.score &&
               random.State() == o.random.State();
    }
    // {"board":[...],"score":n,"random":n}; the board flattened like a saved board (x * H + y).
    Json ToJson() const;
    // Leniently, on a board of `config`'s size: an absent or mistyped member keeps its default
    // (an empty board, score 0, generator 0), an entry that is not a positive int is an empty
    // cell, and a board of another length reads as empty.
    static State FromJson(const Json& j, const Config& config);
};

// For tests: new bricks' numbers handed out, in order, before the generator draws any.
using NumberScript = std::deque<int>;

// A fresh board from `seed`, drawn column by column and bottom up within a column.
State Deal(const Config& config, std::uint64_t seed, NumberScript* script = nullptr);

// A tap on a cell.
struct Move {
    Cell tap;

    bool operator==(const Move&) const = default;
    Json ToJson() const;  // [x,y]
    static std::optional<Move> FromJson(const Json& j);
};

// Empty when `move` may be played on `state`; otherwise why not. A tap on a brick without an
// equal neighbour is a move (it only runs the end-of-game test).
std::string WhyIllegal(const State& state, const Move& move);
bool IsLegal(const State& state, const Move& move, std::string* why = nullptr);

// One brick under gravity; `from` equals `to` for a brick that cannot fall.
struct Fall {
    Cell from;
    Cell to;
    bool Moves() const { return !(from == to); }
    bool operator==(const Fall&) const = default;
};

struct Placement {
    Cell cell;
    int number = 0;
    bool operator==(const Placement&) const = default;
};

// A played tap, stage by stage in the order they show, and the state it leaves.
struct Turn {
    Move move;
    // 1. The merge: the group, tapped cell first, in the order found; empty for a lone tap,
    //    after which nothing else happens. `paths[i]` is the way of `group[i + 1]` to the
    //    tapped cell over its group, its own cell left out.
    std::vector<Cell> group;
    std::vector<std::vector<Cell>> paths;
    // 2. The tapped brick's new number and the score with it.
    int grown = 0;
    int score = 0;
    // 3. Whether the merge won a coin.
    bool coin = false;
    // 4. Gravity: every brick of the board, in the order it settles.
    std::vector<Fall> falls;
    // 5. The refill: the new bricks, in the order they are drawn.
    std::vector<Placement> placed;
    // 6. The board left has no two equal bricks touching.
    bool over = false;

    State state;

    bool Merged() const { return !group.empty(); }
};

// Plays a legal move (an illegal one changes nothing and leaves an empty turn).
Turn Apply(const State& state, const Move& move, NumberScript* script = nullptr);

// True when no two equal bricks touch. Empty cells never count as equal.
bool IsOver(const State& state);

// Replays a log of this game with the rules alone. A log whose config is not the game's own
// is refused: a proof holds only for the game the carousel offers.
Verdict Replay(const GameLog& log);
// The same against `expected`, and `end`, when given, gets the state the log leads to (as far
// as it is legal).
Verdict ReplayAs(const GameLog& log, const Config& expected, State* end = nullptr);

// The pieces a turn is made of, on plain numbers.

// A tap merges a group of at least this many bricks.
inline constexpr std::size_t kGroupSize = 2;

// An integer in [min, maxExclusive).
using Draw = std::function<int(int min, int maxExclusive)>;

// The brick at `cell` with every brick of its number connected to it, `cell` first, in the
// order found (neighbours up, down, left, right); empty when that is fewer than kGroupSize
// bricks or the cell is empty.
std::vector<Cell> TappedGroup(const Grid<int>& board, Cell cell);

// The tapped brick's number after its merge: one more, held at the top of int.
int Grown(int number);
// A merge scores the grown number, whatever the group's size.
int ScoreAfterMerge(int score, int grown);

struct Merge {
    std::vector<Cell> group;  // tapped cell first; empty when nothing merged
    int grown = 0;            // the tapped brick's new number
};
// Merges the group at `tap` into the tapped brick: the other members' cells empty and the
// tapped brick grows. A tap on a lone brick changes nothing.
Merge MergeAt(Grid<int>& board, Cell tap);

// Lets every brick fall as far as the empty cells below it allow. Columns go left to right
// and each bottom up, and the board changes as it goes, so every brick lands on the ones
// already fallen. One entry per brick in that order, those that stay included, since the
// whole board settles together. Bricks never move sideways.
std::vector<Fall> Settle(Grid<int>& board);

// The number of a new brick: the highest on the board (0 when empty), clamped to 4..6,
// bounds the draw. Up to 4 gives 1-3, a 5 gives 1-4, 6 or more gives 1-5.
int GetRandomNumber(const Grid<int>& board, const Draw& draw);

// Fills every empty cell, rows bottom up and left to right within a row, each number drawn
// on the board as filled so far. The placements come in that order, so the first one is in
// the lowest row that had a hole.
std::vector<Placement> Refill(Grid<int>& board, const Draw& draw);

// A fresh board of `size`, drawn column by column and bottom up within a column.
Grid<int> StartingBoard(Cell size, const Draw& draw);

// True when no two equal bricks touch.
bool IsGameOver(const Grid<int>& board);

}  // namespace game::rules::grouptap
