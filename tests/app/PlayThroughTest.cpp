// What a player meets in the real scene: the game-over panel and the layout of the top bar
// and the boards, checked on the real session with a real store in a temporary folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "app/App.hpp"
#include "core/GameSelector.hpp"
#include "core/UserProgressForTests.hpp"
#include "engine/Engine.hpp"
#include "engine/Log.hpp"
#include "engine/SqlitePrefStore.hpp"
#include "engine/UI.hpp"
#include "support/TempDir.hpp"
#include "ui/ThemeController.hpp"

namespace {

constexpr float kFrame = 1.f / 60;

class PlayThrough : public ::testing::Test {
  protected:
    // Writes a stored value before the program starts, as an earlier run would have.
    void Store(const std::string& key, const std::string& text) {
        auto store = engine::OpenPrefStore(dir.path());
        store->SetString(key, text);
    }
    void Start() {
        game::ResetUserProgressForTests();
        game::ThemeController::ResetInstance();
        app::Options o;
        o.seed = 7;
        o.dataDir = dir.path().string();
        session = std::make_unique<app::Session>(o, false);
        Frames(2);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) session->engine().Step(kFrame);
    }
    void TapAt(engine::Vec2 p) {
        session->engine().PushPointer({engine::PointerInput::Phase::Down, p, 0});
        session->engine().PushPointer({engine::PointerInput::Phase::Up, p, 0});
        Frames(1);
    }
    void TapCell(int x, int y) { TapAt(*Selector()->CurrentGame()->CellScreenPosition({x, y})); }
    void Key(engine::Key k) {
        session->engine().PushKey(k);
        Frames(2);
    }
    void ShowGame(const std::string& id) {
        for (int i = 0; i < 5 && Selector()->CurrentGame()->name() != id; ++i) {
            Selector()->OnNextClick();
            Frames(1);
        }
        ASSERT_EQ(Selector()->CurrentGame()->name(), id);
        if (!Selector()->isGameAvailable) Key(engine::Key::A);  // the purchase shortcut
    }
    static game::GameSelector* Selector() {
        return engine::Find("GameSelector")->GetComponent<game::GameSelector>();
    }

    // The log is the process's: leave none of these runs' lines to the next test.
    void TearDown() override {
        session.reset();
        engine::Log::Drain();
    }

    testing_support::TempDir dir;
    std::unique_ptr<app::Session> session;
};

// A board without two equal neighbours on the square or the hexagonal board (neighbours
// differ in x + 2y by 1, 2 or 3 modulo 4), with the cells of `empty` free.
std::string Record(int w, int h, const std::vector<std::pair<int, int>>& empty, bool powers) {
    std::string f;
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y) {
            const bool free = std::find(empty.begin(), empty.end(), std::make_pair(x, y)) != empty.end();
            const int k = (x + 2 * y) % 4;
            const int n = free ? 0 : powers ? 16 << k : 1 + k;
            f += std::string(f.empty() ? "" : ",") + std::to_string(n);
        }
    return R"({"score":40,"topScore":40,"field":[)" + f + "]}";
}

bool Overlap(const std::array<engine::Vec2, 4>& a, const std::array<engine::Vec2, 4>& b) {
    // Upright rects: corners bottom-left and top-right.
    return a[0].x < b[2].x && b[0].x < a[2].x && a[0].y < b[2].y && b[0].y < a[2].y;
}

}  // namespace

// Each game's panel names what really ended it, and sits clear of the final board.
TEST_F(PlayThrough, GameOverPanelNamesTheReasonAndLeavesTheBoardInSight) {
    struct Case {
        const char* game;
        std::string record;
        std::vector<std::pair<int, int>> taps;
        const char* reason;
    };
    const Case cases[] = {
        // The brick at (3, 0) moves left; three previews fill the three free cells.
        {"path", Record(9, 9, {{0, 0}, {1, 0}, {2, 0}}, true), {{3, 0}, {2, 0}}, "The board is full"},
        {"hex", Record(9, 8, {{0, 0}, {1, 0}, {2, 0}}, true), {{3, 0}, {2, 0}}, "The board is full"},
        // A lone brick merges nothing; the test after the turn finds no pair left.
        {"tap", Record(5, 5, {}, false), {{0, 0}}, "No two equal bricks touch"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.game);
        Store(c.game, c.record);
        Start();
        ShowGame(c.game);
        for (auto [x, y] : c.taps) TapCell(x, y);
        Frames(5 * 60);

        engine::Object* panel = engine::Find("gameOver");
        ASSERT_TRUE(panel && panel->activeSelf());
        EXPECT_EQ(engine::Find("gameOver/Hint/Text")->GetComponent<engine::Text>()->text, c.reason);
        game::BaseGameController* shown = Selector()->CurrentGame();
        EXPECT_EQ(shown->GameOverReason(), c.reason);
        const auto board = shown->fieldTransform->rect().worldCorners();
        EXPECT_FALSE(Overlap(panel->rect().worldCorners(), board));
        const auto field = shown->FieldNumbers();
        EXPECT_EQ(std::count(field.begin(), field.end(), 0), 0);  // the final board stays
        session.reset();
    }
}
