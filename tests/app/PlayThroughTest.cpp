// What a player meets in the real scene: the game-over panel and the layout of the top bar
// and the boards, checked on the real session with a real store in a temporary folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "app/App.hpp"
#include "engine/Engine.hpp"
#include "engine/Log.hpp"
#include "engine/UI.hpp"
#include "engine/desktop/SqlitePrefStore.hpp"
#include "engine/raster/HeadlessRenderer.hpp"
#include "games/path/GameController.hpp"
#include "records/FinishedGames.hpp"
#include "records/UserProgress.hpp"
#include "sdk/Ads.hpp"
#include "sdk/GamesService.hpp"
#include "sdk/Settings.hpp"
#include "shell/GameSelector.hpp"
#include "support/FirstStart.hpp"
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
        session = testing_support::StartSession(dir.path(), 7);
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
std::string Record(int w, int h, const std::vector<std::pair<int, int>>& empty, bool powers,
                   long long score = 40) {
    std::string f;
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y) {
            const bool free = std::find(empty.begin(), empty.end(), std::make_pair(x, y)) != empty.end();
            const int k = (x + 2 * y) % 4;
            const int n = free ? 0 : powers ? 16 << k : 1 + k;
            f += std::string(f.empty() ? "" : ",") + std::to_string(n);
        }
    const std::string points = std::to_string(score);
    return R"({"score":)" + points + R"(,"topScore":)" + points + R"(,"field":[)" + f + "]}";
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
        // Nor does it cover the paging buttons.
        const auto paging = engine::Find("navigation")->rect().worldCorners();
        EXPECT_FALSE(Overlap(panel->rect().worldCorners(), paging));
        const auto field = shown->FieldNumbers();
        EXPECT_EQ(std::count(field.begin(), field.end(), 0), 0);  // the final board stays
        // The finished game joins its game's table of best games, dated today.
        const int score = game::UserProgress::Current().GetGameState<game::GameState>(c.game)->Score();
        EXPECT_EQ(game::FinishedGames::Best(c.game),
                  (std::vector<game::FinishedGames::Entry>{{score, game::FinishedGames::LocalDate()}}));
        session.reset();
    }
}

namespace {

// Where a text really puts ink on the screen, in logical units (y up): the command drawn
// alone, white on black, through the real renderer and font.
struct Box {
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    bool empty() const { return x1 < x0; }
};
Box InkOf(engine::HeadlessRenderer& renderer, const engine::Text& text) {
    engine::DisplayList list;
    list.clear = {0, 0, 0, 1};
    text.Emit(list, 1.f);
    for (auto& c : list.commands) c.color = {1, 1, 1, 1};
    const auto img = renderer.Render(list);
    Box b;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            if (img.At(x, y).r > 40) {
                b.x0 = std::min(b.x0, static_cast<float>(x));
                b.x1 = std::max(b.x1, static_cast<float>(x + 1));
                b.y0 = std::min(b.y0, static_cast<float>(img.height - y - 1));
                b.y1 = std::max(b.y1, static_cast<float>(img.height - y));
            }
    return b;
}
Box BoxOf(const engine::Object& o) {
    const auto c = o.rect().worldCorners();
    return {c[0].x, c[0].y, c[2].x, c[2].y};
}
bool Apart(const Box& a, const Box& b) {
    return a.x1 <= b.x0 || b.x1 <= a.x0 || a.y1 <= b.y0 || b.y1 <= a.y0;
}
bool Inside(const Box& inner, const Box& outer) {
    return inner.x0 >= outer.x0 && inner.x1 <= outer.x1 && inner.y0 >= outer.y0 && inner.y1 <= outer.y1;
}

}  // namespace

