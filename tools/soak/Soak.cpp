#include "tools/soak/Soak.hpp"

#include <algorithm>
#include <cmath>
#include <set>

#include "app/RunRecord.hpp"
#include "board/Saturate.hpp"
#include "engine/Engine.hpp"
#include "engine/Prefs.hpp"
#include "engine/UI.hpp"
#include "engine/desktop/SqlitePrefStore.hpp"
#include "games/figures/rules/Rules.hpp"
#include "games/grouptap/rules/Rules.hpp"
#include "games/path/rules/Rules.hpp"
#include "records/GameState.hpp"
#include "records/UserProgress.hpp"
#include "shell/NumberedBrick.hpp"
#include "ui/Closable.hpp"
#include "ui/SetThemeColor.hpp"
#include "ui/ThemeController.hpp"

namespace tools::soak {
namespace {

using Json = nlohmann::ordered_json;

constexpr float kFrame = 1.f / 60.f;

bool PowerOfTwo(int n) { return n > 0 && (n & (n - 1)) == 0; }

std::vector<int> Field(const Json& s) { return s["field"].get<std::vector<int>>(); }

// The board of a state, for the rules: the flat field is already in grid order.
game::Grid<int> Board(const Json& s) {
    game::Grid<int> board(s["w"].get<int>(), s["h"].get<int>());
    const auto f = Field(s);
    if (f.size() == board.count()) std::copy(f.begin(), f.end(), board.begin());
    return board;
}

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
        if (!game::GroupTapRules::TappedGroup(board, c).empty()) pairs.push_back(c);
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
            if (game::figurerules::Fits(board, {figures[i], turns[i]}, c))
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

// ---------------------------------------------------------------- videos and themes

bool Shown(const std::string& path) {
    engine::Object* o = engine::Find(path);
    return o && o->activeInHierarchy();
}

std::string TextOf(const std::string& path) {
    engine::Object* o = engine::Find(path);
    auto* text = o ? o->GetComponent<engine::Text>() : nullptr;
    return text ? text->text : "(none)";
}

// Counts a video and returns what went wrong with it.
std::vector<std::string> Tally(Table& t, const Table::Video& v) {
    if (v.shown) {
        ++(v.ended ? t.counts.videosWatched : t.counts.videosClosedEarly);
        if (v.fallback) ++t.counts.fallbackVideos;
    }
    if (v.problem.empty()) return {};
    return {v.problem};
}

bool SameColor(const engine::Color& a, const engine::Color& b, bool alpha) {
    return a.r == b.r && a.g == b.g && a.b == b.b && (!alpha || a.a == b.a);
}

// How many themed graphics and bricks on screen, and the camera, do not wear `theme`.
int Undressed(const game::ThemePreset& theme) {
    using T = game::SetThemeColor::ColorType;
    std::vector<game::SetThemeColor*> themed;
    std::vector<game::NumberedBrick*> bricks;
    for (auto& root : engine::Engine::Current().roots()) {
        root->GetComponentsInChildren(themed);
        root->GetComponentsInChildren(bricks);
    }
    int wrong = 0;
    for (auto* c : themed) {
        auto* g = c->GetComponent<engine::Graphic>();
        if (!g) continue;
        const engine::Color& want =
            c->colorType == T::Background ? theme.background
            : c->colorType == T::Field    ? theme.fieldColor
            : c->colorType == T::Empty    ? theme.emptyColor
            : c->colorType == T::Label    ? game::ClampedColor(theme.labelColors, c->index)
            : c->colorType == T::Sprite   ? game::ClampedColor(theme.spriteColors, c->index)
                                          : theme.text;
        wrong += !SameColor(g->color, want, c->setAlpha);
    }
    for (auto* b : bricks) {
        // Bricks without a number (the figure game's) cycle through their own colours.
        const auto& plain = theme.spriteNoLabelColors;
        const int n = static_cast<int>(plain.size()), c = b->ColorIndex();
        const engine::Color& body = !b->label && n > 0 ? plain[static_cast<size_t>((c % n + n) % n)]
                                                       : game::ClampedColor(theme.spriteColors, c);
        if (b->sprite) wrong += !SameColor(b->sprite->color, body, true);
        if (b->label && b->label->enabled())
            wrong += !SameColor(b->label->color, game::ClampedColor(theme.labelColors, c), true);
    }
    engine::Object* camera = engine::Find("Main Camera");
    auto* cam = camera ? camera->GetComponent<engine::Camera>() : nullptr;
    wrong += !cam || !SameColor(cam->backgroundColor, theme.background, true);
    return wrong;
}

bool Owned(const game::ThemePreset& theme) {
    return theme.price.value <= 0 || game::UserProgress::Current().IsItemPurchased(theme.name);
}

const std::string kThemeOffer = "MonetizeButton";
const std::string kThemePlay = "ThemePanel/content/plate/playButton";
const std::string kThemeClose = "ThemePanel/content/plate/closeButton";

// Opens the theme panel, tries on a few themes, now and then buys the one on, and closes the
// panel: the board wears each theme tried, the coins move only by what was paid or earned,
// and closing leaves on, and saves, the last owned theme chosen.
std::vector<std::string> ThemeTryOn(Table& t) {
    std::vector<std::string> out;
    auto& progress = game::UserProgress::Current();
    auto& controller = game::ThemeController::Instance();
    game::ThemePresetRef keep = controller.CurrentTheme();
    if (!keep) return {"no theme is on"};
    int coins = progress.Coins();
    const Json at = t.State();
    auto coinsStay = [&](const std::string& when) {
        if (TextOf("coins/CoinsText") != std::to_string(progress.Coins()))
            out.push_back("the coins counter reads " + TextOf("coins/CoinsText") + " " + when + ", not " +
                          std::to_string(progress.Coins()));
        if (progress.Coins() != coins)
            out.push_back(std::to_string(coins) + " coins became " + std::to_string(progress.Coins()) + " " +
                          when);
        coins = progress.Coins();
    };
    // By its button, or by key T.
    if (t.Draw(4) == 0)
        t.Key(engine::Key::T);
    else if (!t.TapObject("themeButton"))
        return {"no theme button to tap"};
    if (t.State()["panel"] != "ThemePanel") return {"the theme button opened " + t.State()["panel"].dump()};
    const auto themes = controller.GetThemes();
    for (int taps = 1 + t.Draw(4); taps > 0 && !themes.empty(); --taps) {
        const game::ThemePresetRef theme =
            themes[static_cast<size_t>(t.Draw(static_cast<int>(themes.size())))];
        const std::string& name = theme->name;
        std::string preview = "theme" + name;
        std::erase(preview, ' ');
        // Tapped, or reached by Tab and pressed by Enter.
        if (t.Draw(4) == 0 ? !t.PressByKeys(preview) : !t.TapObject(preview)) {
            out.push_back("no preview " + preview + " to press");
            break;
        }
        ++t.counts.tryOns;
        if (t.State()["theme"] != name)
            out.push_back("tapping " + preview + " put on " + t.State()["theme"].dump());
        if (int n = Undressed(*theme))
            out.push_back(std::to_string(n) + " things do not wear " + name + ", tried on");
        coinsStay("by trying on " + name);
        const std::string left = Owned(*theme)
                                     ? ""
                                     : std::to_string(game::SaturatingSub(
                                           theme->price.value, progress.GetItemPurchaseProgress(name)));
        if (TextOf(preview + "/Price") != left)
            out.push_back("the preview of " + name + " asks \"" + TextOf(preview + "/Price") + "\", not \"" +
                          left + "\"");
        if (Owned(*theme)) {
            keep = theme;
            if (!Shown(kThemePlay) || Shown(kThemeOffer))
                out.push_back(name + " is owned but not offered to play");
            continue;
        }
        if (!Shown(kThemeOffer) || Shown(kThemePlay)) {
            out.push_back(name + " is not owned but not on offer");
            continue;
        }
        // Only tried on, mostly; the first theme on offer of each kind is bought, the first
        // by video with a video watched to its end.
        const bool byVideo = theme->price.type == game::PriceType::Ads;
        const long bought = byVideo ? t.counts.themesByVideo : t.counts.themesByCoins;
        if (t.Draw(3) != 0 && bought > 0) continue;
        const int price = theme->price.value;
        if (byVideo) {
            const Table::Video v = t.WatchVideo(kThemeOffer + "/watchAds", t.Draw(3) != 0 || bought == 0);
            for (auto& what : Tally(t, v)) out.push_back(what);
            coinsStay("by a video for " + name);
            if (v.ended && !progress.IsItemPurchased(name))
                out.push_back(name + " is not bought after a video watched to its end");
            else if (!v.ended && progress.IsItemPurchased(name))
                out.push_back(name + " is bought by a video closed early");
            else if (v.ended)
                ++t.counts.themesByVideo;
        } else {
            if (coins < price && !Shown(kThemeOffer + "/getCoins"))
                out.push_back("no get-coins button with " + std::to_string(coins) + " coins for " + name);
            if (coins < price && Shown(kThemeOffer + "/getCoins") && t.Draw(2) == 0) {
                const Table::Video v = t.WatchVideo(kThemeOffer + "/getCoins", t.Draw(3) != 0);
                for (auto& what : Tally(t, v)) out.push_back(what);
                if (v.ended) {
                    ++t.counts.coinVideos;
                    coins = game::SaturatingAdd(coins, 40);
                }
                coinsStay(std::string("by a video for coins ") +
                          (v.ended ? "watched to its end" : "closed early"));
                if (progress.IsItemPurchased(name)) out.push_back("a video for coins bought " + name);
            }
            for (int i = 0; i < 10 && progress.Coins() < price; ++i) {
                t.Key(engine::Key::C);
                coins = game::SaturatingAdd(coins, 500);
                coinsStay("by key C");
            }
            if (t.Draw(4) == 0 ? !t.PressByKeys("buy") : !t.TapObject(kThemeOffer + "/buy")) {
                out.push_back("no buy button with " + std::to_string(coins) + " coins for " + name);
                continue;
            }
            coins -= price;
            coinsStay("by buying " + name + " for " + std::to_string(price));
            if (!progress.IsItemPurchased(name))
                out.push_back(name + " is not bought by its buy button");
            else
                ++t.counts.themesByCoins;
        }
        if (progress.IsItemPurchased(name)) {
            keep = theme;
            if (t.State()["theme"] != name)
                out.push_back("buying " + name + " put on " + t.State()["theme"].dump());
            if (!Shown(kThemePlay) || Shown(kThemeOffer))
                out.push_back(name + " is bought but still on offer");
        }
    }
    // The first time after a theme was bought, and now and then.
    if (t.Draw(8) == 0 ||
        (t.counts.quitInPanel == 0 && t.counts.themesByCoins + t.counts.themesByVideo > 0)) {
        // The program ends with the panel open: what was bought stays bought, and the next
        // start wears the theme saved last, never a try-on.
        ++t.counts.quitInPanel;
        std::vector<std::string> bought;
        for (const auto& theme : themes)
            if (progress.IsItemPurchased(theme->name)) bought.push_back(theme->name);
        // None saved yet (or one no longer there): the first theme.
        std::string saved = themes.front()->name;
        for (const auto& theme : themes)
            if (theme->name == progress.CurrentThemeId().value_or("")) saved = theme->name;
        t.Restart();
        auto& now = game::UserProgress::Current();
        if (t.State()["theme"] != saved)
            out.push_back("the next start after quitting in the panel wears " + t.State()["theme"].dump() +
                          ", not the saved " + saved);
        for (const auto& name : bought)
            if (!now.IsItemPurchased(name))
                out.push_back(name + " is no longer bought after quitting in the panel");
        if (now.Coins() != coins)
            out.push_back(std::to_string(coins) + " coins became " + std::to_string(now.Coins()) +
                          " by quitting in the panel");
        return out;
    }
    // Closed by its cross, its play button (only shown for an owned theme) or Escape.
    const int how = t.Draw(4);
    if (how == 0 && Shown(kThemePlay))
        t.TapObject(kThemePlay);
    else if (how == 1)
        t.Key(engine::Key::Escape);
    else
        t.TapObject(kThemeClose);
    t.Frames(1);
    const Json s = t.State();
    if (s["panel"] != "none") {
        out.push_back("the theme panel is still open after closing it");
        game::Closable::CloseTop();
        t.Frames(1);
    }
    if (s["theme"] != keep->name)
        out.push_back("closing the panel left " + s["theme"].dump() + " on, not the owned " + keep->name);
    if (progress.CurrentThemeId() != keep->name)
        out.push_back("closing the panel saved " + progress.CurrentThemeId().value_or("no theme") + ", not " +
                      keep->name);
    if (int n = Undressed(*keep))
        out.push_back(std::to_string(n) + " things do not wear " + keep->name + " after closing");
    // A locked game stays frozen under its offer, a finished one keeps its end in sight.
    if (s["locked"] != at["locked"] || s["gameOver"] != at["gameOver"])
        out.push_back("the game was " + std::string(at["locked"].get<bool>() ? "locked" : "open") +
                      (at["gameOver"].get<bool>() ? " and over" : "") + " before the panel, not after");
    else if (!at["gameOver"].get<bool>() && s["timeScale"] != (at["locked"].get<bool>() ? 0.0 : 1.0))
        out.push_back("the game's time scale is " + s["timeScale"].dump() + " after closing");
    coinsStay("by closing the panel");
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
        {"figures", FiguresTurn, [](int n) { return n == 1; }, FiguresCheck},
    };
}

std::vector<SideAction> DefaultSideActions() {
    return {{"coins by key C", 300,
             [](Table& t) {
                 const int before = game::UserProgress::Current().Coins();
                 t.Key(engine::Key::C);
                 const int after = game::UserProgress::Current().Coins();
                 std::vector<std::string> out;
                 if (after != (before > 2147483647 - 500 ? 2147483647 : before + 500))
                     out.push_back(std::to_string(before) + " coins became " + std::to_string(after));
                 return out;
             }},
            {"theme try-on", 150, ThemeTryOn}};
}

// ---------------------------------------------------------------- the table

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
        r_.counts = t_.counts;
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

