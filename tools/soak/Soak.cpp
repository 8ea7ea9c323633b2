#include "tools/soak/Soak.hpp"

#include <algorithm>
#include <set>

#include "app/RunRecord.hpp"
#include "core/GameState.hpp"
#include "core/UserProgress.hpp"
#include "core/UserProgressForTests.hpp"
#include "engine/Prefs.hpp"
#include "engine/SqlitePrefStore.hpp"
#include "games/figures/GameController1010.hpp"
#include "ui/Closable.hpp"
#include "ui/ThemeController.hpp"

namespace soak {
namespace {

using Json = nlohmann::ordered_json;

constexpr float kFrame = 1.f / 60.f;

bool PowerOfTwo(int n) { return n > 0 && (n & (n - 1)) == 0; }

std::vector<int> Field(const Json& s) { return s["field"].get<std::vector<int>>(); }

// ---------------------------------------------------------------- the bots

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
    for (int from : bricks) {
        std::vector<char> seen(static_cast<size_t>(w * h), 0);
        std::vector<int> queue{from}, reached;
        seen[static_cast<size_t>(from)] = 1;
        for (size_t q = 0; q < queue.size(); ++q) {
            const int x = queue[q] / h, y = queue[q] % h;
            const int next[4][2] = {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}};
            for (auto& n : next) {
                if (n[0] < 0 || n[1] < 0 || n[0] >= w || n[1] >= h) continue;
                const int i = n[0] * h + n[1];
                if (seen[static_cast<size_t>(i)] || f[static_cast<size_t>(i)]) continue;
                seen[static_cast<size_t>(i)] = 1;
                queue.push_back(i);
                reached.push_back(i);
            }
        }
        if (reached.empty()) continue;
        const int to = reached[static_cast<size_t>(t.Draw(static_cast<int>(reached.size())))];
        t.TapCell({from / h, from % h});
        t.TapCell({to / h, to % h});
        return IsSet(t.State()["isAnimating"]);
    }
    return false;
}

// Taps a random brick that has an equal neighbour.
bool GroupTapTurn(Table& t) {
    const Json s = t.State();
    const int w = s["w"], h = s["h"];
    const auto f = Field(s);
    auto at = [&](int x, int y) {
        return x < 0 || y < 0 || x >= w || y >= h ? 0 : f[static_cast<size_t>(x * h + y)];
    };
    std::vector<game::Cell> pairs;
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y) {
            const int n = at(x, y);
            if (n && (at(x + 1, y) == n || at(x - 1, y) == n || at(x, y + 1) == n || at(x, y - 1) == n))
                pairs.push_back({x, y});
        }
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

// Drags a random waiting figure to random cells until one placement is taken (the game saves
// after each); false when no try of a few dozen fitted.
bool FiguresTurn(Table& t) {
    using Phase = engine::PointerInput::Phase;
    auto* g = dynamic_cast<game::GameController1010*>(t.Game());
    if (!g) return false;
    std::vector<int> waiting;
    for (int i = 0; i < 3; ++i)
        if (g->Slot(i) && !g->Slot(i)->bricks.empty()) waiting.push_back(i);
    if (waiting.empty()) return false;
    const int slot = waiting[static_cast<size_t>(t.Draw(static_cast<int>(waiting.size())))];
    const game::Cell size = g->BoardSize();
    for (int tries = 0; tries < 40; ++tries) {
        game::FigureController* s = g->Slot(slot);
        if (!s || s->bricks.empty()) return true;
        const std::string before = engine::Prefs::GetString("figures");
        t.Pointer({Phase::Down, g->PressPoint(*s), 0});
        t.Frames(12);  // grows to board scale
        const engine::Vec2 at = g->ReleasePoint(*s, {t.Draw(size.x), t.Draw(size.y)});
        t.Pointer({Phase::Move, at, 0});
        t.Frames(2);
        t.Pointer({Phase::Up, at, 0});
        t.Frames(20);
        if (engine::Prefs::GetString("figures") != before || t.State()["gameOver"].get<bool>()) return true;
        g = dynamic_cast<game::GameController1010*>(t.Game());
        if (!g) return false;
    }
    return false;
}

std::vector<std::string> PathCheck(Table& t) {
    std::vector<std::string> out;
    const Json s = t.State();
    if (s["gameOver"].get<bool>()) return out;
    const auto f = Field(s);
    if (std::find(f.begin(), f.end(), 0) == f.end())
        out.push_back("the board is full but the game is not over");
    for (const auto& n : s["next"])
        if (!n.is_number_integer() || !PowerOfTwo(n.get<int>()))
            out.push_back("a preview brick is " + n.dump());
    return out;
}

}  // namespace

