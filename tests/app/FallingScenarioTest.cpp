// The falling-bricks game through the headless driver against the real scene and store.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/App.hpp"
#include "support/HeadlessRun.hpp"
#include "support/TempDir.hpp"

namespace {

using Json = nlohmann::json;

class FallingScenario : public app_test::HeadlessScenario {};

// 5 x 8, entry index x * 8 + y.
std::string Board(const std::vector<std::pair<int, int>>& cells) {
    std::vector<int> field(40, 0);
    for (auto [index, number] : cells) field[static_cast<size_t>(index)] = number;
    return Json(field).dump();
}

}  // namespace

TEST_F(FallingScenario, SteerTwoColumnsDropOntoAnEqualBrickAndSaveExactly) {
    // Bought already; an 8 falls at the top of the middle column, an 8 waits at the bottom left.
    Store(
        "UserProgress",
        R"({"coins":0,"purchasedItems":["falling"],"purchaseInProgress":[],"currentGameId":"path","currentThemeId":""})");
    Store("falling", R"({"score":10,"topScore":20,"field":)" +
                         Board({{0, 8}, {8, 2}, {16, 4}, {23, 8}, {24, 16}, {32, 32}}) +
                         R"(,"currentBrick":{"x":2,"y":7},"nextBrick":4})");
    const auto r =
        Run("frames 1\ntap next\ntap next\nstate\n"
            "key Left\nkey Left\nstate\nkey Down\nwait 1.2\nstate\nprefs\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto& answers = r.answers;
    ASSERT_EQ(answers.size(), 4u);
    const Json& shown = answers[0];
    ASSERT_EQ(shown["game"], "falling");
    EXPECT_EQ(shown["locked"], false);
    EXPECT_EQ(shown["controls"], "Swipe");
    EXPECT_EQ(shown["currentBrick"], Json::parse("[2,7]"));
    EXPECT_EQ(shown["nextBrick"], 4);

    EXPECT_EQ(answers[1]["currentBrick"], Json::parse("[0,7]"));

    const Json& after = answers[2];
    // The 8 landed on the 8 at (0, 0): one 16 there, the preview's 4 entered at the top.
    std::vector<int> expected(40, 0);
    expected[0] = 16;
    expected[8] = 2;
    expected[16] = 4;
    expected[23] = 4;
    expected[24] = 16;
    expected[32] = 32;
    EXPECT_EQ(after["field"], Json(expected));
    EXPECT_EQ(after["currentBrick"], Json::parse("[2,7]"));
    EXPECT_EQ(after["score"], 26);
    EXPECT_EQ(after["speed"], 1.01);
    EXPECT_EQ(after["isFalling"], false);

    const Json& prefs = answers[3];
    const Json saved = Json::parse(prefs["falling"].get<std::string>());
    EXPECT_EQ(saved["field"], after["field"]);
    EXPECT_EQ(saved["currentBrick"], Json::parse(R"({"x":2,"y":7})"));
    EXPECT_EQ(saved["nextBrick"], after["nextBrick"]);
    EXPECT_EQ(saved["score"], 26);
    EXPECT_NEAR(prefs["game_2048_save_swipe"].get<double>(), 1.01, 1e-6);
}
