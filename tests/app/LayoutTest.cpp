// The screen's layout on the real scene: every game's board, tray and resting figures stay
// clear of the chrome around them (title row, counters, top bar, paging row, banner strip),
// and a figure pressed anywhere in the tray and let go unmoved stays in its slot.
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/App.hpp"
#include "engine/Engine.hpp"
#include "engine/Log.hpp"
#include "engine/ScreenFit.hpp"
#include "engine/UI.hpp"
#include "engine/desktop/SqlitePrefStore.hpp"
#include "engine/raster/TextRenderer.hpp"
#include "games/figures/GameController1010.hpp"
#include "games/figures/rules/Figures1010.hpp"
#include "records/FinishedGames.hpp"
#include "scene/Layout.hpp"
#include "sdk/Ads.hpp"
#include "sdk/GamesService.hpp"
#include "sdk/Settings.hpp"
#include "sdk/VideoAds.hpp"
#include "shell/GameSelector.hpp"
#include "support/FirstStart.hpp"
#include "support/TempDir.hpp"
#include "ui/Notice.hpp"
#include "ui/ThemeController.hpp"

namespace {

constexpr float kFrame = 1.f / 60;

struct Box {
    float x0, y0, x1, y1;
};

// The upright bounds of a rect as drawn, turned or not.
Box WorldBox(const engine::Object& o) {
    const auto c = o.rect().worldCorners();
    Box b{c[0].x, c[0].y, c[0].x, c[0].y};
    for (const engine::Vec2& p : c) {
        b.x0 = std::min(b.x0, p.x);
        b.y0 = std::min(b.y0, p.y);
        b.x1 = std::max(b.x1, p.x);
        b.y1 = std::max(b.y1, p.y);
    }
    return b;
}

bool Overlap(const Box& a, const Box& b) { return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1; }

// Gaps between two boxes across and along (negative where they overlap that way).
float GapX(const Box& a, const Box& b) { return std::max(a.x0, b.x0) - std::min(a.x1, b.x1); }
float GapY(const Box& a, const Box& b) { return std::max(a.y0, b.y0) - std::min(a.y1, b.y1); }
float Gap(const Box& a, const Box& b) { return std::max(GapX(a, b), GapY(a, b)); }

// The width of `text` as the renderer's font draws it at `size` logical units.
float TextWidth(const std::string& text, float size, bool bold) {
    // The fonts opened for measuring, closed at exit.
    struct Fonts {
        bool ready = TTF_WasInit() || TTF_Init() == 0;
        std::map<std::pair<int, bool>, TTF_Font*> open;
        ~Fonts() {
            for (auto& [key, font] : open)
                if (font) TTF_CloseFont(font);
            if (ready) TTF_Quit();
        }
    };
    static Fonts fonts;
    if (!fonts.ready || text.empty()) return 0;
    const int px = std::max(1, static_cast<int>(size + 0.5f));
    TTF_Font*& font = fonts.open[{px, bold}];
    const engine::FontPaths paths;
    if (!font) font = TTF_OpenFont((bold ? paths.bold : paths.regular).c_str(), px);
    int w = 0, h = 0;
    if (!font || TTF_SizeUTF8(font, text.c_str(), &w, &h) != 0) return 0;
    return static_cast<float>(w);
}

// The box the text drawn for `name` takes: its measured width, centred or aligned in its
// rect, its font size tall.
struct DrawnText {
    Box box{};
    float size = 0;
    bool found = false;
};
DrawnText TextOf(const engine::DisplayList& list, const engine::Object& o) {
    DrawnText t;
    const auto corners = o.rect().worldCorners();
    for (const auto& c : list.commands) {
        if (c.kind != engine::DrawKind::Text || c.objectName != o.name()) continue;
        if (std::abs(c.corners[0].x - corners[0].x) > 0.01f ||
            std::abs(c.corners[0].y - corners[0].y) > 0.01f)
            continue;
        const float x0 = std::min(c.corners[0].x, c.corners[1].x),
                    x1 = std::max(c.corners[2].x, c.corners[3].x);
        const float cy = (c.corners[0].y + c.corners[1].y) / 2;
        t.size = c.fontSize * c.textScale;
        const float w = TextWidth(c.text, t.size, c.bold);
        const float left = c.align == engine::TextAlign::Left    ? x0
                           : c.align == engine::TextAlign::Right ? x1 - w
                                                                 : (x0 + x1 - w) / 2;
        t.box = {left, cy - t.size / 2, left + w, cy + t.size / 2};
        t.found = true;
    }
    return t;
}

std::string Show(const Box& b) {
    return "(" + std::to_string(b.x0) + ", " + std::to_string(b.y0) + ")-(" + std::to_string(b.x1) + ", " +
           std::to_string(b.y1) + ")";
}

class Layout : public ::testing::Test {
  protected:
    void Store(const std::string& key, const std::string& text) {
        engine::OpenPrefStore(dir->path())->SetString(key, text);
    }
    void Start() {
        session = testing_support::StartSession(dir->path(), 7);
        Frames(2);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) session->engine().Step(kFrame);
    }
    void Key(engine::Key k) {
        session->engine().PushKey(k);
        Frames(2);
    }
    void Push(engine::PointerInput::Phase phase, engine::Vec2 at) {
        session->engine().PushPointer({phase, at, 0});
        Frames(1);
    }
    static game::GameSelector* Selector() {
        return engine::Find("GameSelector")->GetComponent<game::GameSelector>();
    }
    // Pages to `id`, buys it with shortcut coins, and waits out the board's grow animation.
    void ShowUnlocked(const std::string& id) {
        for (int i = 0; i < 5 && Selector()->CurrentGame()->name() != id; ++i) {
            Selector()->OnNextClick();
            Frames(1);
        }
        ASSERT_EQ(Selector()->CurrentGame()->name(), id);
        if (!Selector()->isGameAvailable) {
            Key(engine::Key::C);
            Key(engine::Key::A);
        }
        ASSERT_TRUE(Selector()->isGameAvailable);
        Frames(60);
    }
    // The chrome a game's pieces must keep clear of, by name.
    static std::vector<std::pair<std::string, Box>> Chrome() {
        std::vector<std::pair<std::string, Box>> boxes;
        for (const char* name : {"navigation", "banner", "title", "score", "topScore", "pauseButton",
                                 "themeButton", "helpButton", "coins", "soundButton", "restartButton"}) {
            engine::Object* o = engine::Find(name);
            EXPECT_TRUE(o && o->activeInHierarchy()) << name << " is not shown";
            if (o && o->activeInHierarchy()) boxes.emplace_back(name, WorldBox(*o));
        }
        return boxes;
    }
    // Every visible picture of the shown game: board frame, cells, bricks, previews, tray.
    static std::vector<std::pair<std::string, Box>> GamePictures() {
        std::vector<engine::Image*> images;
        Selector()->CurrentGame()->object().GetComponentsInChildren(images);
        std::vector<std::pair<std::string, Box>> boxes;
        for (engine::Image* img : images)
            if (img->color.a > 0) boxes.emplace_back(img->object().name(), WorldBox(img->object()));
        return boxes;
    }
    static void ExpectApart(const std::vector<std::pair<std::string, Box>>& pieces,
                            const std::vector<std::pair<std::string, Box>>& chrome) {
        for (const auto& [piece, p] : pieces)
            for (const auto& [name, c] : chrome)
                EXPECT_FALSE(Overlap(p, c))
                    << piece << " " << Show(p) << " overlaps " << name << " " << Show(c);
    }