    // The locked game's label: the price less the stored progress, with the coin or the video.
    void CheckPrice(const std::string& id, const game::Price& price) {
        const int progress = game::UserProgress::Current().GetItemPurchaseProgress(id);
        const std::string want = std::to_string(game::SaturatingSub(price.value, progress));
        const std::string shown = TextOf("priceLabel/Price/PriceText");
        if (!Shown("priceLabel/Price/PriceText") || shown != want)
            Find(id, "the price shown is \"" + shown + "\", not " + want);
        const bool ads = price.type == game::PriceType::Ads;
        if (Shown("priceLabel/Price/AdsIcon") != ads || Shown("priceLabel/Price/CoinIcon") == ads)
            Find(id, std::string("the price does not show ") + (ads ? "a video" : "a coin") + " alone");
    }

    void Buy(const std::string& id) {
        auto* sel = t_.Selector();
        const game::Price price = sel->gamePresets[static_cast<size_t>(sel->CurrentGameIndex())]->price;
        CheckPrice(id, price);
        if (price.type == game::PriceType::Coins)
            BuyWithCoins(id, price);
        else
            BuyWithVideos(id, price);
        t_.Frames(2);
        ++r_.purchases;
        if (t_.State()["locked"].get<bool>()) Find(id, "still locked after buying it");
    }

