// Scenarios through the headless driver against the real scene, on a real store in a
// temporary data folder, as `numbrick --headless` runs them.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "app/App.hpp"
#include "engine/desktop/SqlitePrefStore.hpp"
#include "engine/raster/HeadlessRenderer.hpp"
#include "scene/Scene.hpp"
#include "shell/GameSelector.hpp"
#include "support/HeadlessRun.hpp"
#include "support/TempDir.hpp"
#include "ui/ThemeController.hpp"

namespace {

using Json = nlohmann::json;

class Scenario : public app_test::HeadlessScenario {};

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
    EXPECT_EQ(s["games"], Json::parse(R"(["hex","path","tap","falling","figures"])"));
    EXPECT_EQ(s["index"], 1);
    EXPECT_EQ(s["game"], "path");
    EXPECT_EQ(s["locked"], false);
    EXPECT_EQ(s["timeScale"], 1.0);
    EXPECT_EQ(s["w"], 9);
    EXPECT_EQ(s["h"], 9);
    EXPECT_EQ(Bricks(s), 5);
    EXPECT_EQ(s["next"].size(), 3u);
    EXPECT_EQ(
        r.answers[1]["UserProgress"],
        R"({"coins":0,"purchasedItems":[],"purchaseInProgress":[],"currentGameId":"path","currentThemeId":""})");
}

