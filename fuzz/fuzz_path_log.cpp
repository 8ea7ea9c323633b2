// Reads and replays path game logs. Text that starts with "{" is read as a log as it stands;
// any other input builds one: the square or the hexagonal game, a seed, now and then a stored
// start of odd numbers, and moves that are mostly legal (so replays get deep) mixed with odd
// ones and loads. Replaying must never crash, must give the same verdict from the log and
// from its text, must accept every log of legal moves and refuse the first other entry, and
// must end with a board of no negative number.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "FuzzBytes.hpp"
#include "games/path/rules/Game.hpp"
#include "rules/Verify.hpp"

namespace {

namespace path = game::rules::path;
using game::Cell;
using game::rules::Json;

#define Require(ok) Check_((ok), #ok, __LINE__)
void Check_(bool ok, const char* what, int line) {
    if (ok) return;
    std::fprintf(stderr, "fuzz_path_log.cpp:%d: broken: %s\n", line, what);
    std::abort();
}

constexpr int kMaxMoves = 48;

bool Same(const game::rules::Verdict& a, const game::rules::Verdict& b) {
    return a.ok == b.ok && a.game == b.game && a.moves == b.moves && a.score == b.score && a.over == b.over &&
           a.fromRecord == b.fromRecord && a.badMove == b.badMove && a.reason == b.reason;
}

void ReadText(const std::string& text) {
    const game::rules::Verdict v = game::rules::Verify(text);
    Require(!game::rules::Describe(v).empty());
    Require(Same(v, game::rules::Verify(text)));
    if (v.ok) Require(!v.badMove);
}

void Build(fuzzing::Bytes& in) {
    const path::Config config = in.Bit() ? path::HexConfig() : path::SquareConfig();
    game::rules::GameLog log;
    log.game = path::GameId(config.shape);
    log.config = config.ToJson();
    log.seed = static_cast<std::uint64_t>(in.Word()) << 32 | in.Word();
    path::State s;
    if (in.Below(4) == 0) {
        // A stored start: odd numbers on some cells, an odd score, maybe a preview.
        Json start = Json::object();
        std::vector<int> board(static_cast<std::size_t>(config.size.x * config.size.y), 0);
        for (int& n : board)
            if (in.Below(3) == 0) n = in.OddInt();
        start["board"] = board;
        start["score"] = in.OddInt();
        if (in.Bit()) start["preview"] = {in.OddInt(), in.OddInt(), in.OddInt()};
        log.start = start;
        s = path::State::FromJson(config, start, log.seed);
    } else {
        s = path::Deal(config, log.seed);
    }

    // Entries up to the first that is not legal; the rest follow as they come.
    std::optional<std::size_t> firstBad;
    const int moves = in.Below(kMaxMoves + 1);
    for (int i = 0; i < moves && !in.empty(); ++i) {
        const int kind = in.Below(16);
        if (kind == 0) {
            log.moves.emplace_back(path::kLoaded);
            if (!firstBad) path::DrawPreview(s);
            continue;
        }
        path::Move m{};
        if (kind == 1) {
            m = {{in.Below(12) - 1, in.Below(12) - 1}, {in.Below(12) - 1, in.Below(12) - 1}};
        } else {
            std::vector<path::Move> legal;
            if (!firstBad)
                for (Cell from : s.board.cells())
                    if (s.board[from] > 0)
                        for (Cell to : path::ReachableCells(s.board, from, config.shape))
                            legal.push_back({from, to});
            if (legal.empty()) {
                m = {{in.Below(9), in.Below(9)}, {in.Below(9), in.Below(9)}};
            } else {
                m = legal[static_cast<std::size_t>(in.Below(256)) % legal.size()];
            }
        }
        log.moves.push_back(m.ToJson());
        if (firstBad) continue;
        if (path::IsLegal(s, m)) {
            s = path::Apply(s, m).state;
        } else {
            firstBad = log.moves.size() - 1;
        }
    }

    const game::rules::Verdict v = game::rules::Verify(log);
    Require(Same(v, game::rules::Verify(log.ToJson())));
    Require(v.fromRecord == log.start.has_value());
    if (!firstBad) {
        Require(v.ok);
        Require(v.moves == log.moves.size());
        Require(v.score == s.score);
        Require(v.over == path::IsOver(s));
    } else {
        Require(!v.ok);
        Require(v.badMove == firstBad);
    }
    for (int n : s.board) Require(n >= 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0 && data[0] == '{') {
        ReadText(std::string(reinterpret_cast<const char*>(data), size));
        return 0;
    }
    fuzzing::Bytes in(data, size);
    Build(in);
    return 0;
}