bool IsSet(const Json& v) {
    if (v.is_boolean()) return v.get<bool>();
    if (v.is_number()) return v.get<double>() != 0;
    if (v.is_array() && !v.empty()) return IsSet(v[0]);
    return false;
}

std::vector<GameBot> DefaultBots() {
    auto positive = [](int n) { return n >= 1 && n < 10'000'000; };
    return {
        {"path", SquarePathTurn, PowerOfTwo, PathCheck},
        {"hex", PathTurn, PowerOfTwo, PathCheck},
        {"tap", GroupTapTurn, positive, nullptr},
        {"falling", FallingTurn, [](int n) { return n >= 2 && PowerOfTwo(n); }, FallingCheck},
        {"figures", FiguresTurn, [](int n) { return n == 1; }, nullptr},
    };
}

std::vector<SideAction> DefaultSideActions() {
    return {{"coins by key C", 300, [](Table& t) {
                 const int before = game::UserProgress::Current().Coins();
                 t.Key(engine::Key::C);
                 const int after = game::UserProgress::Current().Coins();
                 std::vector<std::string> out;
                 if (after != (before > 2147483647 - 500 ? 2147483647 : before + 500))
                     out.push_back(std::to_string(before) + " coins became " + std::to_string(after));
                 return out;
             }}};
}

// ---------------------------------------------------------------- the table

Table::Table(std::filesystem::path dataDir, std::uint64_t seed)
    : dir_(std::move(dataDir)), seed_(seed), bot_(seed * 2654435761u + 1) {
    Restart();
}

Table::~Table() {
    session_.reset();
    game::ResetUserProgressForTests();
    game::ThemeController::ResetInstance();
}

void Table::Restart() {
    Close();
    Open();
}

void Table::Close() {
    session_.reset();
    game::ResetUserProgressForTests();
    game::ThemeController::ResetInstance();
}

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
    engine::Object* o = engine::Find("GameSelector");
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