// Ten-digit scores and coins (the largest int) stay in their own boxes beside the next-bricks
// preview of both path boards, neither touching it nor each other.
TEST_F(PlayThrough, LargestScoresFitBesideThePreviewOnBothPathBoards) {
    Store("UserProgress", R"({"coins":2147483647,"purchasedItems":["hex"]})");
    Store("path", Record(9, 9, {{0, 0}}, true, 2147483647));
    Store("hex", Record(9, 8, {{0, 0}}, true, 2147483647));
    Start();
    engine::HeadlessRenderer renderer(540, 960);
    for (const char* id : {"path", "hex"}) {
        SCOPED_TRACE(id);
        ShowGame(id);
        Frames(30);
        auto text = [](const char* path) { return engine::Find(path)->GetComponent<engine::Text>(); };
        ASSERT_EQ(text("score/Value")->text, "2147483647");
        ASSERT_EQ(text("topScore/Value")->text, "2147483647");
        ASSERT_EQ(text("coins/CoinsText")->text, "2147483647");
        const Box preview = BoxOf(*Selector()->CurrentGame()->object().FindChild("NextBricks"));
        const Box screen{0, 0, 540, 960};
        std::vector<Box> boxes;
        for (const char* path : {"score/Value", "topScore/Value", "coins/CoinsText", "title/Text"}) {
            SCOPED_TRACE(path);
            const Box ink = InkOf(renderer, *text(path));
            ASSERT_FALSE(ink.empty());
            EXPECT_TRUE(Apart(ink, preview));
            EXPECT_TRUE(Inside(ink, screen));
            // No clipping by a neighbour: the ink stays in the text's own rect, with a pixel's
            // slack for antialiasing.
            Box own = BoxOf(text(path)->object());
            own.x0 -= 1, own.y0 -= 1, own.x1 += 1, own.y1 += 1;
            EXPECT_TRUE(Inside(ink, own)) << ink.x0 << ".." << ink.x1 << " in " << own.x0 << ".." << own.x1;
            for (const Box& other : boxes) EXPECT_TRUE(Apart(ink, other));
            boxes.push_back(ink);
        }
    }
}

// The leaderboard screen at its largest: ten players with long names and the largest scores
// the service keeps, the player last, and a full table of the game's best at the largest int.
// Every text's ink stays in its own rect and on the screen, apart from every other text, and
// the close button stays clear of both lists and above the banner strip.
TEST_F(PlayThrough, LargestValuesFitOnTheLeaderboard) {
    std::string leaders = R"({"numbrick.best":[)";
    for (int i = 0; i < 10; ++i)
        leaders +=
            R"({"player":"Maximiliana Ødegård-)" + std::to_string(i) + R"(","score":9223372036854775807},)";
    leaders += R"({"player":"Wolfgang Ääkkönen-Longname","score":9223372036854775806}]})";
    Store("sdk.games.scores", leaders);
    std::string table = R"({"path":[)";
    for (int i = 0; i < 10; ++i)
        table += std::string(i ? "," : "") + R"({"score":2147483647,"date":"2026-12-28"})";
    Store("finishedGames", table + "]}");
    engine::OpenPrefStore(dir.path())->SetInt("rankCheck", 1);
    Start();
    sdk::Settings::Current().playerName = "Wolfgang Ääkkönen-Longname";
    Frames(150);
    ASSERT_TRUE(sdk::GamesService::IsAuthenticated());
    engine::Find("leaderboardButton")->GetComponent<engine::Button>()->Click();
    Frames(2);
    engine::Object* board = engine::Find("leaderboard");
    ASSERT_TRUE(board && board->activeInHierarchy());
    auto text = [](const std::string& path) {
        return engine::Find(path)->GetComponent<engine::Text>()->text;
    };
    ASSERT_EQ(text("leaderboard/You/Score"), "9223372036854775806");
    ASSERT_EQ(text("leaderboard/You/Rank"), "rank 11 of 11");
    ASSERT_EQ(text("leaderboard/Row5/Name"), "Wolfgang Ääkkö\u2026");
    ASSERT_EQ(text("leaderboard/gameTable/Title"), "Path Merge: best games");
    ASSERT_EQ(text("leaderboard/gameTable/Row10/Score"), "2147483647");
    ASSERT_EQ(text("leaderboard/gameTable/Row10/Date"), "2026-12-28");

    engine::HeadlessRenderer renderer(540, 960);
    const Box screen{0, 0, 540, 960};
    std::vector<engine::Text*> texts;
    board->GetComponentsInChildren<engine::Text>(texts, false);
    ASSERT_EQ(texts.size(), 52u)
        << "5 of the service, 3 in each of 5 rows, the table's title and 10 rows, CLOSE";
    std::vector<std::pair<std::string, Box>> inks;
    for (engine::Text* t : texts) {
        const std::string name = t->object().parent()->name() + "/" + t->object().name();
        SCOPED_TRACE(name + " \"" + t->text + "\"");
        const Box ink = InkOf(renderer, *t);
        if (ink.empty()) continue;
        EXPECT_TRUE(Inside(ink, screen));
        Box own = BoxOf(t->object());
        own.x0 -= 1, own.y0 -= 1, own.x1 += 1, own.y1 += 1;
        EXPECT_TRUE(Inside(ink, own)) << ink.x0 << ".." << ink.x1 << " in " << own.x0 << ".." << own.x1;
        for (const auto& [other, box] : inks) EXPECT_TRUE(Apart(ink, box)) << "touches " << other;
        inks.emplace_back(name, ink);
    }
    const Box close = BoxOf(*engine::Find("leaderboardClose"));
    EXPECT_GE(close.y0, sdk::kBannerStripHeight);
    for (const char* row : {"leaderboard/Row5", "leaderboard/gameTable/Row10", "leaderboard/You"})
        EXPECT_TRUE(Apart(BoxOf(*engine::Find(row)), close)) << row;
    EXPECT_TRUE(
        Apart(BoxOf(*engine::Find("leaderboard/Row5")), BoxOf(*engine::Find("leaderboard/gameTable/Title"))));
}

