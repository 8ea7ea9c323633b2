#include "games/grouptap/rules/Rules.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "board/Saturate.hpp"
#include "board/WaveAlgorithm.hpp"

namespace game::rules::grouptap {

namespace {

constexpr int kMaxSide = 64;

// A JSON integer as an int, held at the ends of int; nothing for any other value.
std::optional<int> IntOf(const Json& j) {
    if (j.is_number_unsigned()) {
        const std::uint64_t v = j.get<std::uint64_t>();
        return v > static_cast<std::uint64_t>(std::numeric_limits<int>::max())
                   ? std::numeric_limits<int>::max()
                   : static_cast<int>(v);
    }
    if (j.is_number_integer()) return ClampToInt(j.get<std::int64_t>());
    return std::nullopt;
}

// A JSON integer that fits an int; nothing otherwise.
std::optional<int> ExactIntOf(const Json& j) {
    const std::optional<int> v = IntOf(j);
    if (!v) return std::nullopt;
    if (j.is_number_unsigned() ? j.get<std::uint64_t>() != static_cast<std::uint64_t>(*v)
                               : j.get<std::int64_t>() != *v)
        return std::nullopt;
    return v;
}

std::string CellText(Cell c) { return "(" + std::to_string(c.x) + ", " + std::to_string(c.y) + ")"; }

// The start of a value's text, for a reason that names it.
std::string Excerpt(const Json& j) {
    constexpr std::size_t kLongest = 40;
    std::string text = j.dump();
    if (text.size() > kLongest) text = text.substr(0, kLongest) + "...";
    return text;
}

int Highest(const Grid<int>& board) {
    int highest = 0;
    for (int n : board) highest = std::max(highest, n);
    return highest;
}

// The exclusive top of a new number's draw on a board whose highest number is `highest`.
int NumberTop(int highest) { return std::clamp(highest, 4, 6); }

// Draws from the script while it lasts, then from the generator.
Draw DrawFrom(GameRandom& random, NumberScript* script) {
    return [&random, script](int min, int maxExclusive) {
        if (script && !script->empty()) {
            const int n = script->front();
            script->pop_front();
            return n;
        }
        return random.Range(min, maxExclusive);
    };
}

}  // namespace

Json Config::ToJson() const {
    Json j = Json::object();
    j["width"] = size.x;
    j["height"] = size.y;
    // Rounded, so 0.1f is written 0.1 and reads back as the same float.
    j["coinProbability"] = std::round(static_cast<double>(coinProbability) * 1e6) / 1e6;
    return j;
}

std::optional<Config> Config::FromJson(const Json& j, std::string* why) {
    auto refuse = [why](std::string reason) -> std::optional<Config> {
        if (why) *why = std::move(reason);
        return std::nullopt;
    };
    if (!j.is_object()) return refuse("the config is not an object");
    Config config;
    for (const auto& [name, side] :
         {std::pair{"width", &config.size.x}, std::pair{"height", &config.size.y}}) {
        auto it = j.find(name);
        if (it == j.end()) continue;
        const std::optional<int> v = ExactIntOf(*it);
        if (!v || *v < 1 || *v > kMaxSide)
            return refuse(std::string("\"") + name + "\" is not a whole number from 1 to " +
                          std::to_string(kMaxSide));
        *side = *v;
    }
    if (auto it = j.find("coinProbability"); it != j.end()) {
        if (!it->is_number()) return refuse("\"coinProbability\" is not a number");
        config.coinProbability = static_cast<float>(it->get<double>());
    }
    return config;
}

Json State::ToJson() const {
    Json j = Json::object();
    j["board"] = Json(std::vector<int>(board.begin(), board.end()));
    j["score"] = score;
    j["random"] = random.State();
    return j;
}

State State::FromJson(const Json& j, const Config& config) {
    State state;
    state.config = config;
    state.board = Grid<int>(config.size);
    if (!j.is_object()) return state;
    if (auto it = j.find("board"); it != j.end() && it->is_array() && it->size() == state.board.count()) {
        auto cell = state.board.begin();
        for (const Json& entry : *it) {
            const std::optional<int> n = IntOf(entry);
            *cell++ = n && *n > 0 ? *n : 0;
        }
    }
    if (auto it = j.find("score"); it != j.end())
        if (const std::optional<int> score = IntOf(*it)) state.score = *score;
    if (auto it = j.find("random"); it != j.end() && it->is_number_unsigned())
        state.random = GameRandom(it->get<std::uint64_t>());
    return state;
}

State Deal(const Config& config, std::uint64_t seed, NumberScript* script) {
    State state;
    state.config = config;
    state.random = GameRandom(seed);
    state.board = StartingBoard(config.size, DrawFrom(state.random, script));
    return state;
}

Json Move::ToJson() const { return Json::array({tap.x, tap.y}); }

std::optional<Move> Move::FromJson(const Json& j) {
    if (!j.is_array() || j.size() != 2) return std::nullopt;
    const std::optional<int> x = ExactIntOf(j[0]);
    const std::optional<int> y = ExactIntOf(j[1]);
    if (!x || !y) return std::nullopt;
    return Move{{*x, *y}};
}

std::string WhyIllegal(const State& state, const Move& move) {
    if (IsOver(state)) return "the game is over";
    if (!state.board.inBounds(move.tap)) return CellText(move.tap) + " is off the board";
    if (state.board[move.tap] == 0) return "no brick at " + CellText(move.tap);
    return {};
}

bool IsLegal(const State& state, const Move& move, std::string* why) {
    std::string reason = WhyIllegal(state, move);
    if (why) *why = reason;
    return reason.empty();
}

Turn Apply(const State& state, const Move& move, NumberScript* script) {
    Turn turn;
    turn.move = move;
    turn.state = state;
    turn.score = state.score;
    if (!IsLegal(state, move)) return turn;

    State& next = turn.state;
    Grid<int>& board = next.board;
    const Cell tap = move.tap;
    turn.group = TappedGroup(board, tap);
    if (turn.group.empty()) {
        turn.over = IsGameOver(board);
        return turn;
    }

    // The ways in are found while the whole group still stands.
    const int number = board[tap];
    const Cell size = board.size();
    turn.paths.reserve(turn.group.size() - 1);
    for (std::size_t i = 1; i < turn.group.size(); ++i) {
        std::vector<Cell> path = WaveAlgorithm::GetPath(
            board, turn.group[i], tap, [size](Cell c) { return SquareNeighbours(c, size); },
            [number](int n) { return n == number; });
        if (!path.empty()) path.erase(path.begin());
        turn.paths.push_back(std::move(path));
    }
    for (std::size_t i = 1; i < turn.group.size(); ++i) board[turn.group[i]] = 0;
    turn.grown = Grown(number);
    board[tap] = turn.grown;
    next.score = ScoreAfterMerge(next.score, turn.grown);
    turn.score = next.score;

    turn.coin = next.random.Value() < next.config.coinProbability;
    turn.falls = Settle(board);
    turn.placed = Refill(board, DrawFrom(next.random, script));
    turn.over = IsGameOver(board);
    return turn;
}

bool IsOver(const State& state) { return IsGameOver(state.board); }

Verdict Replay(const GameLog& log) { return ReplayAs(log, Config{}); }

Verdict ReplayAs(const GameLog& log, const Config& expected, State* end) {
    Verdict v;
    v.game = log.game;
    if (log.game != kGameId) {
        v.reason = "the log is of \"" + log.game + "\", not of \"" + std::string(kGameId) + "\"";
        return v;
    }
    std::string why;
    const std::optional<Config> config = Config::FromJson(log.config, &why);
    if (!config) {
        v.reason = why;
        return v;
    }
    if (!(*config == expected)) {
        v.reason = "the config " + Excerpt(log.config) + " is not the game's own " + expected.ToJson().dump();
        return v;
    }

    State state;
    if (log.start) {
        // A board kept from before logs were written: the seed starts the generator there.
        state = State::FromJson(*log.start, *config);
        state.random = GameRandom(log.seed);
        v.fromRecord = true;
    } else {
        state = Deal(*config, log.seed);
    }
    for (std::size_t i = 0; i < log.moves.size(); ++i) {
        const std::optional<Move> move = Move::FromJson(log.moves[i]);
        std::string illegal = move ? WhyIllegal(state, *move) : Excerpt(log.moves[i]) + " is not a tap [x,y]";
        if (!illegal.empty()) {
            v.badMove = i;
            v.reason = std::move(illegal);
            v.moves = i;
            v.score = state.score;
            if (end) *end = std::move(state);
            return v;
        }
        state = std::move(Apply(state, *move).state);
    }
    v.ok = true;
    v.moves = log.moves.size();
    v.score = state.score;
    v.over = IsOver(state);
    if (end) *end = std::move(state);
    return v;
}

std::vector<Cell> TappedGroup(const Grid<int>& board, Cell cell) {
    if (!board.inBounds(cell) || board[cell] == 0) return {};
    const int number = board[cell];
    std::vector<Cell> area = WaveAlgorithm::GetArea(
        board, cell, [size = board.size()](Cell c) { return SquareNeighbours(c, size); },
        [number](int n) { return n != 0 && n == number; });
    if (area.size() < kGroupSize) return {};
    return area;
}

int Grown(int number) { return SaturatingAdd(number, 1); }

int ScoreAfterMerge(int score, int grown) { return SaturatingAdd(score, grown); }

Merge MergeAt(Grid<int>& board, Cell tap) {
    Merge merge{TappedGroup(board, tap), 0};
    if (merge.group.empty()) return merge;
    merge.grown = Grown(board[tap]);
    for (Cell c : merge.group) board[c] = 0;
    board[tap] = merge.grown;
    return merge;
}

std::vector<Fall> Settle(Grid<int>& board) {
    std::vector<Fall> falls;
    falls.reserve(board.count());
    for (int x = 0; x < board.width(); ++x)
        for (int y = 0; y < board.height(); ++y) {
            const int number = board(x, y);
            if (number == 0) continue;
            int t = y;
            while (t > 0 && board(x, t - 1) == 0) --t;
            if (t < y) {
                board(x, y) = 0;
                board(x, t) = number;
            }
            falls.push_back({{x, y}, {x, t}});
        }
    return falls;
}

int GetRandomNumber(const Grid<int>& board, const Draw& draw) { return draw(1, NumberTop(Highest(board))); }

std::vector<Placement> Refill(Grid<int>& board, const Draw& draw) {
    std::vector<Placement> placed;
    // The highest number so far stands for a scan of the board before each draw.
    int highest = Highest(board);
    for (int y = 0; y < board.height(); ++y)
        for (int x = 0; x < board.width(); ++x) {
            if (board(x, y) != 0) continue;
            const int n = draw(1, NumberTop(highest));
            board(x, y) = n;
            highest = std::max(highest, n);
            placed.push_back({{x, y}, n});
        }
    return placed;
}

Grid<int> StartingBoard(Cell size, const Draw& draw) {
    Grid<int> board(size);
    int highest = 0;
    for (int& n : board) {
        n = draw(1, NumberTop(highest));
        highest = std::max(highest, n);
    }
    return board;
}

bool IsGameOver(const Grid<int>& board) {
    // Equal to finding a group at any cell: a group of two or more has a touching pair.
    for (int x = 0; x < board.width(); ++x)
        for (int y = 0; y < board.height(); ++y) {
            const int n = board(x, y);
            if (n == 0) continue;
            if (y + 1 < board.height() && board(x, y + 1) == n) return false;
            if (x + 1 < board.width() && board(x + 1, y) == n) return false;
        }
    return true;
}

}  // namespace game::rules::grouptap
