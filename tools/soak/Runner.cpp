#include <algorithm>
#include <map>
#include <set>

#include "board/Saturate.hpp"
#include "engine/Prefs.hpp"
#include "engine/desktop/SqlitePrefStore.hpp"
#include "games/Descriptors.hpp"
#include "records/UserProgress.hpp"
#include "tools/soak/Checks.hpp"
#include "tools/soak/Soak.hpp"

namespace tools::soak {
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
        std::vector<const GameBot*> playable;
        for (const game::GameDescriptor& g : game::Games()) {
            auto it =
                std::find_if(o_.bots.begin(), o_.bots.end(), [&](const GameBot& b) { return b.id == g.id; });
            if (it == o_.bots.end())
                r_.unplayed.push_back(g.id);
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

    void CheckPrice(const std::string& id, const game::Price& price) {
        for (auto& what : PriceChecks(id, price)) Find(id, what);
    }

    // Bought as a player buys it: with coins, or with rewarded videos, by its price.
    void Buy(const std::string& id) {
        const game::GameDescriptor* game = game::DescriptorOf(id);
        if (!game) return Find(id, "no such game in the carousel");
        const game::Price price = game->price;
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
            if (!bot.noMoveFinding.empty()) Find(id, bot.noMoveFinding);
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
        for (auto& what : TurnChecks(bot, t_.State(), last_[id], ended_[id])) Find(id, what);
        if (t_.State()["game"] != id) return;
        if (bot.check)
            for (auto& what : bot.check(t_)) Find(id, what + "; the turn began on " + before_.dump());
    }

    // Closes the store, reads it back from disk and compares it with what the run held.
    void Reopen(const GameBot& bot) {
        for (const auto& b : o_.bots) Note(b.id, "reopen");
        ++r_.reopened;
        const Held held = HeldNow(o_.bots);
        const auto shownBefore = Field(t_.State());
        const bool overBefore = t_.State()["gameOver"].get<bool>();  // a finished game comes back fresh
        const bool saved = engine::Prefs::HasKey(bot.id);            // one never played deals a new board
        const Json themeBefore = t_.State()["theme"];
        t_.Close();
        for (auto& [id, what] : DiskChecks(dir_, held, bot.id)) Find(id, what);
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