    void TearDown() override {
        session.reset();
        engine::Log::Drain();
    }

    // A fresh folder per start, so no later-run prompt (rating) comes up.
    std::unique_ptr<testing_support::TempDir> dir = std::make_unique<testing_support::TempDir>();
    std::unique_ptr<app::Session> session;
};

}  // namespace

TEST_F(Layout, EveryGameKeepsClearOfTheChromeOnceUnlocked) {
    Start();
    for (const char* id : {"hex", "path", "tap", "falling", "figures"}) {
        SCOPED_TRACE(id);
        ShowUnlocked(id);
        const auto pieces = GamePictures();
        ASSERT_FALSE(pieces.empty());
        ExpectApart(pieces, Chrome());
        // The board itself is on the screen.
        const Box field = WorldBox(*Selector()->CurrentGame()->fieldTransform);
        EXPECT_GE(field.x0, 0);
        EXPECT_LE(field.x1, 540);
    }
}

// Every shape in every turn and every slot rests clear of the chrome and of the board; held
// unmoved after a press at the top of its bricks or its slot, it is refused and stays.
TEST_F(Layout, EveryFigureRestsClearAndAPressInTheTrayPlacesNothing) {
    const int shapes = static_cast<int>(game::Figures1010::Figures.size());
    for (int shape = 0; shape < shapes; ++shape)
        for (float turn : {0.f, 90.f, 180.f, 270.f}) {
            SCOPED_TRACE(testing::Message() << "shape " << shape << " turned " << turn);
            nlohmann::json record = {{"score", 0},
                                     {"topScore", 0},
                                     {"field", std::vector<int>(100, 0)},
                                     {"figures", {shape, shape, shape}},
                                     {"figureRotations", {turn, turn, turn}}};
            Store("UserProgress", R"({"coins":0,"purchasedItems":["figures"]})");
            Store("figures", record.dump());
            Start();
            ShowUnlocked("figures");
            auto* game = dynamic_cast<game::GameController1010*>(Selector()->CurrentGame());
            ASSERT_NE(game, nullptr);
            auto chrome = Chrome();
            chrome.emplace_back("board", WorldBox(*game->fieldTransform->parent()));
            const Box field = WorldBox(*game->fieldTransform);

            for (int i = 0; i < game->SlotCount(); ++i) {
                SCOPED_TRACE(testing::Message() << "slot " << i + 1);
                game::FigureController& slot = *game->Slot(i);
                ASSERT_FALSE(slot.bricks.empty());
                std::vector<std::pair<std::string, Box>> bricks;
                // The highest point a press in the slot can take: its own top or a brick's.
                const Box rest = WorldBox(slot.object());
                engine::Vec2 press{(rest.x0 + rest.x1) / 2, rest.y1 - 1};
                for (const auto& b : slot.bricks) {
                    const Box box = WorldBox(b->object());
                    bricks.emplace_back("brick", box);
                    EXPECT_GE(box.x0, 0);
                    EXPECT_LE(box.x1, 540);
                    if (box.y1 - 1 > press.y) press = {(box.x0 + box.x1) / 2, box.y1 - 1};
                }
                ExpectApart(bricks, chrome);

                Push(engine::PointerInput::Phase::Down, press);
                ASSERT_TRUE(slot.IsHeld())
                    << "the press at " << press.x << ", " << press.y << " missed the slot";
                Frames(12);  // past the lift
                EXPECT_FALSE(slot.IsGliding());
                float lowest = 1e9f;
                for (const auto& b : slot.bricks) lowest = std::min(lowest, b->rect().worldCenter().y);
                EXPECT_LT(lowest, field.y0) << "lifted onto the board";
                Push(engine::PointerInput::Phase::Up, press);
                Frames(12);
                EXPECT_FALSE(slot.bricks.empty()) << "placed by a press in the tray";
                const auto numbers = game->FieldNumbers();
                EXPECT_EQ(std::count(numbers.begin(), numbers.end(), 0), 100);
            }
            session.reset();
            dir = std::make_unique<testing_support::TempDir>();
        }
}

