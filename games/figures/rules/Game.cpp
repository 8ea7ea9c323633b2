#include "games/figures/rules/Game.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "board/Saturate.hpp"
#include "games/figures/rules/Figures1010.hpp"

namespace game::rules::figures {

namespace {

constexpr int kShapeCount = static_cast<int>(Figures1010::Figures.size());
// Past any board a screen shows; keeps a log's config from asking for a huge one.
constexpr int kMaxSide = 64;
constexpr int kMaxSlots = 16;

// One integer draw of the game, or the script's next value in its place.
int Draw(GameRandom& random, DrawScript* script, int maxExclusive) {
    const int drawn = random.Range(0, maxExclusive);
    if (!script || script->empty()) return drawn;
    const int scripted = script->front();
    script->pop_front();
    return std::clamp(scripted, 0, std::max(maxExclusive - 1, 0));
}

bool Fail(std::string* why, std::string reason) {
    if (why) *why = std::move(reason);
    return false;
}

std::string CellText(Cell c) { return "(" + std::to_string(c.x) + ", " + std::to_string(c.y) + ")"; }

// A whole number that fits an int, or nothing.
std::optional<int> Int(const Json& j) {
    if (!j.is_number_integer()) return std::nullopt;
    if (j.is_number_unsigned()) {
        const auto v = j.get<std::uint64_t>();
        if (v > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) return std::nullopt;
        return static_cast<int>(v);
    }
    const auto v = j.get<std::int64_t>();
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return std::nullopt;
    return static_cast<int>(v);
}

// The member as an int, clamped, or `fallback` when it is absent or no whole number.
int IntMember(const Json& j, const char* name, int fallback) {
    const auto it = j.find(name);
    if (it == j.end() || !it->is_number()) return fallback;
    if (it->is_number_float()) {
        const double d = it->get<double>();
        if (!std::isfinite(d) || d != std::floor(d)) return fallback;
        return ClampToInt(static_cast<std::int64_t>(std::clamp(d, -9e18, 9e18)));
    }
    if (it->is_number_unsigned())
        return ClampToInt(
            static_cast<std::int64_t>(std::min<std::uint64_t>(it->get<std::uint64_t>(), 1ull << 62)));
    return ClampToInt(it->get<std::int64_t>());
}

}  // namespace

// ---------------------------------------------------------------- config

Json Config::ToJson() const {
    // Millionths, so 0.1f reads 0.1 and not the float's long tail.
    const double chance = std::round(static_cast<double>(coinProbability) * 1e6) / 1e6;
    return {{"w", size.x},
            {"h", size.y},
            {"slots", slots},
            {"startingBricks", startingBricks},
            {"coinProbability", chance}};
}

Config Config::FromJson(const Json& j) {
    Config c;
    if (!j.is_object()) return c;
    c.size = {std::clamp(IntMember(j, "w", c.size.x), 0, kMaxSide),
              std::clamp(IntMember(j, "h", c.size.y), 0, kMaxSide)};
    c.slots = std::clamp(IntMember(j, "slots", c.slots), 0, kMaxSlots);
    c.startingBricks = std::clamp(IntMember(j, "startingBricks", c.startingBricks), 0, kMaxSide * kMaxSide);
    if (const auto it = j.find("coinProbability"); it != j.end() && it->is_number()) {
        const double p = it->get<double>();
        if (std::isfinite(p)) c.coinProbability = static_cast<float>(std::clamp(p, 0.0, 1.0));
    }
    return c;
}

// ---------------------------------------------------------------- state

std::optional<Figure> State::Waiting(int slot) const {
    if (slot < 0 || slot >= Slots() || slot >= static_cast<int>(figureRotations.size())) return std::nullopt;
    const int shape = figures[static_cast<size_t>(slot)];
    if (!IsShape(shape)) return std::nullopt;
    return Figure{shape, figureRotations[static_cast<size_t>(slot)]};
}

Json State::ToJson() const {
    // The board as one character a cell; every turn is a whole quarter, so whole degrees.
    std::string field(board.count(), '0');
    for (size_t i = 0; i < field.size(); ++i)
        if (board.begin()[static_cast<std::ptrdiff_t>(i)]) field[i] = '1';
    std::vector<int> turns;
    for (float t : figureRotations) turns.push_back(static_cast<int>(QuarterTurn(t)));
    return {{"field", std::move(field)}, {"score", score}, {"figures", figures}, {"figureRotations", turns}};
}

std::optional<State> State::Restore(const Config& config, const std::vector<std::int32_t>& field, int score,
                                    const std::vector<std::int32_t>& figures,
                                    const std::vector<float>& figureRotations, std::string* why) {
    State s;
    s.config = config;
    s.board = Grid<int>(config.size);
    const size_t slots = static_cast<size_t>(std::max(config.slots, 0));
    if (field.size() != s.board.count() || s.board.empty()) {
        Fail(why,
             "the board is not " + std::to_string(config.size.x) + " x " + std::to_string(config.size.y));
        return std::nullopt;
    }
    // Turns past the last slot are left over; too few leave a slot without one.
    if (figures.size() != slots || figureRotations.size() < slots) {
        Fail(why,
             "the tray has not one figure and one turn for each of its " + std::to_string(slots) + " slots");
        return std::nullopt;
    }
    if (std::any_of(figures.begin(), figures.end(), [](int f) { return f >= kShapeCount; })) {
        Fail(why, "a figure names no shape");
        return std::nullopt;
    }
    for (size_t i = 0; i < field.size(); ++i) s.board.begin()[static_cast<std::ptrdiff_t>(i)] = field[i] > 0;
    s.score = score;
    for (size_t i = 0; i < slots; ++i) {
        s.figures.push_back(figures[i] < 0 ? -1 : figures[i]);
        s.figureRotations.push_back(QuarterTurn(figureRotations[i]));
    }
    return s;
}

std::optional<State> State::FromJson(const Json& j, const Config& config, std::string* why) {
    if (!j.is_object()) {
        Fail(why, "the state is not an object");
        return std::nullopt;
    }
    // An entry that is not a whole number reads as a free cell, a missing figure, no turn.
    const auto ints = [&j](const char* name) {
        std::vector<std::int32_t> out;
        const auto it = j.find(name);
        if (it == j.end() || !it->is_array()) return out;
        for (const Json& v : *it) out.push_back(Int(v).value_or(v.is_number() ? 0 : -1));
        return out;
    };
    std::vector<float> turns;
    if (const auto it = j.find("figureRotations"); it != j.end() && it->is_array())
        for (const Json& v : *it)
            // Clamped first: a double past any float does not convert; QuarterTurn reads it as none.
            turns.push_back(v.is_number() ? static_cast<float>(std::clamp(v.get<double>(), -1e30, 1e30))
                                          : 0.f);
    std::vector<std::int32_t> field = ints("field");
    if (const auto it = j.find("field"); it != j.end() && it->is_string())
        for (char c : it->get_ref<const std::string&>()) field.push_back(c == '1');
    for (std::int32_t& v : field) v = std::max(v, 0);
    return Restore(config, field, IntMember(j, "score", 0), ints("figures"), turns, why);
}

// ---------------------------------------------------------------- dealing

void DealFigures(State& state, DrawScript* script) {
    const size_t slots = static_cast<size_t>(std::max(state.config.slots, 0));
    state.figures.assign(slots, -1);
    state.figureRotations.assign(slots, 0.f);
    for (size_t i = 0; i < slots; ++i) {
        state.figures[i] = Draw(state.random, script, kShapeCount);
        state.figureRotations[i] = 90.f * static_cast<float>(Draw(state.random, script, 4));
    }
}

State Deal(const Config& config, std::uint64_t seed, DrawScript* script) {
    State s;
    s.config = config;
    s.board = Grid<int>(config.size);
    s.random = GameRandom(seed);
    DealFigures(s, script);
    std::vector<Cell> free;
    free.reserve(s.board.count());
    for (Cell c : s.board.cells()) free.push_back(c);
    for (int i = 0; i < config.startingBricks && !free.empty(); ++i) {
        const int pick = Draw(s.random, script, static_cast<int>(free.size()));
        s.board[free[static_cast<size_t>(pick)]] = 1;
        free.erase(free.begin() + pick);
    }
    return s;
}

// ---------------------------------------------------------------- moves

Json Move::ToJson() const { return Json::array({slot, at.x, at.y}); }

std::optional<Move> Move::FromJson(const Json& j) {
    if (!j.is_array() || j.size() != 3) return std::nullopt;
    const auto slot = Int(j[0]), x = Int(j[1]), y = Int(j[2]);
    if (!slot || !x || !y) return std::nullopt;
    return Move{*slot, {*x, *y}};
}

bool IsLegal(const State& state, const Move& move, std::string* why) {
    if (move.slot < 0 || move.slot >= state.Slots())
        return Fail(why, "there is no slot " + std::to_string(move.slot));
    const std::optional<Figure> figure = state.Waiting(move.slot);
    if (!figure) return Fail(why, "slot " + std::to_string(move.slot) + " holds no figure");
    if (!Fits(state.board, *figure, move.at))
        return Fail(
            why, "the figure of slot " + std::to_string(move.slot) + " does not fit at " + CellText(move.at));
    return true;
}

Turn Apply(State state, const Move& move, DrawScript* script) {
    Turn t;
    t.move = move;
    t.scoreBefore = state.score;
    if (!IsLegal(state, move)) {
        t.state = std::move(state);
        return t;
    }
    const std::vector<Cell> cells = CellsAt(*state.Waiting(move.slot), move.at);
    t.placement = Place(state.board, cells);
    state.score = PlacementScore(state.score, t.placement);
    // Rolled on every placement, so the chance changes no later draw.
    t.coin = state.random.Value() < state.config.coinProbability;
    state.figures[static_cast<size_t>(move.slot)] = -1;
    if (std::all_of(state.figures.begin(), state.figures.end(), [](int f) { return f < 0; })) {
        DealFigures(state, script);
        t.dealt = true;
    }
    t.state = std::move(state);
    return t;
}

bool IsOver(const State& state) {
    for (int i = 0; i < state.Slots(); ++i)
        if (const std::optional<Figure> f = state.Waiting(i); f && FitsAnywhere(state.board, *f))
            return false;
    return true;
}

// ---------------------------------------------------------------- replay

Verdict ReplayTo(const GameLog& log, State& end, const Config& expected) {
    Verdict v;
    v.game = log.game;
    if (log.game != kGameId) {
        v.reason = "the log is of \"" + log.game + "\", not of \"" + std::string(kGameId) + "\"";
        return v;
    }
    const Config config = Config::FromJson(log.config);
    if (!log.config.is_object() || config != expected) {
        v.reason = "the config is not the game's own: " + log.config.dump();
        return v;
    }
    State state;
    if (log.start) {
        v.fromRecord = true;
        std::string why;
        std::optional<State> start = State::FromJson(*log.start, config, &why);
        if (!start) {
            v.reason = "the start is no state of the game: " + why;
            return v;
        }
        state = std::move(*start);
        state.random = GameRandom(log.seed);
    } else {
        state = Deal(config, log.seed);
    }
    for (size_t i = 0; i < log.moves.size(); ++i) {
        v.score = state.score;
        const std::optional<Move> move = Move::FromJson(log.moves[i]);
        std::string why;
        if (!move || !IsLegal(state, *move, &why)) {
            v.badMove = i;
            v.reason = move ? why : "not a move of [slot,x,y]: " + log.moves[i].dump();
            return v;
        }
        state = std::move(Apply(std::move(state), *move).state);
        v.moves = i + 1;
    }
    v.score = state.score;
    v.over = IsOver(state);
    v.ok = true;
    end = std::move(state);
    return v;
}

Verdict Replay(const GameLog& log) {
    State end;
    return ReplayTo(log, end);
}

}  // namespace game::rules::figures
