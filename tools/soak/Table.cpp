#include "tools/soak/Table.hpp"

#include <algorithm>

#include "engine/Engine.hpp"
#include "engine/Prefs.hpp"
#include "engine/UI.hpp"
#include "engine/desktop/SqlitePrefStore.hpp"
#include "ui/Closable.hpp"
#include "ui/SceneNames.hpp"

namespace tools::soak {
namespace {

constexpr float kFrame = 1.f / 60.f;

}  // namespace

bool PowerOfTwo(int n) { return n > 0 && (n & (n - 1)) == 0; }

std::vector<int> Field(const Json& s) { return s["field"].get<std::vector<int>>(); }

// The flat field is already in grid order.
game::Grid<int> Board(const Json& s) {
    game::Grid<int> board(s["w"].get<int>(), s["h"].get<int>());
    const auto f = Field(s);
    if (f.size() == board.count()) std::copy(f.begin(), f.end(), board.begin());
    return board;
}

bool IsSet(const Json& v) {
    if (v.is_boolean()) return v.get<bool>();
    if (v.is_number()) return v.get<double>() != 0;
    if (v.is_array() && !v.empty()) return IsSet(v[0]);
    return false;
}

bool Shown(const std::string& path) {
    engine::Object* o = engine::Find(path);
    return o && o->activeInHierarchy();
}

std::string TextOf(const std::string& path) {
    engine::Object* o = engine::Find(path);
    auto* text = o ? o->GetComponent<engine::Text>() : nullptr;
    return text ? text->text : "(none)";
}

std::vector<std::string> Tally(Table& t, const Table::Video& v) {
    if (v.shown) {
        ++(v.ended ? t.counts.videosWatched : t.counts.videosClosedEarly);
        if (v.fallback) ++t.counts.fallbackVideos;
    }
    if (v.problem.empty()) return {};
    return {v.problem};
}

Table::Table(std::filesystem::path dataDir, std::uint64_t seed)
    : dir_(std::move(dataDir)), seed_(seed), bot_(seed * 2654435761u + 1) {
    Restart();
}

Table::~Table() { session_.reset(); }

void Table::Restart() {
    Close();
    Open();
}

void Table::Close() { session_.reset(); }

void Table::Open() {
    {
        // The bots play the games: past the first-start tutorial, with no interstitials and no
        // rating prompt between turns; a house ad shown at a start is closed.
        auto store = engine::OpenPrefStore(dir_);
        if (!store->HasKey("tutorialOn")) store->SetInt("tutorialOn", 1);
        if (!store->HasKey("noAds")) store->SetInt("noAds", 1);
        if (!store->HasKey("rateCheck")) store->SetInt("rateCheck", 1);
    }
    app::Options o;
    o.headless = true;
    o.seed = seed_++;  // each start deals other fresh boards
    o.dataDir = dir_.string();
    o.adVideoSeconds = kVideoSeconds;
    session_ = std::make_unique<app::Session>(o, false);
    Frames(1);
    CloseOverlays();
}

// A house ad comes up at some scene starts (a PLAY AGAIN or a restart reloads the scene) and
// pauses the game under it: the player closes it before going on.
void Table::CloseOverlays() {
    for (int i = 0; i < 4; ++i) {
        const game::Closable* top = game::Closable::Top();
        if (!top || top->layer != game::Closable::Layer::Overlay) return;
        game::Closable::CloseTop();
        Frames(1);
    }
}

game::GameSelector* Table::Selector() const {
    engine::Object* o = engine::Find(game::names::kGameSelector);
    return o ? o->GetComponent<game::GameSelector>() : nullptr;
}

game::BaseGameController* Table::Game() const {
    auto* sel = Selector();
    return sel ? sel->CurrentGame() : nullptr;
}

Json Table::State() const { return session_->State(); }

std::string Table::GameId() const { return State()["game"].get<std::string>(); }

void Table::Frames(int n) {
    for (int i = 0; i < n; ++i) session_->engine().Step(kFrame);
}

void Table::Tap(engine::Vec2 p) {
    session_->engine().PushPointer({engine::PointerInput::Phase::Down, p, 0});
    session_->engine().PushPointer({engine::PointerInput::Phase::Up, p, 0});
    Frames(1);
}

bool Table::TapObject(const std::string& path) {
    CloseOverlays();
    engine::Object* o = engine::Find(path);
    if (!o || !o->activeInHierarchy()) return false;
    Tap(o->rect().worldCenter());
    return true;
}

bool Table::TapCell(game::Cell c) {
    CloseOverlays();
    auto* g = Game();
    auto p = g ? g->CellScreenPosition(c) : std::nullopt;
    if (!p) return false;
    Tap(*p);
    return true;
}

void Table::Pointer(const engine::PointerInput& p) {
    CloseOverlays();
    session_->engine().PushPointer(p);
}

void Table::Key(engine::Key k) {
    CloseOverlays();
    session_->engine().PushKey(k);
    Frames(1);
}

bool Table::Settle(int limit) {
    for (int i = 0; i < limit; ++i) {
        const Json s = State();
        if (s["gameOver"].get<bool>() || s["locked"].get<bool>()) return true;
        if (!IsSet(s.value("isAnimating", Json(false))) && !IsSet(s.value("isFalling", Json(false))))
            return true;
        Frames(1);
    }
    return false;
}

Table::Video Table::WatchVideo(const std::string& button, bool toTheEnd, bool leaveOn) {
    Video v;
    // Tapped, or pressed by Enter once Tab has brought the focus ring to it.
    const std::string name = button.substr(button.rfind('/') + 1);
    if (Draw(4) == 0 ? !PressByKeys(name) : !TapObject(button)) {
        v.problem = "no " + button + " to press";
        return v;
    }
    const std::string overlay = State()["overlay"];
    v.fallback = overlay == "videoAd";
    if (overlay != "rewardedVideo" && !v.fallback) {
        v.problem = button + " brought up no video (overlay " + overlay + ")";
        return v;
    }
    v.shown = true;
    // Each network tells on its screen that the video has run to its end.
    const std::string countdown = v.fallback ? "videoAd/Countdown" : "rewardedVideo/Screen/Countdown";
    const std::string end = v.fallback ? "Finished" : "Reward earned";
    auto ended = [&] { return TextOf(countdown) == end; };
    const int length = static_cast<int>(std::ceil(kVideoSeconds * 60));
    if (toTheEnd) {
        for (int i = 0; i < 4 * length && !ended(); ++i) Frames(1);
        if (!ended()) v.problem = "the video has not ended after " + std::to_string(4 * length) + " frames";
    } else {
        Frames(Draw(length - 2));
        if (ended()) v.problem = "the video ended before its length";
    }
    v.ended = ended();
    if (leaveOn) return v;
    engine::Object* close = engine::Find(v.fallback ? "videoAdClose" : "rewardedVideoClose");
    if (Draw(4) == 0) {
        // The back key closes it as its button does.
        session_->engine().PushKey(engine::Key::Escape);
        Frames(1);
    } else if (!close || !close->activeInHierarchy()) {
        v.problem = "the video has no close button";
        CloseOverlays();
        return v;
    } else {
        Tap(close->rect().worldCenter());
    }
    Frames(1);
    if (State()["overlay"] != "none") v.problem = "the video is still shown after closing it";
    return v;
}

bool Table::PressByKeys(const std::string& name) {
    for (int i = 0; i < 24; ++i) {
        if (State().value("focus", "") == name) {
            Key(engine::Key::Enter);
            return true;
        }
        Key(engine::Key::Tab);
    }
    return false;
}

int Table::Draw(int n) {
    // splitmix64: the bots' choices stay apart from the game's own random numbers.
    std::uint64_t z = (bot_ += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    z ^= z >> 31;
    return n <= 1 ? 0 : static_cast<int>(z % static_cast<std::uint64_t>(n));
}

}  // namespace tools::soak