// The title row: the game's title keeps clear of the buttons beside it, the counters below
// keep a gap from the row's buttons, and the player's picture leaves the podium in sight.
TEST_F(Layout, TheTitleRowKeepsItsGaps) {
    Start();
    const Box pause = WorldBox(*engine::Find("pauseButton")), help = WorldBox(*engine::Find("helpButton")),
              theme = WorldBox(*engine::Find("themeButton"));
    for (int page = 0; page < 5; ++page) {
        const engine::Object* text = engine::Find("title")->FindChild("Text");
        ASSERT_NE(text, nullptr);
        const DrawnText title = TextOf(session->engine().DrawNamed(), *text);
        ASSERT_TRUE(title.found);
        SCOPED_TRACE(text->GetComponent<engine::Text>()->text);
        ASSERT_GT(title.box.x1 - title.box.x0, 100) << "measured";
        for (const auto& [name, b] : {std::pair{"pause", pause}, {"help", help}, {"theme", theme}})
            EXPECT_GE(GapX(title.box, b), 12)
                << "title " << Show(title.box) << " and " << name << " " << Show(b);
        Selector()->OnNextClick();
        Frames(30);
    }
    for (const char* counter : {"score", "topScore"})
        for (const auto& [name, b] : {std::pair{"pause", pause}, {"help", help}, {"theme", theme}})
            EXPECT_GE(Gap(WorldBox(*engine::Find(counter)), b), 8) << counter << " and " << name;
    engine::Object* board = engine::Find("leaderboardButton");
    EXPECT_GE(Gap(WorldBox(*board->FindChild("playerPicture")), WorldBox(*board->FindChild("Icon"))), 0)
        << "the picture covers the podium";
}

// Signed in, the player's picture is drawn on the leaderboard screen beside the player's own
// standing, clear of its words, and never on or at the edge of the leaderboard button.
TEST_F(Layout, ThePlayersPictureShowsOnTheLeaderboardScreenNotOnItsButton) {
    engine::OpenPrefStore(dir->path())->SetInt("rankCheck", 1);  // signs in by itself
    Start();
    Frames(180);
    ASSERT_TRUE(sdk::GamesService::IsAuthenticated());
    ASSERT_TRUE(sdk::GamesService::UserImage());
    // Over the button only the button and its podium are drawn, and the picture nowhere.
    const Box button = WorldBox(*engine::Find("leaderboardButton"));
    for (const auto& c : session->engine().DrawNamed().commands) {
        if (c.color.a <= 0) continue;
        Box b{c.corners[0].x, c.corners[0].y, c.corners[0].x, c.corners[0].y};
        for (const auto& p : c.corners)
            b = {std::min(b.x0, p.x), std::min(b.y0, p.y), std::max(b.x1, p.x), std::max(b.y1, p.y)};
        EXPECT_NE(c.objectName, "playerPicture");
        if (Overlap(b, button)) {
            EXPECT_TRUE(c.objectName == "leaderboardButton" || c.objectName == "Icon")
                << c.objectName << " " << Show(b) << " on the leaderboard button " << Show(button);
        }
    }
    engine::Find("leaderboardButton")->GetComponent<engine::Button>()->Click();
    Frames(5);
    engine::Object* you = engine::Find("leaderboard/You");
    ASSERT_NE(you, nullptr);
    engine::Object* picture = you->FindChild("Picture");
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(picture->GetComponent<engine::RawImage>()->texture);
    const Box p = WorldBox(*picture), y = WorldBox(*you);
    EXPECT_TRUE(p.x0 >= y.x0 && p.x1 <= y.x1 && p.y0 >= y.y0 && p.y1 <= y.y1)
        << Show(p) << " leaves " << Show(y);
    const engine::DisplayList list = session->engine().DrawNamed();
    for (const char* words : {"Label", "Score", "Rank"}) {
        const DrawnText t = TextOf(list, *you->FindChild(words));
        if (t.found) {
            EXPECT_FALSE(Overlap(t.box, p)) << words << " " << Show(t.box) << " under the picture";
        }
    }
}

