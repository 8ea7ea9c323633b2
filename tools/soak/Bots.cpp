#include "tools/soak/Bots.hpp"

#include <algorithm>
#include <cmath>

#include "engine/Engine.hpp"
#include "engine/Prefs.hpp"
#include "games/figures/rules/Rules.hpp"
#include "games/grouptap/rules/Rules.hpp"
#include "games/path/rules/Rules.hpp"

namespace tools::soak {
namespace {

// Selects a random brick and sends it to a random empty cell; a few tries, as a move
// without a path is refused.
bool PathTurn(Table& t) {
    for (int attempt = 0; attempt < 48; ++attempt) {
        const Json s = t.State();
        const int h = s["h"];
        const auto f = Field(s);
        std::vector<int> bricks, empty;
        for (int i = 0; i < static_cast<int>(f.size()); ++i)
            (f[static_cast<size_t>(i)] ? bricks : empty).push_back(i);
        if (bricks.empty() || empty.empty()) return false;
        const int from = bricks[static_cast<size_t>(t.Draw(static_cast<int>(bricks.size())))];
        const int to = empty[static_cast<size_t>(t.Draw(static_cast<int>(empty.size())))];
        t.TapCell({from / h, from % h});
        t.TapCell({to / h, to % h});
        if (IsSet(t.State()["isAnimating"])) return true;
    }
    return false;
}

// On the square board: a random brick and a random empty cell its path over empty cells
// reaches; false only when no brick can move at all.
bool SquarePathTurn(Table& t) {
    const Json s = t.State();
    const int w = s["w"], h = s["h"];
    const auto f = Field(s);
    std::vector<int> bricks;
    for (int i = 0; i < w * h; ++i)
        if (f[static_cast<size_t>(i)]) bricks.push_back(i);
    for (size_t k = bricks.size(); k > 1; --k)
        std::swap(bricks[k - 1], bricks[static_cast<size_t>(t.Draw(static_cast<int>(k)))]);
    const game::Grid<int> board = Board(s);
    for (int from : bricks) {
        const game::Cell start{from / h, from % h};
        const std::vector<game::Cell> reached =
            game::rules::path::ReachableCells(board, start, game::rules::path::Shape::Square);
        if (reached.empty()) continue;
        const game::Cell to = reached[static_cast<size_t>(t.Draw(static_cast<int>(reached.size())))];
        t.TapCell(start);
        t.TapCell(to);
        return IsSet(t.State()["isAnimating"]);
    }
    return false;
}

// Taps a random brick that has an equal neighbour.
bool GroupTapTurn(Table& t) {
    const Json s = t.State();
    const int w = s["w"], h = s["h"];
    const auto f = Field(s);
    game::Grid<int> board(w, h);
    for (game::Cell c : board.cells()) board[c] = f[board.indexOf(c)];
    std::vector<game::Cell> pairs;
    for (game::Cell c : board.cells())
        if (!game::rules::grouptap::TappedGroup(board, c).empty()) pairs.push_back(c);
    if (pairs.empty()) return false;
    t.TapCell(pairs[static_cast<size_t>(t.Draw(static_cast<int>(pairs.size())))]);
    return IsSet(t.State()["isAnimating"]);
}

// Steers the falling brick a few columns by the arrow keys, then drops it; now and then
// lets it fall on its own.
bool FallingTurn(Table& t) {
    const int moves = t.Draw(4);
    for (int i = 0; i < moves; ++i) t.Key(t.Draw(2) ? engine::Key::Left : engine::Key::Right);
    if (t.Draw(25) != 0) {
        t.Key(engine::Key::Down);
        return true;
    }
    // The game saves when a brick has landed: that ends a turn left to fall on its own.
    const std::string before = engine::Prefs::GetString("falling");
    for (int i = 0; i < 60 * 30; ++i) {
        if (engine::Prefs::GetString("falling") != before || t.State()["gameOver"].get<bool>()) return true;
        t.Frames(1);
    }
    return true;
}

std::vector<std::string> FallingCheck(Table& t) {
    std::vector<std::string> out;
    const Json s = t.State();
    if (s["gameOver"].get<bool>()) return out;
    const int w = s["w"], h = s["h"];
    const int x = s["currentBrick"][0], y = s["currentBrick"][1];
    if (x < 0 || y < 0 || x >= w || y >= h)
        out.push_back("the falling brick is off the board at (" + std::to_string(x) + ", " +
                      std::to_string(y) + ")");
    else if (Field(s)[static_cast<size_t>(x * h + y)] == 0)
        out.push_back("no brick stands where the falling brick is said to be");
    if (!PowerOfTwo(s["nextBrick"].get<int>())) out.push_back("the preview is " + s["nextBrick"].dump());
    return out;
}

struct FigureMove {
    int slot;
    game::Cell at;
};

// A drop onto cells the model found free that the game refused, told by the next check.
std::optional<FigureMove> refusedFit;

// Every (slot, corner cell) where a waiting figure fits as turned, by the rules on the board
// the game shows (not the game's own fit test).
std::vector<FigureMove> FittingMoves(const Json& s) {
    const int w = s["w"], h = s["h"];
    const auto f = Field(s);
    game::Grid<int> board(w, h);
    for (game::Cell c : board.cells()) board[c] = f[board.indexOf(c)];
    const auto figures = s["figures"].get<std::vector<int>>();
    const auto turns = s["figureRotations"].get<std::vector<float>>();
    std::vector<FigureMove> out;
    for (size_t i = 0; i < figures.size() && i < turns.size(); ++i)
        for (game::Cell c : board.cells())
            if (game::rules::figures::Fits(board, {figures[i], turns[i]}, c))
                out.push_back({static_cast<int>(i), c});
    return out;
}

// Drags a waiting figure to a cell where the model says it fits, now and then to a random
// cell (a refused drop glides back); false when the model finds no fit at all.
bool FiguresTurn(Table& t) {
    using Phase = engine::PointerInput::Phase;
    for (int tries = 0; tries < 8; ++tries) {
        game::BaseGameController* g = t.Game();
        if (!g) return false;
        const Json s = t.State();
        const auto moves = FittingMoves(s);
        if (moves.empty()) return false;
        FigureMove m = moves[static_cast<size_t>(t.Draw(static_cast<int>(moves.size())))];
        const bool anywhere = t.Draw(6) == 0;
        if (anywhere) m.at = {t.Draw(s["w"].get<int>()), t.Draw(s["h"].get<int>())};
        const std::optional<engine::Vec2> press = g->TrayPressPoint(m.slot);
        // Only a slot with its figure has a release point.
        if (!press || !g->TrayReleasePoint(m.slot, m.at)) return false;
        const std::string before = engine::Prefs::GetString("figures");
        t.Pointer({Phase::Down, *press, 0});
        t.Frames(12);  // grows to board scale
        const engine::Vec2 at = *g->TrayReleasePoint(m.slot, m.at);
        t.Pointer({Phase::Move, at, 0});
        t.Frames(2);
        t.Pointer({Phase::Up, at, 0});
        t.Frames(20);
        if (engine::Prefs::GetString("figures") != before || t.State()["gameOver"].get<bool>()) return true;
        if (!anywhere) {
            refusedFit = m;
            return true;
        }
    }
    return true;
}

// A figure game goes on exactly while a waiting figure fits somewhere, by the model.
std::vector<std::string> FiguresCheck(Table& t) {
    std::vector<std::string> out;
    const Json s = t.State();
    if (refusedFit)
        out.push_back("a drop of slot " + std::to_string(refusedFit->slot + 1) + " at (" +
                      std::to_string(refusedFit->at.x) + ", " + std::to_string(refusedFit->at.y) +
                      ") was refused though its cells are free");
    refusedFit.reset();
    const bool fits = !FittingMoves(s).empty();
    if (s["gameOver"].get<bool>() && fits) out.push_back("the game is over but a waiting figure fits");
    if (!s["gameOver"].get<bool>() && !fits)
        out.push_back("no waiting figure fits, yet the game is not over");
    return out;
}

std::vector<std::string> PathCheck(Table& t) {
    std::vector<std::string> out;
    const Json s = t.State();
    if (s["gameOver"].get<bool>()) return out;
    if (game::rules::path::IsGameOver(Board(s))) out.push_back("the board is full but the game is not over");
    for (const auto& n : s["next"])
        if (!n.is_number_integer() || !PowerOfTwo(n.get<int>()))
            out.push_back("a preview brick is " + n.dump());
    return out;
}

}  // namespace

std::vector<GameBot> DefaultBots() {
    auto positive = [](int n) { return n >= 1 && n < 10'000'000; };
    return {
        {"path", SquarePathTurn, PowerOfTwo, PathCheck, ""},
        {"hex", PathTurn, PowerOfTwo, PathCheck, ""},
        {"tap", GroupTapTurn, positive, nullptr, "no two equal bricks touch, yet the game is not over"},
        {"falling", FallingTurn, [](int n) { return n >= 2 && PowerOfTwo(n); }, FallingCheck, ""},
        {"figures", FiguresTurn, [](int n) { return n == 1; }, FiguresCheck,
         "no waiting figure fits, yet the game is not over"},
    };
}

}  // namespace tools::soak