    void BuyWithCoins(const std::string& id, const game::Price& price) {
        auto& progress = game::UserProgress::Current();
        if (progress.Coins() < price.value) {
            // A video or two for coins first, as a player short of coins might; the last one
            // is watched to its end.
            for (int k = 1 + t_.Draw(2); k > 0 && progress.Coins() < price.value; --k) {
                const int before = progress.Coins();
                const bool toTheEnd = k == 1 || t_.Draw(2) != 0;
                Note(id, toTheEnd ? "watch a video for coins" : "close a video for coins early");
                const Table::Video v = t_.WatchVideo("gamePurchase/getCoins", toTheEnd);
                for (auto& what : Tally(t_, v)) Find(id, what);
                if (!v.shown) break;
                if (v.ended) ++t_.counts.coinVideos;
                const int want = v.ended ? game::SaturatingAdd(before, 40) : before;
                if (progress.Coins() != want)
                    Find(id, std::string("a video for coins ") +
                                 (v.ended ? "watched to its end" : "closed early") + " made " +
                                 std::to_string(before) + " coins " + std::to_string(progress.Coins()));
                if (!t_.State()["locked"].get<bool>()) Find(id, "a video for coins bought the game");
            }
        }
        for (int i = 0; i < 100 && progress.Coins() < price.value; ++i) t_.Key(engine::Key::C);
        // The offer's buttons follow the coins when the game is shown again.
        t_.TapObject("navigation/next");
        t_.TapObject("navigation/previous");
        const int before = progress.Coins();
        if (t_.GameId() != id || !t_.TapObject("gamePurchase/buy")) {
            Find(id, "the buy button is not shown with " + std::to_string(before) + " coins for a price of " +
                         std::to_string(price.value));
            return;
        }
        Note(id, "buy");
        if (progress.Coins() != before - price.value)
            Find(id, "buying it for " + std::to_string(price.value) + " made " + std::to_string(before) +
                         " coins " + std::to_string(progress.Coins()));
        if (progress.IsItemPurchased(id)) ++t_.counts.gamesByCoins;
    }

