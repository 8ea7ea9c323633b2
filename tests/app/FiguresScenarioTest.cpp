// The figure game through the headless driver against the real scene: `state` extras and
// the `drop` command.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/App.hpp"
#include "games/Descriptors.hpp"
#include "scene/Scene.hpp"
#include "support/HeadlessRun.hpp"
#include "support/TempDir.hpp"

namespace {

using Json = nlohmann::json;

class FiguresScenario : public app_test::HeadlessScenario {
  protected:
    // Pages from the start game to the figure game, bought beforehand.
    std::string ShowFigures() {
        Store("UserProgress", R"({"coins":0,"purchasedItems":["figures"]})");
        const auto& games = game::Games();
        int index = -1;
        for (size_t i = 0; i < games.size(); ++i)
            if (games[i].id == "figures") index = static_cast<int>(i);
        EXPECT_GT(index, 1);
        std::string script = "frames 1\n";
        for (int i = 1; i < index; ++i) script += "tap next\n";
        return script;
    }
    testing_support::TempDir dir;
};

}  // namespace

TEST_F(FiguresScenario, DropPlacesATeeByItsLowerLeftCornerAndStateShowsTheTray) {
    // The bottom row lacks its first three cells: a tee at (0, 0) completes it.
    std::vector<int> field(100, 0);
    for (int x = 3; x < 10; ++x) field[static_cast<size_t>(x * 10)] = 1;
    Json record = {{"score", 0},
                   {"topScore", 0},
                   {"field", field},
                   {"figures", {10, -1, -1}},
                   {"figureRotations", {0, 0, 0}}};
    Store("figures", record.dump());
    auto r = Run(ShowFigures() + "state\ndrop 1 0 0\nstate\nprefs\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const Json& before = r.answers[0];
    EXPECT_EQ(before["game"], "figures");
    EXPECT_EQ(before["locked"], false);
    EXPECT_EQ(before["figures"], Json::parse("[10,-1,-1]"));
    EXPECT_EQ(before["figureRotations"], Json::parse("[0.0,0.0,0.0]"));

    const Json& after = r.answers[1];
    EXPECT_EQ(after["score"], 4 + 10);
    std::vector<int> expected(100, 0);
    expected[1 * 10 + 1] = 1;  // the tee's top brick stays
    EXPECT_EQ(after["field"], Json(expected));
    // The set was used up: a new one waits in every slot, and it is what was saved.
    ASSERT_EQ(after["figures"].size(), 3u);
    for (const Json& f : after["figures"]) EXPECT_GE(f.get<int>(), 0);
    const Json saved = Json::parse(r.answers[2]["figures"].get<std::string>());
    EXPECT_EQ(saved["figures"], after["figures"]);
    EXPECT_EQ(saved["field"], Json(expected));
}

TEST_F(FiguresScenario, DropOfAMissingOrUsedSlotIsAnError) {
    Json record = {{"score", 0},
                   {"topScore", 0},
                   {"field", std::vector<int>(100, 0)},
                   {"figures", {0, -1, 0}},
                   {"figureRotations", {0, 0, 0}}};
    Store("figures", record.dump());
    const std::string show = ShowFigures();
    auto missing = Run(show + "drop 4 0 0\n");
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("no figure slot 4"), std::string::npos) << missing.err;
    auto used = Run(show + "drop 2 0 0\n");
    EXPECT_EQ(used.status, 2);
    EXPECT_NE(used.err.find("slot 2 holds no figure"), std::string::npos) << used.err;
    auto elsewhere = Run("frames 1\ndrop 1 0 0\n");  // the path game has no tray
    EXPECT_EQ(elsewhere.status, 2);
}
