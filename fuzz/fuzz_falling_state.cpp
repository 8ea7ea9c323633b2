// Builds a falling-bricks saved state from the bytes (board size, numbers, the falling
// brick's cell, the preview, scores, the stored speed; or, from one first byte in eight,
// raw record text), starts the game on it and plays it with the remaining bytes: arrow
// keys, swipes, column taps, short and long frames, frozen frames and waits for a landing.
// Whatever was stored, the game must keep its promises after every action, or this aborts:
// the falling brick is on the board on a brick while the game runs, the top score never
// trails, the speed stays in its range, every landing's chain ends on the board, score and
// speed the falling rules give for the board it landed on, a landing saves exactly the live
// board, the game never stalls, a reload restores what was saved, and the game's log replays
// to the score it shows. The rules themselves are checked by fuzz_falling_rules.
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
#include "games/falling/FallingTemplates.hpp"
#include "games/falling/GameController_2048Bricks.hpp"
#include "games/falling/rules/Replay.hpp"
#include "games/falling/rules/Rules.hpp"
#include "records/GameState.hpp"
#include "ui/CoinVFX.hpp"
#include "ui/ThemeController.hpp"
#include "ui/Themes.hpp"

namespace {

using game::Cell;
using game::GameController_2048Bricks;
using Controls = GameController_2048Bricks::Controls;
using Json = nlohmann::ordered_json;

constexpr const char* kId = "falling";
constexpr int kMaxWidth = 7;
constexpr int kMaxHeight = 9;

int CellValue(fuzzing::Bytes& in) {
    const int c = in.Byte() % 16;
    if (c < 7) return 0;
    switch (c) {
        case 7:
        case 8:
            return 2;
        case 9:
            return 4;
        case 10:
            return 1 << (1 + in.Below(30));
        case 11:
            return 1;
        case 12:
            return 3 + in.Below(100);
        case 13:
            return -1 - in.Below(1000);
        case 14:
            return std::numeric_limits<int>::max();
        default:
            return in.OddInt();
    }
}

float OddSpeed(fuzzing::Bytes& in) {
    switch (in.Below(10)) {
        case 0:
            return std::numeric_limits<float>::quiet_NaN();
        case 1:
            return std::numeric_limits<float>::infinity();
        case 2:
            return -std::numeric_limits<float>::infinity();
        case 3:
            return -1.f - static_cast<float>(in.Below(100));
        case 4:
            return 1e30f;
        case 5:
            return 0;
        case 6:
            return in.RawFloat();
        case 7:
            return 2.49f + 0.01f * static_cast<float>(in.Below(3));
        default:
            return 1.f + 0.1f * static_cast<float>(in.Below(20));
    }
}

// The record as the structured part of the bytes describes it.
std::string BuildRecord(fuzzing::Bytes& in, Cell size) {
    const int w = size.x, h = size.y;
    std::vector<int> field(static_cast<size_t>(w * h));
    for (int& v : field) v = CellValue(in);
    // Odd shapes of the record, in one input of two.
    const std::uint8_t odd = in.Byte();
    const auto has = [odd](int bit) { return (odd & 0x80) && (odd & (1 << bit)); };

    Cell current;
    switch (in.Below(8)) {
        case 0:
        case 1:
        case 2:
            current = {in.Below(w), in.Below(h)};
            break;
        case 3:
            current = {w / 2, h - 1};
            break;
        case 4:
            current = {in.Below(3) - 1 + (in.Bit() ? w : 0), in.Below(h)};
            break;
        case 5:
            current = {in.Below(w), in.Bit() ? -1 : h};
            break;
        default:
            current = {in.OddInt(), in.OddInt()};
            break;
    }
    // Most records have their falling brick on a brick, as the game saves them.
    if (current.x >= 0 && current.x < w && current.y >= 0 && current.y < h && in.Below(4) != 0) {
        int& v = field[static_cast<size_t>(current.x * h + current.y)];
        if (v <= 0) v = 2 << in.Below(5);
    }
    const int next = in.Bit() ? 2 << in.Below(5) : in.OddInt();

    Json j = Json::object();
    if (!has(0)) j["score"] = in.OddInt();
    if (!has(1)) j["topScore"] = in.OddInt();
    if (has(2)) {
        if (in.Bit())
            field.push_back(2);
        else
            field.pop_back();
    }
    if (has(3)) {
        Json f = Json::array();
        for (int v : field) f.push_back(in.Bit() ? Json(static_cast<double>(v) + 0.5) : Json(v));
        j["field"] = f;
    } else {
        j["field"] = field;
    }
    if (has(4))
        j["currentBrick"] = Json::array({current.x, current.y});
    else if (!has(5))
        j["currentBrick"] = {{"x", current.x}, {"y", current.y}};
    if (!has(6)) j["nextBrick"] = next;
    return j.dump();
}

using fuzzing::World;

class Run {
  public:
    Run(World& w, Cell size, Controls controls) : w_(w), size_(size), controls_(controls) {}

