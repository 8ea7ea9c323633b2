// A short soak in CI: every game of the carousel played by its seeded bot through the real
// scene, with the invariants checked after every turn. `make soak` runs the long one.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/TempDir.hpp"
#include "tools/soak/Soak.hpp"

namespace {

std::string Describe(const tools::soak::Report& r) {
    std::string s;
    for (const auto& f : r.findings)
        s += "  " + f.game + " turn " + std::to_string(f.turn) + ": " + f.what + "\n";
    return s;
}

}  // namespace

TEST(Soak, EveryGameHoldsItsInvariantsForAFewHundredTurns) {
    testing_support::TempDir dir;
    tools::soak::Options o;
    o.seed = 20261224;
    o.turnsPerGame = 200;
    o.reopenEvery = 250;
    for (auto& a : o.sideActions)
        if (a.name == "theme try-on") a.oneIn = 50;  // more often than in the long soak
    const tools::soak::Report r = tools::soak::Run(dir.path(), o);
    EXPECT_TRUE(r.findings.empty()) << Describe(r);
    EXPECT_TRUE(r.unplayed.empty()) << "no bot for " << r.unplayed.front();
    for (const char* id : {"path", "hex", "tap", "falling"}) EXPECT_EQ(r.turns.at(id), 200) << id;
    EXPECT_GE(r.reopened, 3);
    EXPECT_GE(r.purchases, 4);
    // The locked games bought as a player buys them: the two priced in coins with coins, the
    // two priced in videos by watching; themes tried on and bought both ways.
    const tools::soak::Counts& c = r.counts;
    EXPECT_EQ(c.gamesByCoins, 2);
    EXPECT_EQ(c.gamesByVideo, 2);
    EXPECT_EQ(c.gamesByKey, 0) << "a watch-ad button played no video";
    EXPECT_GT(c.videosClosedEarly, 0);
    EXPECT_GT(c.quitInVideo, 0);
    EXPECT_GT(c.tryOns, 10);
    EXPECT_GT(c.themesByCoins, 0);
    EXPECT_GT(c.themesByVideo, 0);
    EXPECT_GT(c.quitInPanel, 0);
    std::printf(
        "videos %ld watched, %ld closed early, %ld by the second network, %ld quit in; "
        "try-ons %ld, themes bought %ld by coins, %ld by video\n",
        c.videosWatched, c.videosClosedEarly, c.fallbackVideos, c.quitInVideo, c.tryOns, c.themesByCoins,
        c.themesByVideo);
}

// The games come from the carousel's descriptors: one without a bot is reported unplayed,
// a bot for a game the carousel does not have plays nothing.
TEST(Soak, PlaysTheCarouselsGamesThatHaveABot) {
    testing_support::TempDir dir;
    tools::soak::Options o;
    o.seed = 3;
    o.turnsPerGame = 5;
    o.reopenEvery = 0;
    o.sideActions.clear();
    std::erase_if(o.bots, [](const tools::soak::GameBot& b) { return b.id != "path" && b.id != "falling"; });
    o.bots.push_back(
        {"chess", [](tools::soak::Table&) { return true; }, [](int) { return true; }, nullptr, ""});
    const tools::soak::Report r = tools::soak::Run(dir.path(), o);
    EXPECT_TRUE(r.findings.empty()) << Describe(r);
    EXPECT_EQ(r.unplayed, (std::vector<std::string>{"hex", "tap", "figures"}));
    EXPECT_EQ(r.turns.at("path"), 5);
    EXPECT_EQ(r.turns.at("falling"), 5);
    EXPECT_EQ(r.turns.count("chess"), 0u);
}

TEST(Soak, AShortRunBuysTheCoinGamesAfterVideosForCoins) {
    // Few turns earn few coins, and no side action adds any: the coin-priced games are met
    // short of their price.
    testing_support::TempDir dir;
    tools::soak::Options o;
    o.seed = 5;
    o.turnsPerGame = 15;
    o.reopenEvery = 40;
    o.sideActions.clear();
    const tools::soak::Report r = tools::soak::Run(dir.path(), o);
    EXPECT_TRUE(r.findings.empty()) << Describe(r);
    EXPECT_EQ(r.counts.gamesByCoins, 2);
    EXPECT_GT(r.counts.coinVideos, 0);
}

TEST(Soak, CoinsNearTheIntLimitSaturate) {
    // Coins awarded by merges and key C's 500 must stop at the limit, never wrap.
    testing_support::TempDir dir;
    tools::soak::Options o;
    o.seed = 77;
    o.turnsPerGame = 150;
    o.reopenEvery = 0;
    o.startCoins = 2147483647 - 600;
    const tools::soak::Report r = tools::soak::Run(dir.path(), o);
    EXPECT_TRUE(r.findings.empty()) << Describe(r);
    for (const char* id : {"path", "hex", "tap", "falling"}) EXPECT_EQ(r.turns.at(id), 150) << id;
}
