// Scenarios through the headless driver against the real scene, on a real store in a
// temporary data folder, as `numbrick --headless` runs them.
#include <gtest/gtest.h>

#include <sstream>

#include <nlohmann/json.hpp>

#include "app/App.hpp"
#include "app/Scene.hpp"
#include "core/UserProgressForTests.hpp"
#include "engine/Prefs.hpp"
#include "engine/SqlitePrefStore.hpp"
#include "engine/headless/HeadlessRenderer.hpp"
#include "support/TempDir.hpp"
#include "ui/ThemeController.hpp"

namespace {

using Json = nlohmann::json;

struct Result {
    int status;
    std::vector<Json> answers;  // one per output line
    std::string err;
};

class Scenario : public ::testing::Test {
protected:
    // Each run is a fresh start of the program on the same data folder.
    Result Run(const std::string& script) {
        game::ResetUserProgressForTests();
        game::ThemeController::ResetInstance();
        app::Options o;
        o.headless = true;
        o.seed = 7;
        o.dataDir = dir.path().string();
        std::istringstream in(script);
        std::ostringstream out, err;
        int status = app::RunHeadless(o, in, out, err);
        Result r{status, {}, err.str()};
        std::istringstream lines(out.str());
        for (std::string line; std::getline(lines, line);) r.answers.push_back(Json::parse(line));
        return r;
    }
    // Writes a stored value before the program starts, as an earlier run would have.
    void Store(const std::string& key, const std::string& text) {
        auto store = engine::OpenPrefStore(dir.path());
        store->SetString(key, text);
    }
    testing_support::TempDir dir;
};

int Bricks(const Json& state) {
    int n = 0;
    for (int v : state["field"]) n += v > 0;
    return n;
}

}  // namespace

TEST_F(Scenario, FreshStartShowsGameOneAndStoresTheProgress) {
    auto r = Run("frames 2\nstate\nprefs\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const Json& s = r.answers[0];
    EXPECT_EQ(s["games"], Json::parse(R"(["hex","path","tap"])"));
    EXPECT_EQ(s["index"], 1);
    EXPECT_EQ(s["game"], "path");
    EXPECT_EQ(s["locked"], false);
    EXPECT_EQ(s["timeScale"], 1.0);
    EXPECT_EQ(s["w"], 9);
    EXPECT_EQ(s["h"], 9);
    EXPECT_EQ(Bricks(s), 5);
    EXPECT_EQ(s["next"].size(), 3u);
    EXPECT_EQ(r.answers[1]["UserProgress"],
              R"({"coins":0,"purchasedItems":[],"purchaseInProgress":[],"currentGameId":"path","currentThemeId":""})");
}

TEST_F(Scenario, PagingWrapsAndLockedGamesFreezeTime) {
    auto r = Run("frames 1\ntap next\nstate\ntap next\nstate\ntap previous\nstate\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.answers[0]["game"], "tap");
    EXPECT_EQ(r.answers[0]["locked"], true);
    EXPECT_EQ(r.answers[0]["timeScale"], 0.0);
    EXPECT_EQ(r.answers[1]["game"], "hex");  // wrapped from the last to the first
    EXPECT_EQ(r.answers[1]["index"], 0);
    EXPECT_EQ(r.answers[2]["game"], "tap");  // previous from 0 wraps to the last
}

TEST_F(Scenario, CoinsKeyThenBuyingTheLockedGame) {
    auto r = Run(
        "frames 1\ntap previous\nstate\nkey C\nstate\n"
        "tap next\ntap previous\n"  // the purchase buttons refresh when the offer is shown again
        "tap MonetizeButton/buy\nframes 2\nstate\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.answers[0]["game"], "hex");
    EXPECT_EQ(r.answers[0]["locked"], true);
    EXPECT_EQ(r.answers[1]["coins"], 500);
    EXPECT_EQ(r.answers[2]["coins"], 350);
    EXPECT_EQ(r.answers[2]["locked"], false);
    EXPECT_EQ(r.answers[2]["timeScale"], 1.0);
    // The purchase survives a new start.
    auto again = Run("frames 1\ntap previous\nstate\n");
    EXPECT_EQ(again.answers[0]["locked"], false);
    EXPECT_EQ(again.answers[0]["coins"], 350);
}

TEST_F(Scenario, PathTurnByCellTaps) {
    // A brick at (0,0) and nothing it could merge with: moving it drops the three previews.
    Store("path", R"({"score":3,"topScore":9,"field":[)" + [] {
        std::string f;
        for (int i = 0; i < 81; ++i) f += std::string(i ? "," : "") + (i == 0 ? "64" : "0");
        return f;
    }() + "]}");
    auto r = Run("frames 1\nstate\ncell 0 0\ncell 0 1\nwait 3\nstate\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const Json& before = r.answers[0];
    const Json& after = r.answers[1];
    EXPECT_EQ(before["field"][0], 64);
    EXPECT_EQ(before["score"], 3);
    EXPECT_EQ(after["field"][0], 0);
    EXPECT_EQ(after["field"][1], 64);  // index x * 9 + y of (0, 1)
    EXPECT_EQ(Bricks(after), 4);
}

TEST_F(Scenario, LastDropEndsTheGameAndRestartStartsAfresh) {
    // Three empty cells on the bottom row and no two equal neighbours anywhere: moving the
    // brick at (3, 0) left and dropping three previews fills the board without a merge.
    std::string f;
    for (int x = 0; x < 9; ++x)
        for (int y = 0; y < 9; ++y) {
            const bool empty = y == 0 && (x == 0 || x == 1 || x == 2);
            f += std::string(f.empty() ? "" : ",") + (empty ? "0" : std::to_string(16 << ((x + 2 * y) % 4)));
        }
    Store("path", R"({"score":40,"topScore":40,"field":[)" + f + "]}");
    auto r = Run("frames 1\ncell 3 0\ncell 2 0\nwait 4\nstate\nprefs\nlog\ntap gameOver/playAgain\nframes 2\nstate\nlog\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const Json& over = r.answers[0];
    EXPECT_EQ(over["gameOver"], true);
    EXPECT_EQ(Bricks(over), 81);
    EXPECT_EQ(Json::parse(r.answers[1]["path"].get<std::string>())["field"], Json::array());
    const auto& log = r.answers[2];
    EXPECT_EQ(std::count(log.begin(), log.end(), "게임오버"), 1);
    const Json& fresh = r.answers[3];
    EXPECT_EQ(fresh["gameOver"], false);
    EXPECT_EQ(fresh["game"], "path");
    EXPECT_EQ(Bricks(fresh), 5);
    EXPECT_EQ(fresh["score"], 0);
    EXPECT_EQ(fresh["topScore"], 40);
    const auto& restartLog = r.answers[4];
    EXPECT_NE(std::find(restartLog.begin(), restartLog.end(), "리스타트 클릭"), restartLog.end());
}

TEST_F(Scenario, StartScreenPicture) {
    const auto file = dir.path() / "start.png";
    auto r = Run("frames 2\nscreenshot " + file.string() + "\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_GT(std::filesystem::file_size(file), 1000u);
}