    void Start() {
        game::FallingSetup setup;
        setup.bricksCount = size_;
        setup.boardSize = {55.f * static_cast<float>(size_.x), 55.f * static_cast<float>(size_.y)};
        setup.controls = controls_;
        setup.sounds = false;
        auto* base = engine::Instantiate(game::FallingGameTemplate(setup));
        g_ = dynamic_cast<GameController_2048Bricks*>(base);
        Require(g_ != nullptr);
        g_->object().setName(kId);
        g_->GameOver.Add([this] { ++overs_; });
        overs_ = 0;
        chain_.reset();
        w_.eng.Step(0);
        score_ = g_->State()->Score();
        top_ = g_->State()->TopScore();
        Require(g_->BoardSize() == size_);
        // Tap mode has one touch column a board column, swipe mode none.
        Require(g_->Columns().size() == (controls_ == Controls::Tap ? static_cast<size_t>(size_.x) : 0u));
        Check();
    }

    void Stop() {
        if (g_) engine::Destroy(&g_->object());
        g_ = nullptr;
        w_.eng.Step(0);
    }

    void Play(fuzzing::Bytes& in) {
        for (int op = 0; op < 48 && !in.empty(); ++op) {
            switch (in.Below(10)) {
                case 0:
                    Key(engine::Key::Left);
                    break;
                case 1:
                    Key(engine::Key::Right);
                    break;
                case 2:
                    Key(engine::Key::Down);
                    break;
                case 3:
                    Swipe(static_cast<float>(static_cast<int>(in.Byte()) - 128) * 2.f, in.Bit());
                    break;
                case 4:
                    TapColumn(in.Below(size_.x), in.Bit() ? in.Below(size_.x) : -1);
                    break;
                case 5:
                    Frames(1 + in.Below(30), 1.f / 60);
                    break;
                case 6: {
                    static constexpr float kLong[] = {0.25f, 0.5f, 1.f, 3.f};
                    Frames(1, kLong[in.Below(4)]);
                    break;
                }
                case 7:
                    UntilLanded();
                    break;
                case 8:
                    Frozen();
                    break;
                default:
                    Frames(1 + in.Below(10), 0.1f);
                    break;
            }
        }
    }

    // The stored record, read again by a new game on a cleared cache, is the board it shows.
    void Reload() {
        const std::string text = engine::Prefs::GetString(kId);
        if (overs_ > 0 || text == initial_ || !engine::Prefs::HasKey(kId)) return;
        game::GameState2048Bricks saved;
        Require(saved.FromJson(text));
        Stop();
        w_.runtime.ReloadProgress();
        Start();
        Require(g_->State()->Score() == saved.Score());
        Require(g_->State()->TopScore() == saved.TopScore());
        const Cell c = saved.CurrentBrick();
        const std::vector<std::int32_t> field = saved.GetField();
        const bool onBrick = c.x >= 0 && c.x < size_.x && c.y >= 0 && c.y < size_.y &&
                             field.at(static_cast<size_t>(c.x * size_.y + c.y)) > 0;
        if (!onBrick || overs_ > 0) return;
        Require(g_->CurrentBrick() == c);
        Require(g_->NextNumber() == saved.NextBrick());
        Require(Flat() == field);
        // The game wrote this record, so its log proves it and is taken up as it is.
        Require(g_->Log().ToJsonValue() == saved.GetLog());
        RequireProvenLog();
    }

    void SetInitial(std::string text) { initial_ = std::move(text); }