// A locked game's lock plate and purchase offer sit on its own board, clear of what the game
// shows beside it (the falling game's NEXT box), and the offer's buttons are one size.
TEST_F(Layout, ALockedGamesPlateAndOfferSitOnItsBoard) {
    Start();
    int locked = 0;
    for (int page = 0; page < 5; ++page, Selector()->OnNextClick(), Frames(30)) {
        if (Selector()->isGameAvailable) continue;
        ++locked;
        game::BaseGameController* shown = Selector()->CurrentGame();
        SCOPED_TRACE(shown->name());
        const Box field = WorldBox(*shown->fieldTransform);
        const float centre = (field.x0 + field.x1) / 2;
        engine::Object* frame = shown->fieldTransform->parent();
        std::vector<std::pair<std::string, Box>> beside;
        for (const auto& [name, b] : GamePictures())
            if (Gap(b, WorldBox(*frame)) >= 0) beside.emplace_back(name, b);
        std::vector<std::pair<std::string, Box>> offer;
        engine::Object* plate = engine::Find("priceLabel");
        ASSERT_TRUE(plate && plate->activeInHierarchy());
        offer.emplace_back("plate", WorldBox(*plate->FindChild("Plate")));
        engine::Object* group = engine::Find("gamePurchase");
        ASSERT_TRUE(group && group->activeInHierarchy());
        for (auto& child : group->children())
            if (child->activeSelf() && child->GetComponent<engine::Button>())
                offer.emplace_back(child->name(), WorldBox(*child));
        ASSERT_GE(offer.size(), 2u);
        for (const auto& [name, b] : offer) {
            EXPECT_NEAR((b.x0 + b.x1) / 2, centre, 1) << name << " is not on the board's centre";
            EXPECT_GE(b.x0, 0);
            EXPECT_LE(b.x1, 540);
        }
        ExpectApart(offer, beside);
        const Box buy = WorldBox(*group->FindChild("buy"));
        for (const char* other : {"watchAds", "getCoins"}) {
            const Box b = WorldBox(*group->FindChild(other));
            EXPECT_NEAR(b.x1 - b.x0, buy.x1 - buy.x0, 0.5f) << other;
            EXPECT_NEAR(b.y1 - b.y0, buy.y1 - buy.y0, 0.5f) << other;
        }
    }
    EXPECT_GE(locked, 3);
}

namespace {

// A window size and what it must meet: touch targets and text in window pixels.
struct WindowCase {
    int w, h;
    float target, text;
};
// Every size allows 40 px targets and 11 px text but the smallest phone: 320 px across hold
// the upright design's 540 units at 0.59 px each, so its targets come out near 30 px and its
// smallest text near 10; it must still lay out whole and play.
constexpr WindowCase kWindows[] = {{540, 960, 40, 11},   {390, 844, 40, 11},  {844, 390, 40, 11},
                                   {320, 480, 26, 8},    {270, 540, 26, 8},   {1280, 800, 40, 11},
                                   {1920, 1080, 40, 11}, {2560, 1440, 40, 11}};

bool InSubtree(const engine::Object* o, const char* root) {
    for (; o; o = o->parent())
        if (o->name() == root && !o->parent()) return true;
    return false;
}

}  // namespace

class LayoutPerWindow : public Layout {
  protected:
    engine::ScreenFit fit;
    WindowCase window{};
    float smallestTarget = 1e9f, smallestText = 1e9f;
    std::string smallestTargetName, smallestTextName;

    void Resize(const WindowCase& c) {
        window = c;
        const engine::Vec2 logical =
            engine::LogicalScreenFor(static_cast<float>(c.w), static_cast<float>(c.h));
        fit = engine::ScreenFit::For(static_cast<float>(c.w), static_cast<float>(c.h), logical);
        session->engine().SetScreenSize(logical);
        Frames(2);
    }
    engine::Vec2 Screen() const { return fit.logical; }