// The lock plate's price and its icon are centred on the plate as one pair, for a price in
// coins (three digits) and one paid by video (one digit).
TEST_F(PlayThrough, LockPlateCentresPriceAndIconAsAPair) {
    Start();
    engine::HeadlessRenderer renderer(540, 960);
    struct Case {
        const char* game;
        const char* icon;
    } cases[] = {{"hex", "priceLabel/Price/CoinIcon"}, {"tap", "priceLabel/Price/AdsIcon"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.game);
        while (Selector()->CurrentGame()->name() != c.game) {
            Selector()->OnNextClick();
            Frames(1);
        }
        Frames(30);
        ASSERT_FALSE(Selector()->isGameAvailable);
        const Box ink =
            InkOf(renderer, *engine::Find("priceLabel/Price/PriceText")->GetComponent<engine::Text>());
        const Box icon = BoxOf(*engine::Find(c.icon));
        const Box plate = BoxOf(*engine::Find("priceLabel/Plate"));
        EXPECT_LT(ink.x1, icon.x0);  // the price, then its icon
        const float pairCentre = (ink.x0 + icon.x1) / 2, plateCentre = (plate.x0 + plate.x1) / 2;
        EXPECT_NEAR(pairCentre, plateCentre, 3.f);
    }
}

// Every cell of both path boards lies whole inside the board's frame, with the same margin
// on all sides: the hexagonal board's side columns included.
TEST_F(PlayThrough, EveryCellStaysWholeInsideTheFrameWithTheSquareBoardsMargin) {
    Start();
    float squareMargin = 0;
    for (const char* id : {"path", "hex"}) {
        SCOPED_TRACE(id);
        ShowGame(id);
        Frames(30);
        auto* shown = dynamic_cast<game::GameController*>(Selector()->CurrentGame());
        ASSERT_NE(shown, nullptr);
        const Box frame = BoxOf(*shown->fieldTransform->FindChild("Background"));
        Box cells;
        const game::Cell size = shown->BoardSize();
        for (int x = 0; x < size.x; ++x)
            for (int y = 0; y < size.y; ++y) {
                engine::Object* cell = shown->BrickAt({x, y}) ? &shown->BrickAt({x, y})->object()
                                                              : &shown->EmptyBrickAt({x, y})->object();
                // What shows: the hexagon on the hexagonal board, the cell itself on the square.
                engine::Object* body = cell->FindChild("Hexagon") ? cell->FindChild("Hexagon") : cell;
                const Box b = BoxOf(*body);
                cells = {std::min(cells.x0, b.x0), std::min(cells.y0, b.y0), std::max(cells.x1, b.x1),
                         std::max(cells.y1, b.y1)};
            }
        const float margins[] = {cells.x0 - frame.x0, frame.x1 - cells.x1, cells.y0 - frame.y0,
                                 frame.y1 - cells.y1};
        if (squareMargin == 0) squareMargin = margins[0];
        for (float m : margins) EXPECT_NEAR(m, squareMargin, 1.f);
        EXPECT_GT(squareMargin, 8.f);
    }
}

// In the real scene, the top bar's restart and PLAY AGAIN both come back to the game that
// was played, on a fresh board.
TEST_F(PlayThrough, RestartAndPlayAgainStayInTheGamePlayed) {
    Store("tap", Record(5, 5, {}, false));
    Start();
    ShowGame("hex");
    TapAt(engine::Find("restartButton")->rect().worldCenter());
    Frames(2);
    EXPECT_EQ(Selector()->CurrentGame()->name(), "hex");
    EXPECT_EQ(Selector()->CurrentGameIndex(), 0);

    ShowGame("tap");
    TapCell(0, 0);  // a dead board: the game ends after this turn
    Frames(3 * 60);
    ASSERT_TRUE(engine::Find("gameOver")->activeSelf());
    TapAt(engine::Find("gameOver/playAgain")->rect().worldCenter());
    Frames(2);
    EXPECT_EQ(Selector()->CurrentGame()->name(), "tap");
    EXPECT_FALSE(engine::Find("gameOver")->activeSelf());
    const auto field = Selector()->CurrentGame()->FieldNumbers();
    EXPECT_EQ(std::count(field.begin(), field.end(), 0), 0);  // a fresh full board
}
