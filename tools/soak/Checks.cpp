#include "tools/soak/Checks.hpp"

#include <algorithm>

#include "app/RunRecord.hpp"
#include "board/Saturate.hpp"
#include "engine/Prefs.hpp"
#include "engine/desktop/SqlitePrefStore.hpp"
#include "records/GameState.hpp"
#include "records/UserProgress.hpp"
#include "rules/Verify.hpp"

namespace tools::soak {

std::vector<std::string> TurnChecks(const GameBot& bot, const Json& s, Scores& last, bool& ended) {
    const std::string& id = bot.id;
    if (s["game"] != id) return {"the shown game changed to " + s["game"].dump() + " during a turn"};
    std::vector<std::string> out;
    const auto live = Field(s);
    for (int n : live)
        if (n != 0 && !bot.validNumber(n)) {
            out.push_back("a brick of " + std::to_string(n) + " on the board");
            break;
        }
    if (live.size() != static_cast<size_t>(s["w"].get<int>() * s["h"].get<int>()))
        out.push_back("the board has " + std::to_string(live.size()) + " cells");
    const Json saved = Json::parse(engine::Prefs::GetString(id, "{}"), nullptr, false);
    const Json savedField = saved.is_object() ? saved.value("field", Json()) : Json();
    if (s["gameOver"].get<bool>()) {
        ended = true;
        if (savedField != Json::array())
            out.push_back("the game is over but its saved board is " + savedField.dump());
    } else if (savedField != Json(live)) {
        out.push_back("the saved board " + savedField.dump() + " is not the live board " + Json(live).dump());
    }
    // The game's log proves what the player sees: replayed with the rules alone, it reaches the
    // shown score, and is over exactly when the game is.
    if (saved.is_object() && saved.contains("log") && saved["log"].is_object()) {
        const auto verdict = game::rules::Verify(saved["log"].dump());
        if (!verdict.ok)
            out.push_back("the game's log is refused: " + game::rules::Describe(verdict));
        else if (verdict.score != s["score"].get<std::int64_t>())
            out.push_back("the game's log replays to " + std::to_string(verdict.score) + ", not the score " +
                          s["score"].dump() + " shown");
        else if (verdict.over != s["gameOver"].get<bool>())
            out.push_back(std::string("the game's log says the game is ") + (verdict.over ? "" : "not ") +
                          "over");
    }
    const int score = s["score"], top = s["topScore"], coins = s["coins"];
    if (score < last.score)
        out.push_back("the score fell from " + std::to_string(last.score) + " to " + std::to_string(score));
    if (top < last.top)
        out.push_back("the top score fell from " + std::to_string(last.top) + " to " + std::to_string(top));
    if (top < score)
        out.push_back("the top score " + std::to_string(top) + " is below the score " +
                      std::to_string(score));
    last = {score, top};
    if (coins < 0) out.push_back("coins are " + std::to_string(coins));
    // What the player reads: the counters follow the records.
    for (const auto& [path, value] : {std::pair<const char*, int>{"score/Value", score},
                                      {"topScore/Value", top},
                                      {"coins/CoinsText", coins}})
        if (TextOf(path) != std::to_string(value))
            out.push_back(std::string("the counter ") + path + " reads " + TextOf(path) + ", not " +
                          std::to_string(value));
    return out;
}

std::vector<std::string> PriceChecks(const std::string& id, const game::Price& price) {
    std::vector<std::string> out;
    const int progress = game::UserProgress::Current().GetItemPurchaseProgress(id);
    const std::string want = std::to_string(game::SaturatingSub(price.value, progress));
    const std::string shown = TextOf("priceLabel/Price/PriceText");
    if (!Shown("priceLabel/Price/PriceText") || shown != want)
        out.push_back("the price shown is \"" + shown + "\", not " + want);
    const bool ads = price.type == game::PriceType::Ads;
    if (Shown("priceLabel/Price/AdsIcon") != ads || Shown("priceLabel/Price/CoinIcon") == ads)
        out.push_back(std::string("the price does not show ") + (ads ? "a video" : "a coin") + " alone");
    return out;
}

Held HeldNow(const std::vector<GameBot>& bots) {
    Held held;
    auto& progress = game::UserProgress::Current();
    held.coins = progress.Coins();
    for (const auto& b : bots)
        if (auto st = progress.GetGameState<game::GameState>(b.id))
            held.records[b.id] = {
                {"score", st->Score()}, {"topScore", st->TopScore()}, {"field", st->GetField()}};
    held.store = app::StoreToJson(engine::Prefs::Store());
    return held;
}

std::vector<std::pair<std::string, std::string>> DiskChecks(const std::filesystem::path& dir,
                                                            const Held& held, const std::string& shown) {
    std::vector<std::pair<std::string, std::string>> out;
    auto disk = engine::OpenPrefStore(dir);
    const nlohmann::json read = app::StoreToJson(*disk);
    for (const auto& e : held.store) {
        auto it = std::find_if(read.begin(), read.end(), [&](const auto& r) { return r[1] == e[1]; });
        if (it == read.end())
            out.emplace_back(shown, "the key " + e[1].dump() + " is gone after reopening the store");
        else if (*it != e)
            out.emplace_back(shown,
                             "the key " + e[1].dump() + " reads back as " + it->dump() + ", was " + e.dump());
    }
    const Json progress = Json::parse(disk->GetString("UserProgress", "{}"), nullptr, false);
    if (!progress.is_object() || progress.value("coins", -1) != held.coins)
        out.emplace_back(shown, "the stored coins are not the " + std::to_string(held.coins) + " in memory");
    for (const auto& [id, rec] : held.records) {
        const Json stored = Json::parse(disk->GetString(id, "{}"), nullptr, false);
        // A game shown but never played has no stored record yet.
        if (!disk->HasKey(id) && rec["score"] == 0 && rec["topScore"] == 0 && rec["field"].empty()) continue;
        // A game without a saved board starts afresh next time: only its top score lasts.
        const bool inPlay = !rec["field"].empty();
        for (const char* member : {"score", "topScore", "field"})
            if ((inPlay || std::string(member) == "topScore") &&
                (!stored.is_object() || stored.value(member, Json()) != rec[member]))
                out.emplace_back(id, std::string("the stored ") + member + " " +
                                         (stored.is_object() ? stored.value(member, Json()).dump() : "") +
                                         " is not the one in memory after reopening, " + rec[member].dump());
    }
    if (read.size() != held.store.size())
        out.emplace_back(shown, "the store holds other keys after reopening");
    return out;
}

}  // namespace tools::soak