    // Everything drawn lies on the screen, and text fits across its own rect.
    // `gameText`: the shown game's numbers are read too (not while a panel shrinks the board).
    void ExpectDrawnOnScreen(bool gameText) {
        std::vector<engine::Vec2> skipped;
        std::vector<engine::Text*> texts;
        if (!gameText) Selector()->CurrentGame()->object().GetComponentsInChildren(texts);
        for (engine::Text* t : texts) skipped.push_back(t->rect().worldCorners()[0]);
        const engine::DisplayList list = session->engine().DrawNamed();
        const engine::Vec2 s = Screen();
        for (const auto& c : list.commands) {
            if (c.color.a <= 0) continue;
            Box b{c.corners[0].x, c.corners[0].y, c.corners[0].x, c.corners[0].y};
            for (const auto& p : c.corners)
                b = {std::min(b.x0, p.x), std::min(b.y0, p.y), std::max(b.x1, p.x), std::max(b.y1, p.y)};
            if (c.kind == engine::DrawKind::Text && !c.text.empty() &&
                c.text.find('\n') == std::string::npos) {
                const float size = c.fontSize * c.textScale;
                const float width = TextWidth(c.text, size, c.bold);
                EXPECT_LE(width, b.x1 - b.x0 + 2) << "'" << c.text << "' runs past its rect " << c.objectName;
                const float px = size * fit.scale;
                const bool shrunk = std::any_of(skipped.begin(), skipped.end(), [&](engine::Vec2 p) {
                    return std::abs(p.x - c.corners[0].x) < 0.01f && std::abs(p.y - c.corners[0].y) < 0.01f;
                });
                if (!shrunk && c.text.rfind("Ad:", 0) != 0) {  // the stand-in banner's own
                    if (px < smallestText) smallestText = px, smallestTextName = c.text;
                    EXPECT_GE(px, window.text) << "'" << c.text << "' is " << px << " px";
                }
                const float cx = (b.x0 + b.x1) / 2;
                b.x0 = std::min(b.x0, cx - width / 2), b.x1 = std::max(b.x1, cx + width / 2);
            }
            EXPECT_GE(b.x0, -0.5f) << c.objectName << " " << Show(b);
            EXPECT_GE(b.y0, -0.5f) << c.objectName << " " << Show(b);
            EXPECT_LE(b.x1, s.x + 0.5f) << c.objectName << " " << Show(b);
            EXPECT_LE(b.y1, s.y + 0.5f) << c.objectName << " " << Show(b);
        }
    }
    // Every shown button is large enough to hit; the stand-in banner's ad is the network's.
    void ExpectTargets() {
        for (const auto& root : session->engine().roots()) {
            std::vector<engine::Button*> buttons;
            root->GetComponentsInChildren(buttons);
            for (engine::Button* b : buttons) {
                if (!b->object().activeInHierarchy() || InSubtree(&b->object(), "banner")) continue;
                ExpectTarget(b->object().name(), WorldBox(b->object()));
            }
        }
    }
    // A press anywhere in a shown button (its centre and a little in from each edge's middle)
    // reaches that button: nothing drawn later lies over any part of it.
    void ExpectReachable() {
        for (const auto& root : session->engine().roots()) {
            std::vector<engine::Button*> buttons;
            root->GetComponentsInChildren(buttons);
            for (engine::Button* b : buttons) {
                if (!b->object().activeInHierarchy() || InSubtree(&b->object(), "banner")) continue;
                const Box box = WorldBox(b->object());
                const float cx = (box.x0 + box.x1) / 2, cy = (box.y0 + box.y1) / 2;
                const float dx = (box.x1 - box.x0) * 0.15f, dy = (box.y1 - box.y0) * 0.15f;
                for (const engine::Vec2 at :
                     {engine::Vec2{cx, cy}, engine::Vec2{cx, box.y1 - dy}, engine::Vec2{cx, box.y0 + dy},
                      engine::Vec2{box.x0 + dx, cy}, engine::Vec2{box.x1 - dx, cy}}) {
                    engine::Object* hit = session->engine().RaycastAt(at);
                    bool reached = false;
                    for (engine::Object* o = hit; o && !reached; o = o->parent()) reached = o == &b->object();
                    EXPECT_TRUE(reached) << b->object().name() << " at (" << at.x << ", " << at.y
                                         << ") is under " << (hit ? hit->name() : "nothing");
                }
            }
        }
    }
    void ExpectTarget(const std::string& name, const Box& b, float allowed = 1e9f) {
        const float px = std::min(b.x1 - b.x0, b.y1 - b.y0) * fit.scale;
        if (px < smallestTarget) smallestTarget = px, smallestTargetName = name;
        EXPECT_GE(px, std::min(window.target, allowed)) << name << " is " << px << " px";
    }
    // The shown parts of the chrome, by name, pairwise apart.
    std::vector<std::pair<std::string, Box>> ShownChrome() {
        std::vector<std::pair<std::string, Box>> boxes;
        for (const char* name :
             {"navigation", "banner", "title", "score", "topScore", "pauseButton", "themeButton",
              "helpButton", "coins", "soundButton", "restartButton", "leaderboardButton", "gameOver"}) {
            engine::Object* o = engine::Find(name);
            if (o && o->activeInHierarchy()) boxes.emplace_back(name, WorldBox(*o));
        }
        for (size_t i = 0; i < boxes.size(); ++i)
            for (size_t j = i + 1; j < boxes.size(); ++j)
                EXPECT_FALSE(Overlap(boxes[i].second, boxes[j].second))
                    << boxes[i].first << " " << Show(boxes[i].second) << " overlaps " << boxes[j].first << " "
                    << Show(boxes[j].second);
        return boxes;
    }
    // The shown panel's buttons and texts, pairwise apart and on its plate.
    void ExpectPanelApart(engine::Object& plate) {
        std::vector<std::pair<std::string, Box>> parts;
        const Box p = WorldBox(plate);
        for (auto& child : plate.children()) {
            if (!child->activeInHierarchy()) continue;
            const bool part = child->GetComponent<engine::Button>() || child->GetComponent<engine::Text>() ||
                              child->name() == "Clip" || child->name() == "previews";
            if (!part) continue;
            const Box b = WorldBox(*child);
            parts.emplace_back(child->name(), b);
            EXPECT_TRUE(b.x0 >= p.x0 - 0.5f && b.x1 <= p.x1 + 0.5f && b.y0 >= p.y0 - 0.5f &&
                        b.y1 <= p.y1 + 0.5f)
                << child->name() << " " << Show(b) << " leaves its plate " << Show(p);
        }
        for (size_t i = 0; i < parts.size(); ++i)
            for (size_t j = i + 1; j < parts.size(); ++j)
                EXPECT_FALSE(Overlap(parts[i].second, parts[j].second))
                    << parts[i].first << " overlaps " << parts[j].first;
    }
    void ExpectScreenWhole(bool gameText = true) {
        ExpectDrawnOnScreen(gameText);
        ExpectTargets();
    }
};