TEST_F(Scenario, PagingWrapsAndLockedGamesFreezeTime) {
    auto r =
        Run("frames 1\ntap next\nstate\ntap previous\ntap previous\nstate\n"
            "tap previous\nstate\ntap next\nstate\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.answers[0]["game"], "tap");
    EXPECT_EQ(r.answers[0]["locked"], true);
    EXPECT_EQ(r.answers[0]["timeScale"], 0.0);
    EXPECT_EQ(r.answers[1]["game"], "hex");
    EXPECT_EQ(r.answers[1]["index"], 0);
    EXPECT_EQ(r.answers[2]["game"], r.answers[2]["games"].back());  // previous from 0 wraps to the last
    EXPECT_EQ(r.answers[3]["game"], "hex");                         // next from the last wraps to the first
}

TEST_F(Scenario, CoinsKeyThenBuyingTheLockedGame) {
    auto r =
        Run("frames 1\ntap previous\nstate\nkey C\nstate\n"
            "tap next\ntap previous\n"  // the purchase buttons refresh when the offer is shown again
            "tap gamePurchase/buy\nframes 2\nstate\n");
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
    Store(
        "path", R"({"score":3,"topScore":9,"field":[)" + [] {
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
    auto r =
        Run("frames 1\ncell 3 0\ncell 2 0\nwait 4\nstate\nprefs\nlog\ntap gameOver/playAgain\nframes "
            "2\nstate\nlog\n");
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

namespace {
engine::RgbaImage::Pixel Ink(engine::Color c) {
    auto b = [](float v) { return static_cast<std::uint8_t>(v * 255.f + 0.5f); };
    return {b(c.r), b(c.g), b(c.b), 255};
}
bool Near(engine::RgbaImage::Pixel a, engine::RgbaImage::Pixel b, int tol = 3) {
    return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}
}  // namespace

TEST_F(Scenario, StartScreenShowsTheThemeBoardAndCounters) {
    app::Options o;
    o.seed = 7;
    o.dataDir = dir.path().string();
    engine::OpenPrefStore(dir.path())->SetInt("tutorialOn", 1);  // past the first-start tutorial
    app::Session session(o, false);
    session.engine().Step(1.f / 60);
    session.engine().Step(1.f / 60);
    engine::HeadlessRenderer renderer(540, 960);
    const auto img = renderer.Render(session.engine().Draw());
    const auto& theme = *game::ThemeController::Instance().CurrentTheme();
    // Window coordinates, origin top left. Margins show the background colour.
    EXPECT_TRUE(Near(img.At(5, 480), Ink(theme.background)));
    EXPECT_TRUE(Near(img.At(270, 800), Ink(theme.background)));
    // The board frame around the cells is the field colour; a free cell the empty colour.
    EXPECT_TRUE(Near(img.At(16, 500), Ink(theme.fieldColor)));
    auto* sel = engine::Find("GameSelector")->GetComponent<game::GameSelector>();
    auto* game = sel->CurrentGame();
    const auto field = game->FieldNumbers();
    int freeCell = 0;
    while (field[static_cast<size_t>(freeCell)] != 0) ++freeCell;
    const auto p = *game->CellScreenPosition({freeCell / 9, freeCell % 9});
    EXPECT_TRUE(Near(img.At(static_cast<int>(p.x), static_cast<int>(960 - p.y)), Ink(theme.emptyColor)));
    // The title and both counters put ink in their bands; the preview row its bricks.
    auto inked = [&](int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += !Near(img.At(x, y), Ink(theme.background), 24);
        return n;
    };
    EXPECT_GT(inked(120, 95, 420, 145), 800);   // "Path Merge"
    EXPECT_GT(inked(40, 150, 140, 210), 200);   // SCORE 0
    EXPECT_GT(inked(400, 150, 500, 210), 200);  // BEST 0
    EXPECT_GT(inked(20, 850, 100, 930), 2000);  // previous button
}

TEST_F(Scenario, GroupTapGameMergesATappedGroup) {
    // Page to the group-tap game and buy it with the purchase shortcut. The same seed gives
    // the same fresh board the next time the game is shown, so a pair seen now is there then.
    auto first = Run("frames 1\ntap next\nstate\nkey A\nframes 2\nstate\n");
    ASSERT_EQ(first.status, 0) << first.err;
    const Json& s = first.answers[0];
    ASSERT_EQ(s["game"], "tap");
    ASSERT_EQ(first.answers[1]["locked"], false);
    const int w = s["w"], h = s["h"];
    std::vector<int> f = s["field"];
    auto at = [&](int x, int y) { return f[static_cast<size_t>(x * h + y)]; };
    int tx = -1, ty = -1;
    for (int x = 0; x < w && tx < 0; ++x)
        for (int y = 0; y + 1 < h && tx < 0; ++y)
            if (at(x, y) == at(x, y + 1)) tx = x, ty = y;
    ASSERT_GE(tx, 0) << "no vertical pair on the board";
    const int before = at(tx, ty);
    auto r = Run("frames 1\ntap next\nstate\ncell " + std::to_string(tx) + " " + std::to_string(ty) +
                 "\nwait 3\nstate\n");
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(r.answers[0]["field"], s["field"]);
    ASSERT_EQ(r.answers[0]["locked"], false);
    const Json& after = r.answers[1];
    // The partner above falls into the tapped cell, which grows by one and scores its number.
    EXPECT_EQ(after["field"][static_cast<size_t>(tx * h + ty)], before + 1);
    EXPECT_GE(after["score"].get<int>(), before + 1);
}

TEST_F(Scenario, SumsOfStoredNumbersStopAtTheIntLimits) {
    const std::string max = "2147483647";
    std::string board;
    for (int i = 0; i < 25; ++i) board += (i ? "," : "") + max;
    Store("UserProgress", R"({"coins":)" + max + R"(,"purchasedItems":["tap"]})");
    Store("tap", R"({"score":)" + max + R"(,"topScore":)" + max + R"(,"field":[)" + board + "]}");
    auto r = Run("frames 1\nkey C\nstate\ntap next\nframes 1\ncell 0 0\nwait 3\nstate\nprefs\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.answers[0]["coins"], 2147483647);
    const Json& after = r.answers[1];
    ASSERT_EQ(after["game"], "tap");
    EXPECT_EQ(after["field"][0], 2147483647);  // the whole board merged into the tapped brick
    EXPECT_EQ(after["score"], 2147483647);
    EXPECT_EQ(after["topScore"], 2147483647);
    EXPECT_EQ(after["coins"], 2147483647);
    EXPECT_EQ(Json::parse(r.answers[2]["UserProgress"].get<std::string>())["coins"], 2147483647);
}

TEST_F(Scenario, CellRightAfterARestartWaitsForTheReloadedBoard) {
    auto r = Run("frames 1\ntap restartButton\ncell 0 0\nstate\ncell 9 0\n");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "line 5: no cell (9, 0) on the shown board\n");
    ASSERT_EQ(r.answers.size(), 1u);
    EXPECT_EQ(r.answers[0]["w"], 9);
}
