// A short soak in CI: every game of the carousel played by its seeded bot through the real
// scene, with the invariants checked after every turn. `make soak` runs the long one.
#include <gtest/gtest.h>

#include <cstdlib>

#include "support/TempDir.hpp"
#include "tools/soak/Soak.hpp"

namespace {

std::string Describe(const soak::Report& r) {
    std::string s;
    for (const auto& f : r.findings)
        s += "  " + f.game + " turn " + std::to_string(f.turn) + ": " + f.what + "\n";
    return s;
}

}  // namespace

TEST(Soak, EveryGameHoldsItsInvariantsForAFewHundredTurns) {
    testing_support::TempDir dir;
    soak::Options o;
    o.seed = 20261224;
    o.turnsPerGame = 200;
    o.reopenEvery = 250;
    const soak::Report r = soak::Run(dir.path(), o);
    EXPECT_TRUE(r.findings.empty()) << Describe(r);
    EXPECT_TRUE(r.unplayed.empty()) << "no bot for " << r.unplayed.front();
    for (const char* id : {"path", "hex", "tap", "falling"}) EXPECT_EQ(r.turns.at(id), 200) << id;
    EXPECT_GE(r.reopened, 3);
    EXPECT_GE(r.purchases, 3);  // hex and falling by coins, the group-tap game by the shortcut
}

TEST(Soak, CoinsNearTheIntLimitSaturate) {
    // Coins awarded by merges and key C's 500 must stop at the limit, never wrap.
    testing_support::TempDir dir;
    soak::Options o;
    o.seed = 77;
    o.turnsPerGame = 150;
    o.reopenEvery = 0;
    o.startCoins = 2147483647 - 600;
    const soak::Report r = soak::Run(dir.path(), o);
    EXPECT_TRUE(r.findings.empty()) << Describe(r);
    for (const char* id : {"path", "hex", "tap", "falling"}) EXPECT_EQ(r.turns.at(id), 150) << id;
}
