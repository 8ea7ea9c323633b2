// Builds a figure-game saved state from the bytes (board size and cells, the shape and the
// turn of each tray slot with missing, extra and out-of-range ones, scores near the limits;
// or, from one first byte in eight, raw record text), starts the game on it and plays it
// with the remaining bytes: drops through the slots' pointer handlers onto fitting and
// arbitrary cells, taps, the keyboard, short, long and frozen frames. After every action the
// game must keep its promises whatever was stored, or this aborts: the bricks held over the
// board cover exactly the rules' cells of the figure as turned, and a release places exactly
// the cells under the figure, all free, and leaves the board and the score the rules give;
// the score never falls or wraps; the tray shows what the game says is waiting; the game is
// over exactly when the rules say so; and what the game saves reads back to the same text
// and restores the same board. The rules themselves are held to a model in
// fuzz_figures_rules, which needs no scene.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/Engine.hpp"
#include "engine/Log.hpp"
#include "engine/MemoryPrefStore.hpp"
#include "engine/Prefs.hpp"
#include "engine/Random.hpp"
#include "engine/Time.hpp"
#include "fuzz/FuzzBytes.hpp"
#include "fuzz/FuzzGame.hpp"
#include "games/figures/FigureController.hpp"
#include "games/figures/FigureKeyboard.hpp"
#include "games/figures/FiguresTemplates.hpp"
#include "games/figures/GameController1010.hpp"
#include "games/figures/rules/Figures1010.hpp"
#include "games/figures/rules/Rules.hpp"
#include "records/GameState.hpp"
#include "ui/CoinVFX.hpp"
#include "ui/ThemeController.hpp"
#include "ui/Themes.hpp"