    // Rewarded videos from the offer's watch-ad button, some closed early: one watched to its
    // end buys the game, one closed early gives nothing; neither touches the coins or the
    // stored progress.
    void BuyWithVideos(const std::string& id, const game::Price& price) {
        // Fetched anew each time: quitting the program makes a new progress record.
        auto progress = [] { return &game::UserProgress::Current(); };
        int early = 0;
        for (int k = 0; k < 4 && t_.State()["locked"].get<bool>(); ++k) {
            if (k > 0) CheckPrice(id, price);
            if (!Shown("gamePurchase/watchAds") || Shown("gamePurchase/buy") ||
                Shown("gamePurchase/getCoins"))
                Find(id, "the offer of a game priced in videos shows not just its watch-ad button");
            const int coins = progress()->Coins(), paid = progress()->GetItemPurchaseProgress(id);
            // Each way of not finishing a video comes early in every run, then by chance;
            // after two of them the video is watched.
            bool toTheEnd = true, quit = false;
            if (early < 2) {
                const int d = t_.Draw(6);
                quit = t_.counts.videosClosedEarly > 0 && (t_.counts.quitInVideo == 0 || d == 0);
                toTheEnd = !quit && t_.counts.videosClosedEarly > 0 && d >= 3;
            }
            Note(id, quit       ? "quit during its video"
                     : toTheEnd ? "watch a video for it"
                                : "close its video early");
            const Table::Video v = t_.WatchVideo("gamePurchase/watchAds", toTheEnd, quit);
            if (quit) {
                // The program ends under the video: nothing is granted, and the store on disk
                // is what the run held.
                ++t_.counts.quitInVideo;
                if (!v.problem.empty()) Find(id, v.problem);
                Reopen(BotFor(id));
                if (t_.GameId() != id) return;
            } else {
                for (auto& what : Tally(t_, v)) Find(id, what);
            }
            if (!v.shown) break;
            early += !v.ended;
            const Json s = t_.State();
            if (s["game"] != id) return Find(id, "its video ended on " + s["game"].dump());
            if (progress()->Coins() != coins)
                Find(id, "a video for the game made " + std::to_string(coins) + " coins " +
                             std::to_string(progress()->Coins()));
            if (progress()->GetItemPurchaseProgress(id) != paid)
                Find(id, "a video for the game changed its stored progress from " + std::to_string(paid) +
                             " to " + std::to_string(progress()->GetItemPurchaseProgress(id)));
            const bool bought = progress()->IsItemPurchased(id);
            if (bought == s["locked"].get<bool>())
                Find(id, std::string(bought ? "bought but shown locked" : "not bought but shown unlocked") +
                             " after a video");
            if (s["timeScale"] != (bought ? 1.0 : 0.0))
                Find(id, "the time scale is " + s["timeScale"].dump() + " after a video, the game " +
                             (bought ? "bought" : "locked"));
            if (v.ended && !bought) Find(id, "still locked after a video watched to its end");
            if (!v.ended && bought) Find(id, "bought by a video closed early");
            if (v.ended && bought) ++t_.counts.gamesByVideo;
        }
        if (t_.State()["locked"].get<bool>()) {
            // Only where no video played (a finding of its own): the run goes on.
            Note(id, "buy by key A");
            t_.Key(engine::Key::A);
            ++t_.counts.gamesByKey;
        }
    }

