#include "games/falling/rules/Game.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <utility>

#include "board/Saturate.hpp"

namespace game::rules::falling {

namespace {

// A board this large is no game of ours; a config asking for more keeps the standard size.
constexpr int kMaxSide = 64;

Draw DrawFrom(GameRandom& random) {
    return [&random](int min, int maxExclusive) { return random.Range(min, maxExclusive); };
}

// The shortest decimal that reads back as the same float, so 0.1f is written as 0.1.
double ShortestDecimal(float f) {
    char text[32];
    for (int digits = 1; digits <= 9; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(f));
        if (std::strtof(text, nullptr) == f) break;
    }
    return std::strtod(text, nullptr);
}

std::optional<int> IntOf(const Json& j) {
    if (!j.is_number_integer()) return std::nullopt;
    if (j.is_number_unsigned())
        return ClampToInt(static_cast<std::int64_t>(
            std::min<std::uint64_t>(j.get<std::uint64_t>(), std::numeric_limits<std::int64_t>::max())));
    return ClampToInt(j.get<std::int64_t>());
}

std::optional<Cell> CellOf(const Json& j) {
    if (!j.is_array() || j.size() != 2) return std::nullopt;
    const auto x = IntOf(j[0]), y = IntOf(j[1]);
    if (!x || !y) return std::nullopt;
    return Cell{*x, *y};
}

const Json* Member(const Json& j, const char* name) {
    const auto it = j.find(name);
    return it == j.end() ? nullptr : &*it;
}

// The next brick comes in at the entry cell from the preview, which takes a new number; with
// the entry cell taken the game is over.
void Enter(State& s) {
    s.current = EntryCell(s.board.size());
    if (!HasRoomForNewBrick(s.board)) {
        s.falling = 0;
        return;
    }
    s.falling = s.next;
    s.next = NewBrickNumber(DrawFrom(s.random));
}

// Steps sideways and down over empty cells, from the falling brick's cell.
Grid<char> ReachMap(const State& s) {
    Grid<char> seen(s.board.size());
    if (IsOver(s) || !s.board.inBounds(s.current) || s.board[s.current] != 0) return seen;
    std::vector<Cell> todo{s.current};
    seen[s.current] = 1;
    while (!todo.empty()) {
        const Cell c = todo.back();
        todo.pop_back();
        for (const Cell n : {Cell{c.x - 1, c.y}, Cell{c.x + 1, c.y}, Cell{c.x, c.y - 1}}) {
            if (!s.board.inBounds(n) || seen[n] || s.board[n] != 0) continue;
            seen[n] = 1;
            todo.push_back(n);
        }
    }
    return seen;
}

bool Rests(const Grid<int>& board, Cell c) { return c.y == 0 || board(c.x, c.y - 1) != 0; }

std::string Where(Cell c) { return "(" + std::to_string(c.x) + ", " + std::to_string(c.y) + ")"; }

}  // namespace

// ---------------------------------------------------------------- config

Json Config::ToJson() const {
    Json j = Json::object();
    j["bricksCount"] = Json::array({bricksCount.x, bricksCount.y});
    j["coinProbability"] = ShortestDecimal(coinProbability);
    return j;
}

Config Config::FromJson(const Json& j) {
    Config c = Standard();
    if (!j.is_object()) return c;
    if (const Json* size = Member(j, "bricksCount"))
        if (const auto s = CellOf(*size); s && s->x >= 1 && s->y >= 1 && s->x <= kMaxSide && s->y <= kMaxSide)
            c.bricksCount = *s;
    if (const Json* p = Member(j, "coinProbability"))
        if (p->is_number()) c.coinProbability = static_cast<float>(p->get<double>());
    return c;
}

// ---------------------------------------------------------------- state

Grid<int> State::Field() const {
    Grid<int> field = board;
    if (falling > 0 && field.inBounds(current)) field[current] = falling;
    return field;
}

Json State::ToJson() const {
    Json j = Json::object();
    const Grid<int> field = Field();
    j["field"] = Json::array();
    for (int v : field) j["field"].push_back(v);
    j["currentBrick"] = Json::array({current.x, current.y});
    j["nextBrick"] = next;
    j["score"] = score;
    // Else the brick that took the entry cell would read as the falling one.
    if (falling <= 0) j["over"] = true;
    return j;
}