  private:
    // The game's log replays with the rules alone to the score the game shows.
    void RequireProvenLog() const {
        const game::rules::falling::Replayed r =
            game::rules::falling::Play(g_->RulesState().config, g_->Log());
        Require(r.verdict.ok);
        Require(r.verdict.score == g_->State()->Score());
        Require(r.verdict.over == (overs_ > 0));
    }

    std::vector<std::int32_t> Flat() const {
        std::vector<std::int32_t> out(static_cast<size_t>(size_.x * size_.y), 0);
        const game::Grid<int> n = g_->Numbers();
        for (Cell c : n.cells()) out[static_cast<size_t>(c.x * size_.y + c.y)] = n[c];
        return out;
    }

    void Frames(int n, float dt) {
        for (int i = 0; i < n; ++i) {
            w_.eng.Step(dt);
            Check();
        }
    }

    void Key(engine::Key k) {
        w_.eng.PushKey(k);
        Frames(1, 1.f / 60);
    }

    engine::Vec2 BoardCenter() const {
        const auto a = g_->CellScreenPosition({0, 0});
        const auto b = g_->CellScreenPosition({size_.x - 1, size_.y - 1});
        Require(a && b);
        return (*a + *b) * 0.5f;
    }

    void Swipe(float dx, bool dragged) {
        using Phase = engine::PointerInput::Phase;
        const engine::Vec2 from = BoardCenter();
        const engine::Vec2 to = from + engine::Vec2{dx, 0};
        w_.eng.PushPointer({Phase::Down, from, 0});
        if (dragged) {
            Frames(1, 1.f / 60);
            w_.eng.PushPointer({Phase::Move, to, 0});
        }
        w_.eng.PushPointer({Phase::Up, to, 0});
        Frames(1, 1.f / 60);
    }

    void TapColumn(int column, int dragTo) {
        using Phase = engine::PointerInput::Phase;
        const auto at = [this](int x) {
            const auto p = g_->CellScreenPosition({x, size_.y / 2});
            Require(p.has_value());
            return *p;
        };
        w_.eng.PushPointer({Phase::Down, at(column), 0});
        Frames(1, 1.f / 60);
        const engine::Vec2 up = dragTo >= 0 ? at(dragTo) : at(column);
        if (dragTo >= 0) {
            w_.eng.PushPointer({Phase::Move, up, 0});
            Frames(1, 1.f / 60);
        }
        w_.eng.PushPointer({Phase::Up, up, 0});
        Frames(1, 1.f / 60);
    }

    // A running game lands its brick, merges and lets the next one in, or ends, in bounded
    // time; the landing's save is the live board.
    void UntilLanded() {
        if (overs_ > 0) return;
        bool sawChain = g_->IsAnimating();
        for (int i = 0; i < 1200; ++i) {
            w_.eng.Step(0.1f);
            Check();
            if (overs_ > 0) {
                // The finished log stays with the record.
                RequireProvenLog();
                game::GameState2048Bricks saved;
                Require(saved.FromJson(engine::Prefs::GetString(kId)));
                Require(saved.GetLog() == g_->Log().ToJsonValue());
                return;
            }
            if (g_->IsAnimating()) {
                sawChain = true;
            } else if (sawChain) {
                game::GameState2048Bricks saved;
                Require(saved.FromJson(engine::Prefs::GetString(kId)));
                Require(saved.GetField() == Flat());
                Require(saved.CurrentBrick() == g_->CurrentBrick());
                Require(saved.NextBrick() == g_->NextNumber());
                Require(saved.Score() == g_->State()->Score());
                RequireProvenLog();
                Require(saved.GetLog() == g_->Log().ToJsonValue());
                Require(saved.GetRandom() == g_->RulesState().random.State());
                return;
            }
        }
        std::abort();  // stalled
    }

    // With time stopped nothing moves, whatever is pressed.
    void Frozen() {
        const Cell c = g_->CurrentBrick();
        const game::Grid<int> before = g_->Numbers();
        engine::Time::setTimeScale(0);
        w_.eng.PushKey(engine::Key::Left);
        w_.eng.PushKey(engine::Key::Down);
        Frames(5, 0.5f);
        Require(g_->CurrentBrick() == c);
        Require(g_->Numbers().size() == before.size());
        for (Cell x : before.cells()) Require(g_->Numbers()[x] == before[x]);
        engine::Time::setTimeScale(1);
    }