    const GameBot& BotFor(const std::string& id) const {
        return *std::find_if(o_.bots.begin(), o_.bots.end(), [&](const GameBot& b) { return b.id == id; });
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
        // Side actions come on any board: playing, locked or over.
        for (const auto& a : o_.sideActions)
            if (a.run && t_.Draw(a.oneIn) == 0) {
                Note(id, a.name);
                for (auto& what : a.run(t_)) Find(id, a.name + ": " + what);
                // A side action may end the program and start it again.
                if (t_.GameId() != id && !Show(id)) return false;
            }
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
        // A house ad shown at the scene's start covers the game: the player closes it first (a
        // brick left to fall on its own would wait under it for good).
        t_.CloseOverlays();
        const Json before = t_.State();
        const bool moved = bot.turn(t_);
        if (!t_.Settle()) Find(id, "the game still runs a turn after 30 s");
        if (!moved && !t_.State()["gameOver"].get<bool>()) {
            // No move found (the hex bot's random tries can all miss; a square board can be
            // walled in): a fresh board goes on.
            ++r_.noMove[id];
            if (id == "tap") Find(id, "no two equal bricks touch, yet the game is not over");
            if (id == "figures") Find(id, "no waiting figure fits, yet the game is not over");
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
        // What the player reads: the counters follow the records.
        for (const auto& [path, value] : {std::pair<const char*, int>{"score/Value", score},
                                          {"topScore/Value", top},
                                          {"coins/CoinsText", coins}})
            if (TextOf(path) != std::to_string(value))
                Find(id, std::string("the counter ") + path + " reads " + TextOf(path) + ", not " +
                             std::to_string(value));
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
        const bool saved = engine::Prefs::HasKey(bot.id);            // one never played deals a new board
        const Json themeBefore = t_.State()["theme"];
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
        if (t_.State()["theme"] != themeBefore)
            Find(bot.id, "the theme after reopening is " + t_.State()["theme"].dump() + ", was " +
                             themeBefore.dump());
        // The shown game comes back with its board.
        if (Show(bot.id) && !overBefore && saved && Field(t_.State()) != shownBefore)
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

}  // namespace tools::soak