// Every window size of the table, every game locked, bought and over with the largest counts,
// and every overlay and panel: nothing overlaps, nothing leaves the screen or its rect, targets
// and text meet the size, nothing covers a target of the game's screen, and the bars take at
// most 15 % of the window.
TEST_F(LayoutPerWindow, EveryWindowSizeFitsEveryGameOverlayAndPanel) {
    constexpr int kLargest = 2147483647;
    Store("UserProgress", R"({"coins":2147483647,"purchasedItems":[]})");
    for (const char* id : {"hex", "path", "tap", "falling", "figures"})
        Store(id, nlohmann::json{{"score", kLargest}, {"topScore", kLargest}}.dump());
    Start();
    for (const WindowCase& c : kWindows) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        Resize(c);
        smallestTarget = smallestText = 1e9f;
        const engine::Vec2 s = Screen();
        const float bars = 1 - s.x * s.y * fit.scale * fit.scale / static_cast<float>(c.w * c.h);
        EXPECT_LE(bars, 0.15f);
        for (int page = 0; page < 5; ++page) {
            ASSERT_NE(Selector()->CurrentGame(), nullptr);
            const std::string id = Selector()->CurrentGame()->name();
            SCOPED_TRACE(id);
            for (int bought = 0; bought < 2; ++bought) {
                // Buying builds the game anew.
                game::BaseGameController* shown = Selector()->CurrentGame();
                SCOPED_TRACE(Selector()->isGameAvailable ? "bought" : "locked");
                const auto chrome = ShownChrome();
                ExpectApart(GamePictures(), chrome);
                ExpectScreenWhole();
                ExpectReachable();
                if (Selector()->isGameAvailable) {
                    // The cells of the tapped boards, the tray's slots.
                    const Box field = WorldBox(*Selector()->CurrentGame()->fieldTransform);
                    const auto state = session->State();
                    const int w = state.value("w", 1), h = state.value("h", 1);
                    // A cell can be no larger than a board filling the whole window allows (the
                    // hexagonal board's nine columns in a phone's 390 px of height): within
                    // a tenth of that.
                    const float fw = field.x1 - field.x0, fh = field.y1 - field.y0;
                    const float most = std::min(static_cast<float>(c.w), static_cast<float>(c.h) * fw / fh);
                    const float allowed =
                        0.9f * std::min(most / static_cast<float>(w), most * fh / fw / static_cast<float>(h));
                    if (id != "figures")
                        ExpectTarget("cell", {0, 0, fw / static_cast<float>(w), fh / static_cast<float>(h)},
                                     allowed);
                    else
                        for (int i = 0; i < 3; ++i)
                            if (engine::Object* slot =
                                    shown->object().FindChild("Play/Tray/Slot" + std::to_string(i + 1)))
                                ExpectTarget("slot", WorldBox(*slot));
                    // Over: the strip and its button, the paging row whole beside them.
                    Selector()->OnGameOver();
                    Frames(60);
                    SCOPED_TRACE("over");
                    ShownChrome();
                    ExpectScreenWhole();
                    ExpectReachable();
                    break;
                }
                Key(engine::Key::A);
                Frames(60);
            }
            Selector()->OnNextClick();
            Frames(40);
        }
        // The panels and overlays over the last game.
        Key(engine::Key::T);
        Frames(30);
        ExpectScreenWhole(false);
        ExpectPanelApart(*engine::Find("ThemePanel/content/plate"));
        Key(engine::Key::Escape);
        Frames(30);
        Key(engine::Key::Escape);
        Frames(10);
        ASSERT_EQ(session->State()["panel"], "pauseScreen");
        ExpectScreenWhole(false);
        ExpectPanelApart(*engine::Find("pauseScreen/plate"));
        Key(engine::Key::Escape);
        Frames(10);
        for (const char* overlay : {"tutorialGroup", "window_rate", "adGroup"}) {
            SCOPED_TRACE(overlay);
            engine::Object* o = engine::Find(overlay);
            ASSERT_NE(o, nullptr);
            o->SetActive(true);
            Frames(3);
            ExpectScreenWhole(false);
            ExpectPanelApart(*o->FindChild("Panel"));
            o->SetActive(false);
            Frames(2);
        }
        engine::Find("helpButton")->GetComponent<engine::Button>()->Click();
        Frames(5);
        ASSERT_NE(engine::Find("howToPlay"), nullptr);
        ExpectScreenWhole(false);
        ExpectPanelApart(*engine::Find("howToPlay/Panel"));
        Key(engine::Key::Escape);
        Frames(5);
        // The ad networks' full screens, drawn by their own layer.
        {
            sdk::Interstitial interstitial("layout");
            interstitial.Load({});
            sdk::RewardedVideo::Instance().Load({}, "layout");
            Frames(120);
            ASSERT_TRUE(interstitial.IsLoaded());
            ASSERT_TRUE(sdk::RewardedVideo::Instance().IsLoaded());
            interstitial.Show();
            Frames(2);
            ASSERT_TRUE(interstitial.Showing());
            ExpectScreenWhole(false);
            engine::Find("interstitialAd/interstitialClose")->GetComponent<engine::Button>()->Click();
            Frames(2);
            sdk::RewardedVideo::Instance().Show();
            Frames(2);
            ASSERT_TRUE(sdk::RewardedVideo::Instance().Showing());
            ExpectScreenWhole(false);
            engine::Find("rewardedVideo/rewardedVideoClose")->GetComponent<engine::Button>()->Click();
            Frames(2);
            ASSERT_TRUE(sdk::VideoAds::IsReady());
            sdk::VideoAds::Show();
            Frames(2);
            ASSERT_NE(engine::Find("videoAd"), nullptr);
            ExpectScreenWhole(false);
            engine::Find("videoAd/videoAdClose")->GetComponent<engine::Button>()->Click();
            Frames(2);
        }
        // The offer after a restart, in the title's place: whole, and nothing else covered.
        if (engine::Object* restart = engine::Find("restartButton");
            restart && restart->activeInHierarchy()) {
            restart->GetComponent<engine::Button>()->Click();
            Frames(3);
            engine::Object* undo = engine::Find("restartUndo/undo");
            ASSERT_TRUE(undo && undo->activeInHierarchy());
            ExpectScreenWhole();
            ExpectReachable();
            std::vector<std::pair<std::string, Box>> chrome;
            for (auto& [name, box] : ShownChrome())
                if (name != "title") chrome.emplace_back(name, box);
            ExpectApart({{"restartUndo", WorldBox(*engine::Find("restartUndo"))}}, chrome);
            Frames(6 * 60);
            EXPECT_FALSE(undo->activeInHierarchy());
        }
        std::printf(
            "%d x %d: logical %.0f x %.0f, %s, bars %.1f %%, smallest target %.1f px (%s), smallest text "
            "%.1f px ('%s')\n",
            c.w, c.h, s.x, s.y, session->State().value("arrangement", "").c_str(), std::max(0.f, bars) * 100,
            smallestTarget, smallestTargetName.c_str(), smallestText, smallestTextName.c_str());
    }
}

