#include "games/path/rules/Game.hpp"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <utility>

#include "board/Saturate.hpp"

namespace game::rules::path {

namespace {

constexpr std::string_view kSquare = "square";
constexpr std::string_view kHexagonal = "hexagonal";

// The state's generator behind the rules' draws, after the script while it lasts.
Draw DrawFrom(GameRandom& random, Script* script) {
    return [&random, script](int maxExclusive) {
        if (script && !script->empty()) {
            const int v = script->front();
            script->pop_front();
            return v;
        }
        return random.Range(0, maxExclusive);
    };
}

std::optional<int> AsInt(const Json& n) {
    if (!n.is_number_integer()) return std::nullopt;
    if (n.is_number_unsigned()) {
        const auto v = n.get<std::uint64_t>();
        if (v > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) return std::nullopt;
        return static_cast<int>(v);
    }
    const auto v = n.get<std::int64_t>();
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return std::nullopt;
    return static_cast<int>(v);
}

std::optional<int> IntMember(const Json& j, const char* name) {
    const auto it = j.find(name);
    if (it == j.end()) return std::nullopt;
    return AsInt(*it);
}

bool Refuse(std::string* why, std::string reason) {
    if (why) *why = std::move(reason);
    return false;
}

std::string Where(Cell c) { return "(" + std::to_string(c.x) + ", " + std::to_string(c.y) + ")"; }

int BricksToMerge(const Config& c) { return std::max(c.bricksToMerge, 2); }

}  // namespace

Json Config::ToJson() const {
    Json j = Json::object();
    j["width"] = size.x;
    j["height"] = size.y;
    j["shape"] = shape == Shape::Hexagonal ? kHexagonal : kSquare;
    j["bricksToMerge"] = bricksToMerge;
    j["nextBricksCount"] = nextBricksCount;
    j["coinProbability"] = coinProbability;
    return j;
}

std::optional<Config> Config::FromJson(const Json& j, std::string* why) {
    const auto refuse = [why](std::string reason) -> std::optional<Config> {
        if (why) *why = std::move(reason);
        return std::nullopt;
    };
    if (!j.is_object()) return refuse("is not an object");
    Config c;
    const std::pair<const char*, int*> ints[] = {{"width", &c.size.x},
                                                 {"height", &c.size.y},
                                                 {"bricksToMerge", &c.bricksToMerge},
                                                 {"nextBricksCount", &c.nextBricksCount}};
    for (const auto& [name, into] : ints) {
        const std::optional<int> v = IntMember(j, name);
        if (!v) return refuse(std::string("has no whole number \"") + name + "\"");
        *into = *v;
    }
    const auto shape = j.find("shape");
    if (shape == j.end() || !shape->is_string()) return refuse("has no \"shape\"");
    if (*shape == kSquare)
        c.shape = Shape::Square;
    else if (*shape == kHexagonal)
        c.shape = Shape::Hexagonal;
    else
        return refuse("has a \"shape\" that is neither square nor hexagonal");
    const auto coin = j.find("coinProbability");
    if (coin == j.end() || !coin->is_number()) return refuse("has no number \"coinProbability\"");
    c.coinProbability = coin->get<float>();
    return c;
}

Config SquareConfig() { return Config{}; }

Config HexConfig() {
    Config c;
    c.size = {9, 8};
    c.shape = Shape::Hexagonal;
    return c;
}

std::string_view GameId(Shape shape) { return shape == Shape::Hexagonal ? "hex" : "path"; }

Json State::ToJson() const {
    Json j = Json::object();
    j["board"] = std::vector<int>(board.begin(), board.end());
    j["score"] = score;
    j["preview"] = preview;
    j["random"] = random.State();
    return j;
}

State State::FromJson(const Config& config, const Json& j, std::uint64_t seed) {
    State s;
    s.config = config;
    s.board = Grid<int>(config.size);
    s.random = GameRandom(seed);
    if (!j.is_object()) {
        DrawPreview(s);
        return s;
    }
    if (const auto b = j.find("board"); b != j.end() && b->is_array() && b->size() == s.board.count()) {
        auto out = s.board.begin();
        for (const Json& n : *b) {
            const std::int64_t v = n.is_number_integer() ? n.get<std::int64_t>() : 0;
            *out++ = v > 0 ? ClampToInt(v) : 0;
        }
    }
    if (const auto v = j.find("score"); v != j.end() && v->is_number_integer())
        s.score = ClampToInt(v->get<std::int64_t>());
    if (const auto r = j.find("random"); r != j.end() && r->is_number_unsigned())
        s.random = GameRandom(r->get<std::uint64_t>());
    bool previewRead = false;
    if (const auto p = j.find("preview");
        p != j.end() && p->is_array() &&
        p->size() == static_cast<std::size_t>(std::max(config.nextBricksCount, 0))) {
        previewRead = std::all_of(p->begin(), p->end(), [](const Json& n) {
            return n.is_number_integer() && n.get<std::int64_t>() > 0;
        });
        if (previewRead)
            for (const Json& n : *p) s.preview.push_back(ClampToInt(n.get<std::int64_t>()));
    }
    if (!previewRead) DrawPreview(s);
    return s;
}

State Deal(const Config& config, std::uint64_t seed, Script* script) {
    State s;
    s.config = config;
    s.config.bricksToMerge = BricksToMerge(config);
    s.config.nextBricksCount = std::max(config.nextBricksCount, 0);
    s.board = Grid<int>(config.size);
    s.random = GameRandom(seed);
    DrawPreview(s, script);
    for (const auto& [cell, number] : StartingBricks(s.board.size(), DrawFrom(s.random, script)))
        s.board[cell] = number;
    return s;
}

void DrawPreview(State& state, Script* script) {
    const Draw draw = DrawFrom(state.random, script);
    state.preview.clear();
    for (int i = 0; i < state.config.nextBricksCount; ++i) state.preview.push_back(PreviewNumber(draw));
}

Json Move::ToJson() const { return Json::array({from.x, from.y, to.x, to.y}); }

std::optional<Move> Move::FromJson(const Json& j) {
    if (!j.is_array() || j.size() != 4) return std::nullopt;
    int v[4];
    for (std::size_t i = 0; i < 4; ++i) {
        const std::optional<int> n = AsInt(j[i]);
        if (!n) return std::nullopt;
        v[i] = *n;
    }
    return Move{{v[0], v[1]}, {v[2], v[3]}};
}

bool IsLegal(const State& state, const Move& move, std::string* why) {
    const Grid<int>& b = state.board;
    if (IsOver(state)) return Refuse(why, "the game is over");
    if (!b.inBounds(move.from)) return Refuse(why, Where(move.from) + " is off the board");
    if (!b.inBounds(move.to)) return Refuse(why, Where(move.to) + " is off the board");
    if (b[move.from] == 0) return Refuse(why, "no brick stands at " + Where(move.from));
    if (b[move.to] != 0) return Refuse(why, Where(move.to) + " is not empty");
    if (FindPath(b, move.from, move.to, state.config.shape).size() < 2)
        return Refuse(why, "no free way leads from " + Where(move.from) + " to " + Where(move.to));
    return true;
}

Turn Apply(const State& state, const Move& move, Script* script) {
    Turn t;
    t.move = move;
    t.state = state;
    State& s = t.state;
    const Config& config = s.config;
    if (!s.board.inBounds(move.from) || !s.board.inBounds(move.to) || s.board[move.from] == 0 ||
        s.board[move.to] != 0)
        return t;
    std::vector<Cell> path = FindPath(s.board, move.from, move.to, config.shape);
    if (path.size() < 2) return t;
    const int number = s.board[move.from];
    s.board[move.from] = 0;
    s.board[move.to] = number;
    t.stages.emplace_back(Travel{std::move(path), number});

    // The coins are rolled once every cell is drawn, in the order the merges happen.
    const auto merge = [&t, &s, &config](Merge& m) {
        s.score = ScoreAfterMerge(s.score, m.merged);
        m.score = s.score;
        const Cell at = m.into;
        t.stages.emplace_back(std::move(m));
        if (s.random.Value() < config.coinProbability) t.stages.emplace_back(Coin{at});
    };
    const int bricksToMerge = BricksToMerge(config);
    std::vector<Merge> merges = ResolveMerges(s.board, move.to, bricksToMerge, config.shape);
    if (!merges.empty()) {
        for (Merge& m : merges) merge(m);
        return t;
    }
    // The new preview is drawn first: it shows while the old one drops.
    t.dropped = true;
    const std::vector<int> dropping = std::move(s.preview);
    DrawPreview(s, script);
    t.stages.emplace_back(Preview{s.preview});
    for (Drop& d : DropPreview(s.board, dropping, bricksToMerge, config.shape, DrawFrom(s.random, script))) {
        t.stages.emplace_back(Landing{d.cell, d.number});
        for (Merge& m : d.merges) merge(m);
    }
    t.over = IsOver(s);
    return t;
}

bool IsOver(const State& state) { return IsGameOver(state.board); }

Verdict Replay(const GameLog& log) {
    if (log.game == GameId(Shape::Square)) return Replay(log, SquareConfig());
    if (log.game == GameId(Shape::Hexagonal)) return Replay(log, HexConfig());
    Verdict v;
    v.game = log.game;
    v.reason = "no game is called \"" + log.game + "\"";
    return v;
}

Verdict Replay(const GameLog& log, const Config& standard) {
    Verdict v;
    v.game = log.game;
    if (log.game != GameId(standard.shape)) {
        v.reason = "a log of \"" + log.game + "\" is no game of " + std::string(GameId(standard.shape));
        return v;
    }
    std::string why;
    const std::optional<Config> config = Config::FromJson(log.config, &why);
    if (!config) {
        v.reason = "\"config\" " + why;
        return v;
    }
    if (!(*config == standard)) {
        v.reason = "\"config\" is not the standard one of \"" + log.game + "\": " + config->ToJson().dump();
        return v;
    }
    v.fromRecord = log.start.has_value();
    State s = log.start ? State::FromJson(standard, *log.start, log.seed) : Deal(standard, log.seed);
    for (std::size_t i = 0; i < log.moves.size(); ++i) {
        v.moves = i;
        v.score = s.score;
        const Json& entry = log.moves[i];
        if (entry.is_string() && entry.get_ref<const std::string&>() == kLoaded) {
            DrawPreview(s);
            continue;
        }
        const std::optional<Move> move = Move::FromJson(entry);
        if (!move) {
            v.badMove = i;
            v.reason = "it is not [fx,fy,tx,ty] but " + entry.dump().substr(0, 60);
            return v;
        }
        // A move that is not legal plays no stage; only then is it asked why.
        Turn t = Apply(s, *move);
        if (t.stages.empty()) {
            IsLegal(s, *move, &why);
            v.badMove = i;
            v.reason = why;
            return v;
        }
        s = std::move(t.state);
    }
    v.ok = true;
    v.moves = log.moves.size();
    v.score = s.score;
    v.over = IsOver(s);
    return v;
}

}  // namespace game::rules::path