std::optional<State> State::FromJson(const Config& config, const Json& j, std::string* why) {
    const auto refuse = [why](const char* reason) -> std::optional<State> {
        if (why) *why = reason;
        return std::nullopt;
    };
    if (!j.is_object()) return refuse("the state is not an object");
    State s;
    s.config = config;
    s.board = Grid<int>(config.bricksCount);
    const Json* field = Member(j, "field");
    if (!field || !field->is_array() || field->size() != s.board.count())
        return refuse("the state's field is not a board of the game's size");
    auto cell = s.board.begin();
    for (const Json& v : *field) {
        const auto n = IntOf(v);
        *cell++ = n && *n > 0 ? *n : 0;
    }
    s.current = EntryCell(s.board.size());
    if (const Json* c = Member(j, "currentBrick"))
        if (const auto at = CellOf(*c)) s.current = *at;
    if (const Json* n = Member(j, "nextBrick"))
        if (const auto v = IntOf(*n); v && *v > 0) s.next = *v;
    if (const Json* n = Member(j, "score"))
        if (const auto v = IntOf(*n)) s.score = *v;
    const Json* over = Member(j, "over");
    const bool isOver = over && over->is_boolean() && over->get<bool>();
    if (!isOver && s.board.inBounds(s.current) && s.board[s.current] > 0) {
        s.falling = s.board[s.current];
        s.board[s.current] = 0;
    }
    return s;
}

// ---------------------------------------------------------------- moves

Json Move::ToJson() const { return Json::array({at.x, at.y}); }

std::optional<Move> Move::FromJson(const Json& j) {
    const auto at = CellOf(j);
    if (!at) return std::nullopt;
    return Move{*at};
}

// ---------------------------------------------------------------- play

State Deal(const Config& config, std::uint64_t seed) {
    State s;
    s.config = config;
    s.config.bricksCount = {std::max(config.bricksCount.x, 1), std::max(config.bricksCount.y, 1)};
    s.random = GameRandom(seed);
    s.board = Grid<int>(s.config.bricksCount);
    s.current = EntryCell(s.board.size());
    const Draw draw = DrawFrom(s.random);
    s.falling = NewBrickNumber(draw);
    const std::vector<int> row = StartingRow(s.board.width(), draw);
    for (int x = 0; x < s.board.width(); ++x)
        // A board one row high has its entry cell in the bottom row: the falling brick keeps it.
        if (Cell{x, 0} != s.current) s.board(x, 0) = row[static_cast<std::size_t>(x)];
    s.next = NewBrickNumber(draw);
    return s;
}

State Restore(const Config& config, Grid<int> field, Cell current, int next, int score, std::uint64_t seed) {
    State s;
    s.config = config;
    s.random = GameRandom(seed);
    s.board = field.size() == config.bricksCount ? std::move(field) : Grid<int>(config.bricksCount);
    for (int& v : s.board) v = std::max(v, 0);
    // As stored, even below 0: the game shows it and counts on from it.
    s.score = score;
    s.current = current;
    if (s.board.inBounds(current) && s.board[current] > 0) {
        s.falling = s.board[current];
        s.board[current] = 0;
    }
    s.next = next > 0 ? next : NewBrickNumber(DrawFrom(s.random));
    if (s.falling == 0) Enter(s);
    return s;
}

bool IsOver(const State& state) { return state.falling <= 0; }

std::vector<Cell> Reachable(const State& state) {
    const Grid<char> seen = ReachMap(state);
    std::vector<Cell> out;
    for (Cell c : seen.cells())
        if (seen[c]) out.push_back(c);
    return out;
}

bool CanReach(const State& state, Cell cell) {
    if (!state.board.inBounds(cell)) return false;
    return ReachMap(state)[cell] != 0;
}

std::vector<Cell> Landings(const State& state) {
    std::vector<Cell> out;
    for (Cell c : Reachable(state))
        if (Rests(state.board, c)) out.push_back(c);
    return out;
}

bool IsLegal(const State& state, const Move& move, std::string* why) {
    const auto refuse = [why](std::string reason) {
        if (why) *why = std::move(reason);
        return false;
    };
    const Cell at = move.at;
    if (IsOver(state)) return refuse("the game is over");
    if (!state.board.inBounds(at)) return refuse(Where(at) + " is off the board");
    if (state.board[at] != 0) return refuse(Where(at) + " holds a brick");
    if (!Rests(state.board, at)) return refuse("a brick at " + Where(at) + " would fall on");
    if (!CanReach(state, at)) return refuse("the falling brick cannot get to " + Where(at));
    return true;
}

Turn Apply(const State& state, const Move& move) {
    Turn turn;
    turn.state = state;
    State& s = turn.state;
    turn.landed = move.at;
    turn.number = s.falling;
    if (s.board.inBounds(move.at)) {
        s.board[move.at] = s.falling;
        turn.stages = Resolve(s.board, move.at);
    }
    s.falling = 0;
    for (Stage& stage : turn.stages) {
        for (const MergeGroup& g : stage.groups) s.score = ScoreAfter(s.score, g);
        // One roll a stage, whatever the chance, so the draws do not depend on it.
        stage.coin = s.random.Value() < s.config.coinProbability;
    }
    if (!turn.stages.empty()) s.board = turn.stages.back().settled;
    Enter(s);
    turn.entered = s.falling;
    return turn;
}

}  // namespace game::rules::falling