// The leaderboard screen with its fullest lists (ten long names at the largest score, the
// player's own entry below them, ten finished games at the largest int) and the notice strip
// at every window size: on the screen, parts apart. The board stays open across the sizes,
// so a change of arrangement re-places it, and is opened anew at each.
TEST_F(LayoutPerWindow, TheLeaderboardAndTheNoticeFitEveryWindowSize) {
    constexpr int kLargest = 2147483647;
    nlohmann::json leaders = nlohmann::json::array();
    for (int i = 0; i < 10; ++i)
        leaders.push_back({{"player", "Maximiliana Wolkenstein-" + std::to_string(i)}, {"score", kLargest}});
    leaders.push_back({{"player", "Bartholomew Oppenheimer-Lang"}, {"score", kLargest - 1}});
    Store("sdk.games.scores", nlohmann::json{{"numbrick.best", leaders}}.dump());
    engine::OpenPrefStore(dir->path())->SetInt("rankCheck", 1);  // signs in by itself
    Start();
    sdk::Settings::Current().playerName = "Bartholomew Oppenheimer-Lang";
    for (const char* id : {"hex", "path", "tap", "falling", "figures"})
        for (int i = 0; i < game::FinishedGames::kKept; ++i)
            game::FinishedGames::Record(id, kLargest, "2026-12-31");
    Frames(180);
    ASSERT_TRUE(sdk::GamesService::IsAuthenticated());
    const auto open = [&] {
        engine::Find("leaderboardButton")->GetComponent<engine::Button>()->Click();
        Frames(5);
        ASSERT_NE(engine::Find("leaderboard"), nullptr);
    };
    // Every part of both lists and the close button, pairwise apart.
    const auto expectBoard = [&] {
        engine::Object* board = engine::Find("leaderboard");
        ASSERT_NE(board, nullptr);
        ASSERT_NE(engine::Find("leaderboard/gameTable/Row10"), nullptr);
        ASSERT_NE(engine::Find("leaderboard/Row5"), nullptr);
        ExpectScreenWhole(false);
        std::vector<std::pair<std::string, Box>> parts;
        // The card lies under every part, the screen's own, the game's table and CLOSE.
        engine::Object* card = board->FindChild("Card");
        ASSERT_TRUE(card && card->activeInHierarchy());
        ASSERT_EQ(board->children().front().get(), card) << "the card is drawn first";
        const Box c = WorldBox(*card);
        for (engine::Object* parent : {board, board->FindChild("gameTable")})
            for (auto& child : parent->children())
                if (child->activeInHierarchy() && child->name() != "gameTable" && child.get() != card) {
                    const Box b = WorldBox(*child);
                    parts.emplace_back(parent->name() + "/" + child->name(), b);
                    // Texts draw narrower than their rects: the rows and the button are the edge.
                    const bool whole = !child->GetComponent<engine::Text>();
                    const float give = whole ? 0.5f : 12.f;
                    EXPECT_TRUE(b.x0 >= c.x0 - give && b.x1 <= c.x1 + give && b.y0 >= c.y0 - 0.5f &&
                                b.y1 <= c.y1 + 0.5f)
                        << child->name() << " " << Show(b) << " leaves the card " << Show(c);
                }
        for (size_t i = 0; i < parts.size(); ++i)
            for (size_t j = i + 1; j < parts.size(); ++j)
                EXPECT_FALSE(Overlap(parts[i].second, parts[j].second))
                    << parts[i].first << " " << Show(parts[i].second) << " overlaps " << parts[j].first << " "
                    << Show(parts[j].second);
    };
    open();
    for (const WindowCase& c : kWindows) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        Resize(c);
        expectBoard();
        engine::Find("leaderboard/leaderboardClose")->GetComponent<engine::Button>()->Click();
        Frames(3);
        ASSERT_EQ(engine::Find("leaderboard"), nullptr);

        // The notice: on the screen, clear of the chrome it does not replace.
        // The longest of the notices the game says.
        game::Notice::Say("Progress will not be kept", "Tap the leaderboard to try again");
        Frames(2);
        engine::Object* notice = engine::Find("notice");
        ASSERT_TRUE(notice && notice->activeInHierarchy());
        ExpectDrawnOnScreen(true);
        std::vector<std::pair<std::string, Box>> chrome;
        for (auto& [name, box] : ShownChrome())
            if (name != "navigation" && name != "gameOver" && name != "banner")
                chrome.emplace_back(name, box);
        ExpectApart({{"notice", WorldBox(*notice)}}, chrome);
        // Upright it lies over the board's foot; wide it has the column's foot.
        if (session->State().value("arrangement", "") == "wide")
            ExpectApart(GamePictures(), {{"notice", WorldBox(*notice)}});
        Frames(static_cast<int>(game::Notice::kSeconds * 60) + 10);

        open();
        expectBoard();
    }
}