int Table::Draw(int n) {
    // splitmix64: the bots' choices stay apart from the game's own random numbers.
    std::uint64_t z = (bot_ += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    z ^= z >> 31;
    return n <= 1 ? 0 : static_cast<int>(z % static_cast<std::uint64_t>(n));
}

// ---------------------------------------------------------------- the run

namespace {

// The data folder, with the progress the options ask for stored before the first start.
std::filesystem::path Prepared(const std::filesystem::path& dir, const Options& o) {
    if (o.startCoins) {
        Json progress = {{"coins", *o.startCoins},
                         {"purchasedItems", Json::array()},
                         {"purchaseInProgress", Json::array()},
                         {"currentGameId", ""},
                         {"currentThemeId", ""}};
        engine::OpenPrefStore(dir)->SetString("UserProgress", progress.dump());
    }
    return dir;
}

class Runner {
  public:
    Runner(const std::filesystem::path& dir, const Options& o)
        : dir_(dir), o_(o), t_(Prepared(dir, o), o.seed) {}

    Report Go() {
        const Json start = t_.State();
        std::vector<const GameBot*> playable;
        for (const auto& id : start["games"]) {
            auto it =
                std::find_if(o_.bots.begin(), o_.bots.end(), [&](const GameBot& b) { return b.id == id; });
            if (it == o_.bots.end())
                r_.unplayed.push_back(id);
            else
                playable.push_back(&*it);
        }
        auto unfinished = [&] {
            std::vector<const GameBot*> left;
            for (auto* b : playable)
                if (r_.turns[b->id] < o_.turnsPerGame) left.push_back(b);
            return left;
        };
        for (auto left = unfinished(); !left.empty(); left = unfinished()) {
            const GameBot& bot = *left[static_cast<size_t>(t_.Draw(static_cast<int>(left.size())))];
            const int run = 1 + t_.Draw(40);
            if (!Show(bot.id)) continue;
            for (int k = 0; k < run && r_.turns[bot.id] < o_.turnsPerGame; ++k)
                if (!Turn(bot)) break;
        }
        return r_;
    }

  private:
    void Find(const std::string& game, const std::string& what) {
        // The same fault seen again is counted, not listed again.
        if (!seen_.insert(game + ": " + what.substr(0, 24)).second) {
            ++r_.findingsDropped;
            return;
        }
        if (r_.findings.size() >= 100) {
            ++r_.findingsDropped;
            return;
        }
        r_.findings.push_back({game, total_, what + " (before: " + trail_[game] + ")"});
    }

    // What happened to a game lately, told with its findings.
    void Note(const std::string& id, const std::string& what) {
        std::string& trail = trail_[id];
        trail += (trail.empty() ? "" : ", ") + what;
        if (trail.size() > 300) trail.erase(0, trail.find(", ", trail.size() - 300) + 2);
    }

    // Pages to the game by the paging buttons.
    bool Show(const std::string& id) {
        if (t_.GameId() != id) Note(id, "page to it");
        const bool forward = t_.Draw(2) == 0;
        for (int i = 0; i < 16 && t_.GameId() != id; ++i)
            if (!t_.TapObject(forward ? "navigation/next" : "navigation/previous")) break;
        if (t_.GameId() == id) return true;
        Find(id, "paging never showed the game");
        return false;
    }

    void Buy(const std::string& id) {
        auto* sel = t_.Selector();
        const game::Price price = sel->gamePresets[static_cast<size_t>(sel->CurrentGameIndex())]->price;
        if (price.type == game::PriceType::Coins) {
            for (int i = 0; i < 100 && game::UserProgress::Current().Coins() < price.value; ++i)
                t_.Key(engine::Key::C);
            // The offer's buttons follow the coins when the game is shown again.
            t_.TapObject("navigation/next");
            t_.TapObject("navigation/previous");
            if (t_.GameId() != id || !t_.TapObject("gamePurchase/buy")) {
                Find(id, "the buy button is not shown with " +
                             std::to_string(game::UserProgress::Current().Coins()) +
                             " coins for a price of " + std::to_string(price.value));
                return;
            }
            Note(id, "buy");
        } else {
            Note(id, "buy by key A");
            t_.Key(engine::Key::A);  // the purchase shortcut, until rewarded videos play here
        }
        t_.Frames(2);
        ++r_.purchases;
        if (t_.State()["locked"].get<bool>()) Find(id, "still locked after buying it");
    }

    void NewGame(const std::string& id, const char* button) {
        Note(id, std::string("tap ") + button);
        if (!t_.TapObject(button)) Find(id, std::string("no ") + button + " to tap");
        t_.Frames(2);
        last_.erase(id);
        ended_[id] = false;
        ++r_.games[id];
        Show(id);
    }

    // One settled turn with its checks; false when the run of turns should end.
    bool Turn(const GameBot& bot) {
        const std::string& id = bot.id;
        if (t_.GameId() != id && !Show(id)) return false;
        if (t_.State()["locked"].get<bool>()) Buy(id);
        if (t_.State()["locked"].get<bool>()) return false;
        if (ended_[id] && !t_.State()["gameOver"].get<bool>()) {
            // A finished game shown again starts afresh (its saved board was emptied).
            Note(id, "shown again after its end: a new game");
            ended_[id] = false;
            last_.erase(id);
            ++r_.games[id];
        }
        if (t_.State()["gameOver"].get<bool>()) {
            NewGame(id, "gameOver/playAgain");
            return t_.GameId() == id;
        }
        if (t_.Draw(400) == 0) {
            NewGame(id, "restartButton");
            return t_.GameId() == id;
        }
        for (const auto& a : o_.sideActions)
            if (a.run && t_.Draw(a.oneIn) == 0) {
                Note(id, a.name);
                for (auto& what : a.run(t_)) Find(id, a.name + ": " + what);
            }
        const Json before = t_.State();
        const bool moved = bot.turn(t_);
        if (!t_.Settle()) Find(id, "the game still runs a turn after 30 s");
        if (!moved && !t_.State()["gameOver"].get<bool>()) {
            // No move found (the hex bot's random tries can all miss; a square board can be
            // walled in): a fresh board goes on.
            ++r_.noMove[id];
            if (id == "tap") Find(id, "no two equal bricks touch, yet the game is not over");
            NewGame(id, "restartButton");
            return t_.GameId() == id;
        }
        before_ = before;
        ++r_.turns[id];
        ++total_;
        Note(id, "turn, score " + std::to_string(t_.State()["score"].get<int>()));
        Check(bot);
        if (o_.reopenEvery > 0 && total_ % o_.reopenEvery == 0) Reopen(bot);
        if (o_.progress && total_ % 1000 == 0) o_.progress(total_);
        return true;
    }

    void Check(const GameBot& bot) {
        const std::string& id = bot.id;
        const Json s = t_.State();
        if (s["game"] != id)
            return Find(id, "the shown game changed to " + s["game"].dump() + " during a turn");
        const auto live = Field(s);
        for (int n : live)
            if (n != 0 && !bot.validNumber(n)) {
                Find(id, "a brick of " + std::to_string(n) + " on the board");
                break;
            }
        if (live.size() != static_cast<size_t>(s["w"].get<int>() * s["h"].get<int>()))
            Find(id, "the board has " + std::to_string(live.size()) + " cells");
        const Json saved = Json::parse(engine::Prefs::GetString(id, "{}"), nullptr, false);
        const Json savedField = saved.is_object() ? saved.value("field", Json()) : Json();
        if (s["gameOver"].get<bool>()) {
            ended_[id] = true;
            if (savedField != Json::array())
                Find(id, "the game is over but its saved board is " + savedField.dump());
        } else if (savedField != Json(live)) {
            Find(id, "the saved board " + savedField.dump() + " is not the live board " + Json(live).dump());
        }
        const int score = s["score"], top = s["topScore"], coins = s["coins"];
        auto& last = last_[id];
        if (score < last.score)
            Find(id, "the score fell from " + std::to_string(last.score) + " to " + std::to_string(score));
        if (top < last.top)
            Find(id, "the top score fell from " + std::to_string(last.top) + " to " + std::to_string(top));
        if (top < score)
            Find(id, "the top score " + std::to_string(top) + " is below the score " + std::to_string(score));
        last = {score, top};
        if (coins < 0) Find(id, "coins are " + std::to_string(coins));
        if (bot.check)
            for (auto& what : bot.check(t_)) Find(id, what + "; the turn began on " + before_.dump());
    }

    // Closes the store, reads it back from disk and compares it with what the run held.
    void Reopen(const GameBot& bot) {
        for (const auto& b : o_.bots) Note(b.id, "reopen");
        ++r_.reopened;
        auto& progress = game::UserProgress::Current();
        const int coins = progress.Coins();
        std::map<std::string, Json> records;
        for (const auto& b : o_.bots)
            if (auto st = progress.GetGameState<game::GameState>(b.id))
                records[b.id] = {
                    {"score", st->Score()}, {"topScore", st->TopScore()}, {"field", st->GetField()}};
        const nlohmann::json held = app::StoreToJson(engine::Prefs::Store());
        const auto shownBefore = Field(t_.State());
        const bool overBefore = t_.State()["gameOver"].get<bool>();  // a finished game comes back fresh
        t_.Close();
        {
            auto disk = engine::OpenPrefStore(dir_);
            const nlohmann::json read = app::StoreToJson(*disk);
            for (const auto& e : held) {
                auto it = std::find_if(read.begin(), read.end(), [&](const auto& r) { return r[1] == e[1]; });
                if (it == read.end())
                    Find(bot.id, "the key " + e[1].dump() + " is gone after reopening the store");
                else if (*it != e)
                    Find(bot.id,
                         "the key " + e[1].dump() + " reads back as " + it->dump() + ", was " + e.dump());
            }
            const Json disk_progress = Json::parse(disk->GetString("UserProgress", "{}"), nullptr, false);
            if (!disk_progress.is_object() || disk_progress.value("coins", -1) != coins)
                Find(bot.id, "the stored coins are not the " + std::to_string(coins) + " in memory");
            for (const auto& [id, rec] : records) {
                const Json stored = Json::parse(disk->GetString(id, "{}"), nullptr, false);
                // A game shown but never played has no stored record yet.
                if (!disk->HasKey(id) && rec["score"] == 0 && rec["topScore"] == 0 && rec["field"].empty())
                    continue;
                // A game without a saved board starts afresh next time: only its top score lasts.
                const bool inPlay = !rec["field"].empty();
                for (const char* member : {"score", "topScore", "field"})
                    if ((inPlay || std::string(member) == "topScore") &&
                        (!stored.is_object() || stored.value(member, Json()) != rec[member]))
                        Find(id, std::string("the stored ") + member + " " +
                                     (stored.is_object() ? stored.value(member, Json()).dump() : "") +
                                     " is not the one in memory after reopening, " + rec[member].dump());
            }
            if (read.size() != held.size()) Find(bot.id, "the store holds other keys after reopening");
        }
        t_.Open();
        // The shown game comes back with its board.
        if (Show(bot.id) && !overBefore && Field(t_.State()) != shownBefore)
            Find(bot.id, "the board shown after reopening " + Json(Field(t_.State())).dump() +
                             " is not the one before " + Json(shownBefore).dump() + " (" + t_.State().dump() +
                             ")");
    }

    struct Scores {
        int score = 0, top = 0;
    };
    std::filesystem::path dir_;
    const Options& o_;
    Table t_;
    Report r_;
    long total_ = 0;
    std::map<std::string, std::string> trail_;
    std::map<std::string, Scores> last_;
    std::map<std::string, bool> ended_;
    std::set<std::string> seen_;
    Json before_;
};

}  // namespace

Report Run(const std::filesystem::path& dataDir, const Options& options) {
    Runner runner(dataDir, options);
    return runner.Go();
}

}  // namespace soak
