// Faults the soak found at the int limit, held through the headless driver: coins and
// scores that play adds to stop at the largest int instead of wrapping.
#include <gtest/gtest.h>

#include <climits>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/App.hpp"
#include "engine/desktop/SqlitePrefStore.hpp"
#include "support/FirstStart.hpp"
#include "support/TempDir.hpp"
#include "ui/ThemeController.hpp"

namespace {

using Json = nlohmann::json;

std::vector<Json> Headless(const testing_support::TempDir& dir, const std::string& script) {
    app::Options o;
    o.headless = true;
    o.seed = 5;
    o.dataDir = dir.path().string();
    testing_support::SkipFirstStartTutorial(dir.path());
    std::istringstream in(script);
    std::ostringstream out, err;
    EXPECT_EQ(app::RunHeadless(o, in, out, err), 0) << err.str();
    std::vector<Json> answers;
    std::istringstream lines(out.str());
    for (std::string line; std::getline(lines, line);) answers.push_back(Json::parse(line));
    return answers;
}

std::string Progress(int coins, const char* bought) {
    return Json{{"coins", coins},
                {"purchasedItems", Json::array({bought})},
                {"purchaseInProgress", Json::array()},
                {"currentGameId", ""},
                {"currentThemeId", ""}}
        .dump();
}

}  // namespace

TEST(Limits, CoinKeyAndGroupTapScoreStopAtTheLargestInt) {
    testing_support::TempDir dir;
    const auto shown = Headless(dir, "frames 1\ntap next\nstate\n");
    const int w = shown.at(0)["w"], h = shown.at(0)["h"];
    // No two equal neighbours but one pair of 5s at (0, 0) and (0, 1).
    std::vector<int> field(static_cast<size_t>(w * h));
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y) field[static_cast<size_t>(x * h + y)] = (x + y) % 2 ? 2 : 1;
    field[0] = field[1] = 5;
    {
        auto store = engine::OpenPrefStore(dir.path());
        store->SetString("UserProgress", Progress(INT_MAX - 100, "tap"));
        store->SetString("tap",
                         Json{{"score", INT_MAX - 2}, {"topScore", INT_MAX - 2}, {"field", field}}.dump());
    }
    const auto a = Headless(dir, "frames 1\ntap next\nstate\ncell 0 0\nwait 3\nkey C\nframes 1\nstate\n");
    ASSERT_EQ(a.size(), 2u);
    ASSERT_EQ(a[0]["game"], "tap");
    ASSERT_EQ(a[0]["locked"], false);
    ASSERT_EQ(a[0]["field"], Json(field));
    EXPECT_EQ(a[1]["score"], INT_MAX);
    EXPECT_EQ(a[1]["topScore"], INT_MAX);
    EXPECT_EQ(a[1]["coins"], INT_MAX);
    EXPECT_EQ(a[1]["field"][0], 6);
}