namespace {

using game::Cell;
using game::FigureController;
using game::GameController1010;
using game::Grid;
using Json = nlohmann::ordered_json;
using Phase = engine::PointerInput::Phase;
namespace rules = game::rules::figures;

constexpr const char* kId = "figures";
constexpr int kShapes = static_cast<int>(game::Figures1010::Figures.size());

// ---------------------------------------------------------------- the stored state

int CellValue(fuzzing::Bytes& in) {
    const int c = in.Byte() % 16;
    if (c < 6) return 0;
    if (c < 10) return 1;
    switch (c) {
        case 10:
            return 2;
        case 11:
            return -1;
        case 12:
            return std::numeric_limits<int>::max();
        case 13:
            return std::numeric_limits<int>::min();
        default:
            return in.OddInt();
    }
}

int Shape(fuzzing::Bytes& in) {
    const int c = in.Byte() % 16;
    if (c < 9) return in.Below(kShapes);
    switch (c) {
        case 9:
        case 10:
            return -1;
        case 11:
            return -2 - in.Below(100);
        case 12:
            return kShapes + in.Below(5);
        case 13:
            return std::numeric_limits<int>::max();
        case 14:
            return std::numeric_limits<int>::min();
        default:
            return in.OddInt();
    }
}

double Turn(fuzzing::Bytes& in) {
    const int c = in.Byte() % 16;
    if (c < 6) return 90.0 * in.Below(4);
    switch (c) {
        case 6:
            return -90.0 * in.Below(8);
        case 7:
            return 360.0 + 90.0 * in.Below(8);
        case 8:
            return in.Below(360);
        case 9: {
            static constexpr double kNearHalf[] = {44.9, 45, 45.1, 135.5, 224.99, -45};
            return kNearHalf[in.Below(6)];
        }
        case 10:
            return std::numeric_limits<double>::quiet_NaN();  // written as null
        case 11:
            return 1e30;
        case 12:
            return 1e39;  // beyond a float
        case 13:
            return in.RawFloat();
        case 14:
            return in.Bit() ? 999999.9 : 1000000.1;
        default:
            return -0.0;
    }
}

std::string BuildRecord(fuzzing::Bytes& in, Cell size, int slots) {
    std::vector<int> field(static_cast<size_t>(size.x * size.y));
    // Mostly the few values the game writes, so boards come close to full.
    const bool dense = in.Bit();
    for (int& v : field) v = dense ? (in.Below(5) != 0 ? 1 : 0) : CellValue(in);
    const std::uint8_t odd = in.Byte();
    const auto has = [odd](int bit) { return (odd & 0x80) && (odd & (1 << bit)); };

    auto count = [&in, slots](bool oddCount) {
        if (!oddCount) return slots;
        switch (in.Below(4)) {
            case 0:
                return 0;
            case 1:
                return slots - 1;
            default:
                return slots + 1 + in.Below(2);
        }
    };
    std::vector<int> figures(static_cast<size_t>(count(has(0))));
    for (int& f : figures) f = Shape(in);
    std::vector<double> turns(static_cast<size_t>(count(has(1))));
    for (double& t : turns) t = Turn(in);
    if (has(2)) {
        if (in.Bit() || field.empty())
            field.push_back(1);
        else
            field.pop_back();
    }

    Json j = Json::object();
    if (!has(3)) j["score"] = in.OddInt();
    if (!has(4)) j["topScore"] = in.OddInt();
    j["field"] = field;
    if (!has(5)) j["figures"] = figures;
    if (has(6))
        j["figureRotations"] = "90";
    else
        j["figureRotations"] = turns;
    return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

using Board = std::vector<int>;  // saved-board order: x * height + y

// ---------------------------------------------------------------- the run

using fuzzing::World;

class Run {
  public:
    Run(World& w, Cell size, int slots, std::string initial)
        : w_(w), size_(size), slots_(slots), initial_(std::move(initial)) {}

    void Start() {
        game::FiguresSetup setup;
        setup.bricksCount = size_;
        setup.boardSize = {40.f * static_cast<float>(size_.x), 40.f * static_cast<float>(size_.y)};
        setup.slots = slots_;
        setup.slotSpacing = slots_ > 3 ? 130.f : 175.f;
        setup.sounds = false;
        auto* base = engine::Instantiate(game::FiguresGameTemplate(setup));
        g_ = dynamic_cast<GameController1010*>(base);
        Require(g_ != nullptr);
        g_->object().setName(kId);
        g_->GameOver.Add([this] { ++overs_; });
        keyboard_ = g_->object().GetComponent<game::FigureKeyboard>();
        overs_ = 0;
        w_.eng.Step(1.f / 60);
        Require(g_->BoardSize() == size_ && g_->SlotCount() == slots_);
        score_ = g_->State()->Score();
        top_ = g_->State()->TopScore();
        Check(true);
    }

    void Stop() {
        if (g_) engine::Destroy(&g_->object());
        g_ = nullptr;
        w_.eng.Step(0);
    }

    void Play(fuzzing::Bytes& in) {
        for (int op = 0; op < 40 && !in.empty(); ++op) {
            switch (in.Below(10)) {
                case 0:
                case 1:
                case 2:
                    DropWhereItFits(in.Below(slots_), in.Byte());
                    break;
                case 3:
                    Drop(in.Below(slots_ + 1), {in.Below(size_.x + 4) - 2, in.Below(size_.y + 4) - 2},
                         in.Below(4));
                    break;
                case 4:
                    Drop(in.Below(slots_), {-1, -1}, in.Below(4), /*moved=*/false);
                    break;
                case 5: {
                    static constexpr engine::Key kKeys[] = {
                        engine::Key::Num1,  engine::Key::Num2,  engine::Key::Num3, engine::Key::Num4,
                        engine::Key::Left,  engine::Key::Right, engine::Key::Up,   engine::Key::Down,
                        engine::Key::Enter, engine::Key::Escape};
                    w_.eng.PushKey(kKeys[in.Below(10)]);
                    Frames(1 + in.Below(12), 1.f / 60);
                    break;
                }
                case 6:
                    Frames(1 + in.Below(20), 1.f / 60);
                    break;
                case 7:
                    Frozen(in.Below(slots_));
                    break;
                case 8: {
                    static constexpr float kLong[] = {0.1f, 0.5f, 2.f};
                    Frames(1, kLong[in.Below(3)]);
                    break;
                }
                default:
                    Drop(in.Below(slots_), {in.Below(size_.x), in.Below(size_.y)}, 0, true, 0.25f);
                    break;
            }
            Check(true);
        }
    }

    // A new game on a cleared cache, from what was saved, shows the saved board and tray.
    void Reload() {
        const std::string text = engine::Prefs::GetString(kId);
        if (overs_ > 0 || text == initial_ || !engine::Prefs::HasKey(kId)) return;
        game::GameState1010 saved;
        Require(saved.FromJson(text));
        Stop();
        w_.runtime.ReloadProgress();
        Start();
        if (overs_ > 0) return;
        const std::vector<std::int32_t> field = saved.GetField(), figures = saved.GetFigures();
        Require(Live() == Board(field.begin(), field.end()));
        Require(g_->Figures() == std::vector<int>(figures.begin(), figures.end()));
        Require(g_->FigureRotations() == saved.GetFigureRotations());
        Require(g_->State()->Score() == saved.Score() && g_->State()->TopScore() == saved.TopScore());
    }

  private:
    Board Live() const {
        const std::vector<int> n = g_->FieldNumbers();
        return {n.begin(), n.end()};
    }

    Grid<int> LiveGrid() const {
        const Board b = Live();
        Grid<int> g(size_);
        for (Cell c : g.cells()) g[c] = b[g.indexOf(c)];
        return g;
    }

    // The figure waiting in slot `i` as the game records it.
    rules::Figure FigureOf(int i) const {
        return {g_->Figures()[static_cast<size_t>(i)], g_->FigureRotations()[static_cast<size_t>(i)]};
    }

    int IndexOf(const FigureController* slot) const {
        for (int i = 0; i < slots_; ++i)
            if (g_->Slot(i) == slot) return i;
        return -1;
    }

    FigureController* Held() const {
        for (int i = 0; i < slots_; ++i)
            if (g_->Slot(i)->IsHeld()) return g_->Slot(i);
        return nullptr;
    }

    void Frames(int n, float dt) {
        for (int i = 0; i < n; ++i) {
            w_.eng.Step(dt);
            Check();
        }
    }

    // Ends any hold of the keyboard and lets every glide finish, so a pointer turn starts
    // from a resting tray.
    void Settle() {
        if (keyboard_) keyboard_->ReturnHeld();
        for (int i = 0; i < 30; ++i) {
            bool gliding = false;
            for (int s = 0; s < slots_; ++s) gliding = gliding || g_->Slot(s)->IsGliding();
            if (!gliding) break;
            Frames(1, 1.f / 60);
        }
    }

    // Presses slot `index`, lets it grow for `lift` frames (or one long one), drags it so the
    // figure's corner is over `cell` and lets go. The board after the release must be the
    // board before with exactly the cells under the figure added and full lines cleared.
    void Drop(int index, Cell cell, int lift, bool moved = true, float pressFrame = 1.f / 60) {
        if (index >= slots_) index = slots_ - 1;
        Settle();
        FigureController* slot = g_->Slot(index);
        engine::Vec2 at = g_->PressPoint(*slot);
        w_.eng.PushPointer({Phase::Down, at, 0});
        Frames(1, pressFrame);
        for (int i = 0; i < lift * 3; ++i) Frames(1, 1.f / 60);
        if (moved) {
            at = g_->ReleasePoint(*slot, cell);
            w_.eng.PushPointer({Phase::Move, at, 0});
            Frames(1, 1.f / 60);
        }
        Release(at);
    }

    // Picks the `pick`-th cell where the rules say the slot's figure fits, holds it until
    // grown and drops it there: the bricks must cover exactly the rules' cells, brick by brick.
    void DropWhereItFits(int index, int pick) {
        Settle();
        FigureController* slot = g_->Slot(index);
        const size_t i = static_cast<size_t>(index);
        if (g_->IsGameOver() || slot->bricks.empty() || i >= g_->Figures().size()) return;
        const rules::Figure figure = FigureOf(index);
        const Grid<int> board = LiveGrid();
        std::vector<Cell> spots;
        for (Cell c : board.cells())
            if (rules::Fits(board, figure, c)) spots.push_back(c);
        if (spots.empty()) return;
        const Cell at = spots[static_cast<size_t>(pick) % spots.size()];
        w_.eng.PushPointer({Phase::Down, g_->PressPoint(*slot), 0});
        Frames(1, 1.f / 60);
        for (int f = 0; f < 60 && slot->IsGliding(); ++f) Frames(1, 1.f / 60);
        const engine::Vec2 p = g_->ReleasePoint(*slot, at);
        // Far from the press first, so the drag starts whatever the target's distance.
        w_.eng.PushPointer({Phase::Move, g_->PressPoint(*slot) + engine::Vec2{0, 300}, 0});
        w_.eng.PushPointer({Phase::Move, p, 0});
        Frames(1, 1.f / 60);
        const auto under = g_->CellsUnder(*slot);
        Require(under.has_value() && *under == rules::CellsAt(figure, at));
        Release(p);
    }

    void Release(engine::Vec2 at) {
        FigureController* held = Held();
        const Board before = Live();
        const int score = g_->State()->Score();
        const std::vector<int> figures = g_->Figures();
        // What the release will place: the frame's input comes before anything moves.
        std::optional<std::vector<Cell>> placed;
        if (held && !held->bricks.empty() && !g_->IsGameOver()) placed = g_->CellsUnder(*held);
        const rules::Figure figure = held ? FigureOf(IndexOf(held)) : rules::Figure{};
        w_.eng.PushPointer({Phase::Up, at, 0});
        Frames(1, 1.f / 60);
        if (!placed) {
            Require(Live() == before && g_->State()->Score() == score);
            Require(g_->Figures() == figures);
            return;
        }
        Grid<int> model(size_);
        for (Cell c : model.cells()) model[c] = before[model.indexOf(c)];
        // Only onto free cells, and in the figure's own shape, however far it had grown.
        Require(rules::Fits(model, *placed));
        Cell corner = placed->front();
        for (Cell c : *placed) corner = {std::min(corner.x, c.x), std::min(corner.y, c.y)};
        Require(*placed == rules::CellsAt(figure, corner));
        const rules::Placement placement = rules::Place(model, *placed);
        Require(Live() == Board(model.begin(), model.end()));
        Require(g_->State()->Score() == rules::PlacementScore(score, placement));
    }

    // With time stopped a press gives no figure away and nothing changes.
    void Frozen(int index) {
        Settle();
        const Board before = Live();
        const std::vector<int> figures = g_->Figures();
        engine::Time::setTimeScale(0);
        FigureController* slot = g_->Slot(index);
        const engine::Vec2 p = g_->PressPoint(*slot);
        w_.eng.PushPointer({Phase::Down, p, 0});
        Frames(3, 0.5f);
        Require(!slot->IsHeld());
        w_.eng.PushPointer({Phase::Up, p, 0});
        Frames(1, 0.5f);
        Require(Live() == before && g_->Figures() == figures);
        engine::Time::setTimeScale(1);
        Frames(1, 1.f / 60);
    }

    // Every frame; `full` adds the game's fit test of each slot on every cell, once an action.
    void Check(bool full = false) {
        Require(overs_ <= 1 && (overs_ == 1) == g_->IsGameOver());
        const auto& state = *g_->State();
        const int score = state.Score(), top = state.TopScore();
        Require(score >= score_ && top >= top_ && top >= score && top >= 0);
        score_ = score;
        top_ = top;

        // The tray is what the game says waits, each slot with its shape's bricks.
        const std::vector<int>& figures = g_->Figures();
        const std::vector<float>& turns = g_->FigureRotations();
        Require(static_cast<int>(figures.size()) == slots_ && static_cast<int>(turns.size()) == slots_);
        const Board board = Live();
        const Grid<int> grid = LiveGrid();
        std::vector<rules::Figure> waiting;
        for (int i = 0; i < slots_; ++i) {
            const int f = figures[static_cast<size_t>(i)];
            const float t = turns[static_cast<size_t>(i)];
            Require(f >= -1 && f < kShapes);
            Require(t == 0 || t == 90 || t == 180 || t == 270);
            const FigureController& slot = *g_->Slot(i);
            if (f < 0) {
                Require(slot.bricks.empty());
                continue;
            }
            waiting.push_back({f, t});
            Require(static_cast<int>(slot.bricks.size()) ==
                    game::Figures1010::Figures[static_cast<size_t>(f)].BrickCount());
            if (full)
                for (Cell c : grid.cells())
                    Require(g_->IsCanPlaceFigure(c.x, c.y, slot) == rules::Fits(grid, waiting.back(), c));
        }
        Require(!waiting.empty());
        Require(g_->IsGameOver() == rules::IsGameOver(grid, waiting));

        const std::string text = engine::Prefs::GetString(kId);
        if (text != seen_ && text != initial_) {
            seen_ = text;
            game::GameState1010 saved;
            Require(saved.FromJson(text) && saved.ToJson() == text);
            const std::vector<std::int32_t> field = saved.GetField();
            if (g_->IsGameOver()) {
                Require(field.empty());
            } else {
                Require(field.size() == board.size());
                Require(static_cast<int>(saved.GetFigures().size()) == slots_);
                Require(static_cast<int>(saved.GetFigureRotations().size()) == slots_);
            }
            for (std::int32_t v : field) Require(v == 0 || v == 1);
        }
    }

    World& w_;
    Cell size_;
    int slots_;
    std::string initial_;
    GameController1010* g_ = nullptr;
    game::FigureKeyboard* keyboard_ = nullptr;
    int overs_ = 0;
    int score_ = 0;
    int top_ = 0;
    std::string seen_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    World world(size);
    fuzzing::Bytes in(data, size);
    const bool raw = in.Below(8) == 7;
    const Cell board{1 + in.Below(10), 1 + in.Below(10)};
    const int slots = in.Below(8) < 6 ? 3 : 1 + in.Below(4);

    const std::string record =
        raw ? in.Text(static_cast<size_t>(in.Byte()) + 256u * static_cast<size_t>(in.Below(4)))
            : BuildRecord(in, board, slots);
    engine::Prefs::SetString(kId, record);

    Run run(world, board, slots, record);
    run.Start();
    run.Play(in);
    run.Reload();
    run.Stop();
    engine::Time::setTimeScale(1);
    engine::Log::Drain();
    return 0;
}