// Wide, Figure Fit's tray is sized to the column: its slots span the column's width (or the
// band's height beside the board), so the figures are not left small beside a large board.
TEST_F(LayoutPerWindow, WideFigureFitsTrayIsSizedToTheColumn) {
    namespace w = scene::layout::wide;
    Start();
    ShowUnlocked("figures");
    int wide = 0;
    for (const WindowCase& c : kWindows) {
        Resize(c);
        if (session->State().value("arrangement", "") != "wide") continue;
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        ++wide;
        Box slots{1e9f, 1e9f, -1e9f, -1e9f};
        for (int i = 1; i <= 3; ++i) {
            engine::Object* slot =
                Selector()->CurrentGame()->object().FindChild("Play/Tray/Slot" + std::to_string(i));
            ASSERT_NE(slot, nullptr);
            const Box b = WorldBox(*slot);
            slots = {std::min(slots.x0, b.x0), std::min(slots.y0, b.y0), std::max(slots.x1, b.x1),
                     std::max(slots.y1, b.y1)};
        }
        const float band = Screen().y - w::kExtrasTop - w::kExtrasBottom;
        const float width = slots.x1 - slots.x0, height = slots.y1 - slots.y0;
        EXPECT_TRUE(width >= 0.97f * w::kTraySize.x || height >= 0.97f * band)
            << "slots " << Show(slots) << " in a column of " << w::kTraySize.x << " by " << band;
        EXPECT_LE(width, w::kColumn);
        EXPECT_GE(slots.x0, Screen().x - w::kColumn);
    }
    EXPECT_GE(wide, 3);
}

// A resize or a turned phone in the middle of a falling brick's descent, a figure's drag and
// a path move: the game goes on in the other arrangement and ends as if nothing had happened
// (the same run without the resize ends with the same board and score).
TEST_F(LayoutPerWindow, TurningMidMoveKeepsTheGameGoing) {
    using Phase = engine::PointerInput::Phase;
    const WindowCase upright{540, 960, 0, 0}, turned{844, 390, 0, 0};
    struct Outcome {
        std::vector<int> field;
        int score = 0;
        const void* game = nullptr;  // the controller that played it
    };
    const auto play = [&](const std::string& id, bool turn) {
        Store("UserProgress", R"({"coins":0,"purchasedItems":["hex","tap","falling","figures"]})");
        // An empty board for the figure game, so the first figure fits in the corner.
        Store("figures", nlohmann::json{{"score", 0},
                                        {"topScore", 0},
                                        {"field", std::vector<int>(100, 0)},
                                        {"figures", {0, 1, 2}},
                                        {"figureRotations", {0, 0, 0}}}
                             .dump());
        Start();
        ShowUnlocked(id);
        game::BaseGameController* game = Selector()->CurrentGame();
        const void* before = game;
        const std::vector<int> start = game->FieldNumbers();
        const auto turnNow = [&] {
            if (!turn) return;
            Resize(turned);
            EXPECT_EQ(session->State()["arrangement"], "wide");
        };
        if (id == "falling") {
            Frames(20);  // the first brick on its way down
            EXPECT_TRUE(session->State()["isAnimating"] != nlohmann::ordered_json::array({0}))
                << session->State().dump();
            turnNow();
            Frames(900);
        } else if (id == "figures") {
            const auto press = game->TrayPressPoint(0);
            EXPECT_TRUE(press.has_value());
            Push(Phase::Down, *press);
            for (int i = 0; i < 30 && !game->TrayHeldAtFullSize(0); ++i) Frames(1);
            EXPECT_TRUE(game->TrayHeldAtFullSize(0));
            const auto release = game->TrayReleasePoint(0, {0, 0});
            EXPECT_TRUE(release.has_value());
            Push(Phase::Move, (*press + *release) * 0.5f);
            turnNow();
            Frames(2);
            EXPECT_TRUE(game->TrayHeldAtFullSize(0)) << "the figure is still held";
            const auto there = game->TrayReleasePoint(0, {0, 0});  // where the cell is now
            Push(Phase::Move, *there);
            Push(Phase::Up, *there);
            Frames(60);
        } else {
            // A brick and an empty neighbour: select it, send it, turn while it moves.
            const auto numbers = game->FieldNumbers();
            const int w = game->BoardSize().x;
            game::Cell from{-1, -1}, to{-1, -1};
            for (int i = 0; i < static_cast<int>(numbers.size()) && to.x < 0; ++i) {
                if (numbers[static_cast<size_t>(i)] == 0) continue;
                const int h = game->BoardSize().y, x = i / h, y = i % h;  // column by column
                for (game::Cell n :
                     {game::Cell{x + 1, y}, game::Cell{x - 1, y}, game::Cell{x, y + 1}, game::Cell{x, y - 1}})
                    if (n.x >= 0 && n.y >= 0 && n.x < w && n.y < h &&
                        numbers[static_cast<size_t>(n.x * h + n.y)] == 0) {
                        from = {x, y}, to = n;
                        break;
                    }
            }
            EXPECT_GE(to.x, 0);
            for (game::Cell c : {from, to}) {
                const auto at = game->CellScreenPosition(c);
                EXPECT_TRUE(at.has_value());
                Push(Phase::Down, *at);
                Push(Phase::Up, *at);
            }
            Frames(2);  // on its way
            turnNow();
            Frames(240);
        }
        Outcome o{Selector()->CurrentGame()->FieldNumbers(), session->State().value("score", -1),
                  Selector()->CurrentGame()};
        EXPECT_EQ(o.game, before) << "the game was built anew";
        EXPECT_NE(o.field, start) << "nothing moved";
        if (turn) Resize(upright);
        session.reset();
        dir = std::make_unique<testing_support::TempDir>();
        return o;
    };
    for (const char* id : {"falling", "figures", "path", "hex"}) {
        SCOPED_TRACE(id);
        const Outcome still = play(id, false), turnedMidMove = play(id, true);
        EXPECT_EQ(turnedMidMove.field, still.field);
        EXPECT_EQ(turnedMidMove.score, still.score);
    }
}
