#pragma once
// The falling-bricks game as a value: a board, its falling brick and preview, the score and the
// game's own generator; a move is where the falling brick comes to rest, and applying it plays
// the whole landing (merges, falls, coins, the next brick) at once. Time belongs to the
// controller: how the brick was steered there does not matter, only that it could get there.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "board/Cell.hpp"
#include "board/Grid.hpp"
#include "games/falling/rules/Rules.hpp"
#include "rules/GameLog.hpp"
#include "rules/GameRandom.hpp"

namespace game::rules::falling {

// The settings that change the play.
struct Config {
    Cell bricksCount{5, 8};
    // The chance that a merging stage wins a coin.
    float coinProbability = 0.1f;

    // The carousel's game, the only one a log may prove.
    static Config Standard() { return {}; }
    Json ToJson() const;
    // Lenient: absent or mistyped members keep the standard values; a size is at least 1 x 1.
    static Config FromJson(const Json& j);
    bool operator==(const Config&) const = default;
};

struct State {
    Config config;
    // The resting bricks (0 for an empty cell); the falling brick is not among them.
    Grid<int> board;
    // The falling brick: its cell and number; number 0 once the game is over.
    Cell current;
    int falling = 0;
    // The number of the brick after it.
    int next = 2;
    int score = 0;
    GameRandom random;

    // The board with the falling brick on it, as a record saves it.
    Grid<int> Field() const;
    // {"field":[...],"currentBrick":[x,y],"nextBrick":n,"score":n}, and "over":true once over;
    // the field holds the falling brick and is flattened like a saved board. The generator is
    // not written: a log's seed carries it.
    Json ToJson() const;
    // Lenient: absent or mistyped members keep their defaults and bad numbers read as empty
    // cells; nothing when `j` is not an object or its field is not of the config's size. A
    // falling brick on no brick of the field means the game is over.
    static std::optional<State> FromJson(const Config& config, const Json& j, std::string* why = nullptr);
    bool operator==(const State& o) const {
        return config == o.config && board == o.board && current == o.current && falling == o.falling &&
               next == o.next && score == o.score && random.State() == o.random.State();
    }
};

// Where the falling brick comes to rest: [x, y].
struct Move {
    Cell at;

    Json ToJson() const;
    static std::optional<Move> FromJson(const Json& j);
    bool operator==(const Move&) const = default;
};

// One landing as the controller shows it, in order: the brick rests at `landed`, the stages
// of its chain merge and fall (each stage's coin roll in `Stage::coin`), then `entered` comes in
// at the entry cell, or nothing when there is no room and the game is over.
struct Turn {
    Cell landed;
    // The landed brick's number.
    int number = 0;
    std::vector<Stage> stages;
    int entered = 0;
    State state;
};

// A fresh board from `seed`: the falling brick at the entry cell, one of each power from 2 in
// the bottom row, the preview.
State Deal(const Config& config, std::uint64_t seed);
// The state of a stored game: `field` holds the falling brick at `current`. A missing preview
// is drawn, and a missing falling brick is replaced as after a landing (the game may end
// there), all from `seed`. A field not of the config's size gives an empty board.
State Restore(const Config& config, Grid<int> field, Cell current, int next, int score, std::uint64_t seed);

bool IsOver(const State& state);
// The cells the falling brick can get to by steps sideways and down over empty cells.
std::vector<Cell> Reachable(const State& state);
bool CanReach(const State& state, Cell cell);
// Where the falling brick can come to rest: the cells it can get to with the floor or a
// brick right below.
std::vector<Cell> Landings(const State& state);
// Whether `move` can be played; when not, `why` says why.
bool IsLegal(const State& state, const Move& move, std::string* why = nullptr);
// Plays a legal move.
Turn Apply(const State& state, const Move& move);

}  // namespace game::rules::falling