    // What the rules say a landing's chain ends on, taken in the frame the brick lands (its
    // landing animation starts the chain a frame later at the earliest).
    struct Chain {
        game::Grid<int> board;
        int score = 0;
        float speed = 0;
    };

    void FollowChain() {
        if (!chain_ && overs_ == 0 && g_->IsAnimating()) {
            const std::vector<game::rules::falling::Stage> stages =
                game::rules::falling::Resolve(g_->Numbers(), g_->CurrentBrick());
            Chain c{stages.empty() ? g_->Numbers() : stages.back().settled,
                    game::rules::falling::ScoreAfter(g_->State()->Score(), stages), g_->speed};
            for (const game::rules::falling::Stage& s : stages)
                for (std::size_t i = 0; i < s.groups.size(); ++i)
                    c.speed = game::rules::falling::RaisedSpeed(c.speed);
            chain_ = std::move(c);
            return;
        }
        if (!chain_ || (g_->IsAnimating() && overs_ == 0)) return;
        // Over, or the next brick has entered at the entry cell.
        const game::Grid<int> live = g_->Numbers();
        const Cell entry = game::rules::falling::EntryCell(size_);
        for (Cell c : live.cells())
            if (overs_ > 0 || c != entry) Require(live[c] == chain_->board[c]);
        if (overs_ == 0) Require(chain_->board[entry] == 0 && live[entry] > 0);
        Require(g_->State()->Score() == chain_->score);
        Require(g_->speed == chain_->speed);
        score_ = chain_->score;
        chain_.reset();
    }

    void Check() {
        Require(overs_ <= 1);
        const auto& state = *g_->State();
        const int score = state.Score(), top = state.TopScore();
        Require(top >= top_ && top >= score && top >= 0);
        top_ = top;
        Require(std::isfinite(g_->speed) && g_->speed >= GameController_2048Bricks::kMinSpeed &&
                g_->speed <= GameController_2048Bricks::kMaxSpeed);
        FollowChain();
        // Only a chain scores.
        if (!chain_) Require(score == score_);
        if (overs_ == 0) {
            Require(g_->NextNumber() >= 1);
            if (!g_->IsAnimating()) Require(g_->BrickAt(g_->CurrentBrick()) != nullptr);
        } else {
            Require(g_->IsAnimating());
        }
        // Whatever the game writes reads back to the same text.
        const std::string text = engine::Prefs::GetString(kId);
        if (text != seen_ && text != initial_) {
            seen_ = text;
            game::GameState2048Bricks saved;
            Require(saved.FromJson(text) && saved.ToJson() == text);
            const std::vector<std::int32_t> field = saved.GetField();
            if (overs_ > 0)
                Require(field.empty());
            else
                Require(field.size() == static_cast<size_t>(size_.x * size_.y) && saved.NextBrick() >= 1);
            for (std::int32_t v : field) Require(v >= 0);
        }
    }

    World& w_;
    Cell size_;
    Controls controls_;
    GameController_2048Bricks* g_ = nullptr;
    int overs_ = 0;
    int score_ = 0;
    int top_ = 0;
    std::optional<Chain> chain_;
    std::string initial_;
    std::string seen_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    World world(size);
    fuzzing::Bytes in(data, size);
    const bool raw = in.Below(8) == 7;
    const Cell board{1 + in.Below(kMaxWidth), 1 + in.Below(kMaxHeight)};
    const Controls controls = in.Below(3) == 0 ? Controls::Tap : Controls::Swipe;

    const bool storeSpeed = in.Bit();
    const float speed = OddSpeed(in);
    if (storeSpeed)
        engine::Prefs::SetFloat(controls == Controls::Tap ? GameController_2048Bricks::kTapSpeedKey
                                                          : GameController_2048Bricks::kSwipeSpeedKey,
                                speed);
    const std::string record =
        raw ? in.Text(static_cast<size_t>(in.Byte()) + 256u * static_cast<size_t>(in.Below(4)))
            : BuildRecord(in, board);
    engine::Prefs::SetString(kId, record);

    Run run(world, board, controls);
    run.SetInitial(record);
    run.Start();
    run.Play(in);
    run.Reload();
    run.Stop();
    engine::Time::setTimeScale(1);
    engine::Log::Drain();
    return 0;
}
