#pragma once
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "board/Cell.hpp"
#include "board/Grid.hpp"
#include "games/path/rules/Rules.hpp"
#include "rules/GameLog.hpp"
#include "rules/GameRandom.hpp"
#include "rules/Verify.hpp"

// The path-moving merge game as a value: a state, the moves it takes and the turns they make,
// for the square board ("path") and the hexagonal one ("hex"). Whoever shows a game plays each
// Turn back; a log of moves replays here alone.
namespace game::rules::path {

// What a game is played with. The log carries it, so a replay plays the same game.
struct Config {
    Cell size{9, 9};
    Shape shape = Shape::Square;
    // A group of one would merge with itself forever: at least 2.
    int bricksToMerge = 4;
    int nextBricksCount = 3;
    float coinProbability = 0.1f;

    // {"width":9,"height":9,"shape":"square","bricksToMerge":4,"nextBricksCount":3,
    //  "coinProbability":0.1...}
    Json ToJson() const;
    // Nothing, and `why` says what, unless every member is there with its type.
    static std::optional<Config> FromJson(const Json& j, std::string* why = nullptr);
    bool operator==(const Config&) const = default;
};

// The games that are played and proved: 9 x 9 squares, and 9 columns of 8 hexagons.
Config SquareConfig();
Config HexConfig();
// The game id a log names: "path" for squares, "hex" for hexagons.
std::string_view GameId(Shape shape);

// A game between turns.
struct State {
    Config config;
    // The numbers, 0 for an empty cell.
    Grid<int> board;
    int score = 0;
    // Index 0 drops first.
    std::vector<int> preview;
    GameRandom random;

    // {"board":[x-major numbers],"score":0,"preview":[1,2,4],"random":123}
    Json ToJson() const;
    // Leniently: a board of another size reads as empty, a preview of another length or with a
    // number below 1 is drawn afresh, an absent generator starts from `seed`.
    static State FromJson(const Config& config, const Json& j, std::uint64_t seed);
};

// Integer draws a test wants instead of the generator's, each taken as the rules take any draw
// (clamped where it indexes); the generator answers once they are spent.
using Script = std::deque<int>;

// A fresh game: the preview, then the five starting bricks on distinct cells, all from `seed`.
State Deal(const Config& config, std::uint64_t seed, Script* script = nullptr);
// A fresh preview, as a game loaded from its record draws.
void DrawPreview(State& state, Script* script = nullptr);

// Send the brick at `from` along a free path to the empty cell `to`.
struct Move {
    Cell from;
    Cell to;

    // [fx,fy,tx,ty]
    Json ToJson() const;
    static std::optional<Move> FromJson(const Json& j);
    bool operator==(const Move&) const = default;
};

// The log's entry for a game loaded from its record: no move, but a fresh preview.
inline constexpr std::string_view kLoaded = "load";

// Whether `move` can be played; `why` says why not.
bool IsLegal(const State& state, const Move& move, std::string* why = nullptr);

// The stages of a turn, each shown before the next. The moved brick's way, from its own cell
// to the target:
struct Travel {
    std::vector<Cell> path;
    int number = 0;
};
// (Merge, in Rules.hpp: a group merging into its survivor, with the score it brings the game
// to.) A merge's coin roll won, at the survivor's cell:
struct Coin {
    Cell at;
};
// The new preview, shown while the old one drops:
struct Preview {
    std::vector<int> numbers;
};
// A brick of the old preview dropping onto its cell:
struct Landing {
    Cell cell;
    int number = 0;
};
using Stage = std::variant<Travel, Merge, Coin, Preview, Landing>;

// One played move: the brick travels, then the merges its arrival sets off, each followed by
// its coin when one is won; or, when nothing merged, the new preview and the old preview's
// bricks landing one by one, each followed by its own merges and coins.
struct Turn {
    Move move;
    // Empty for a move that is not legal, which changes nothing.
    std::vector<Stage> stages;
    // Nothing merged on arrival, so the preview dropped.
    bool dropped = false;
    // A drop left no empty cell.
    bool over = false;
    State state;
};

// Plays `move` on a copy of `state`. Every draw (the new preview, each drop's cell, each coin
// roll) comes from the state's generator, after `script` where one is given.
Turn Apply(const State& state, const Move& move, Script* script = nullptr);

// No empty cell is left.
bool IsOver(const State& state);

// Replays a log of "path" or "hex" with these rules alone. Only the game's own standard
// config is accepted: a proof of a score is a proof of that game.
Verdict Replay(const GameLog& log);
// The same against `config` instead (boards of tests and tools, never a proof).
Verdict Replay(const GameLog& log, const Config& config);

}  // namespace game::rules::path
