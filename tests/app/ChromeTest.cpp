// The theme panel, the pause screen and keyboard play in the real scene, one run of the
// program per Session on a real store in a temporary folder, driven by driver commands.
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/App.hpp"
#include "app/Driver.hpp"
#include "engine/Engine.hpp"
#include "engine/Log.hpp"
#include "engine/Platform.hpp"
#include "engine/Prefs.hpp"
#include "engine/Time.hpp"
#include "engine/desktop/SqlitePrefStore.hpp"
#include "engine/raster/HeadlessRenderer.hpp"
#include "records/UserProgress.hpp"
#include "shell/GameSelector.hpp"
#include "shell/NumberedBrick.hpp"
#include "support/AppRun.hpp"
#include "support/TempDir.hpp"
#include "ui/MonetizeButton.hpp"
#include "ui/SetThemeColor.hpp"
#include "ui/ThemeController.hpp"
#include "ui/ThemePreview.hpp"

namespace {

using Json = nlohmann::json;
using app_test::AppRun;
using game::ThemePreset;

// A path that finds nothing counts as not shown, so a false result does not prove that the object
// exists.
bool Shown(const char* path) {
    engine::Object* o = engine::Find(path);
    return o && o->activeInHierarchy();
}

// Null either when the path finds nothing or when the object found has no T.
template <class T>
T* Component(const char* path) {
    engine::Object* o = engine::Find(path);
    return o ? o->GetComponent<T>() : nullptr;
}

// Takes the theme's own name, spaces included, as in "Clear Sight"; an unknown name gives null.
game::ThemePresetRef Theme(const std::string& name) {
    for (auto& t : game::ThemeController::Instance().GetThemes())
        if (t->name == name) return t;
    return nullptr;
}

// Says which colour of `t` an element should wear. Label and Sprite pick from a list by the
// element's index, while the other types have one colour for the whole theme. A new ColorType
// needs a case here, or it is checked against the text colour.
const engine::Color& Expected(const ThemePreset& t, const game::SetThemeColor& c) {
    using T = game::SetThemeColor::ColorType;
    switch (c.colorType) {
        case T::Text:
            return t.text;
        case T::Background:
            return t.background;
        case T::Field:
            return t.fieldColor;
        case T::Label:
            return game::ClampedColor(t.labelColors, c.index);
        case T::Sprite:
            return game::ClampedColor(t.spriteColors, c.index);
        case T::Empty:
            return t.emptyColor;
    }
    return t.text;
}

// The floats must be equal exactly, with no tolerance. Pass `alpha` as false for an element that
// keeps its own alpha.
bool Same(const engine::Color& a, const engine::Color& b, bool alpha = true) {
    return a.r == b.r && a.g == b.g && a.b == b.b && (!alpha || a.a == b.a);
}

// How many themed elements and bricks on screen do not wear `theme`; `checked` counts all.
int Undressed(const ThemePreset& theme, int& checked) {
    // The count of faults and `checked` do not run in step. A brick is checked once but can be
    // wrong twice, by its sprite and by its label, and the camera adds a fault without being
    // counted as checked.
    int wrong = 0;
    checked = 0;
    std::vector<game::SetThemeColor*> themed;
    std::vector<game::NumberedBrick*> bricks;
    for (auto& root : engine::Engine::Current().roots()) {
        root->GetComponentsInChildren(themed);
        root->GetComponentsInChildren(bricks);
    }
    for (auto* c : themed) {
        auto* g = c->GetComponent<engine::Graphic>();
        // A themed element with no graphic has no colour to compare, so it is left out of both
        // counts.
        if (!g) continue;
        ++checked;
        wrong += !Same(g->color, Expected(theme, *c), c->setAlpha);
    }
    for (auto* b : bricks) {
        ++checked;
        wrong += !Same(b->sprite->color, game::ClampedColor(theme.spriteColors, b->ColorIndex()));
        if (b->label && b->label->enabled())
            wrong += !Same(b->label->color, game::ClampedColor(theme.labelColors, b->ColorIndex()));
    }
    const auto* cam = Component<engine::Camera>("Main Camera");
    // A missing camera is a fault too, so a scene that failed to build cannot pass with zero.
    wrong += !cam || !Same(cam->backgroundColor, theme.background);
    return wrong;
}

class Chrome : public ::testing::Test {
  protected:
    // Each test gets its own folder. Runs inside one test share it, which is how a later run sees
    // what an earlier one saved.
    testing_support::TempDir dir;
};

}  // namespace

TEST_F(Chrome, TryingOnRecoloursEverythingAndClosingSavesTheLastOwnedTheme) {
    {
        // The inner scope ends this run before `again` starts, since a data folder serves one
        // session at a time.
        AppRun run(dir);
        run.Do("tap themeButton\nframes 1");
        EXPECT_EQ(run.State()["panel"], "ThemePanel");
        EXPECT_EQ(run.State()["timeScale"], 0.0);  // the board is minimized under the panel

        run.Do("tap themeMidnight\nframes 1");  // 100 coins, not owned
        int checked = 0;
        EXPECT_EQ(Undressed(*Theme("Midnight"), checked), 0);
        // Guards the zero above: a search that found no elements would also report no faults.
        EXPECT_GT(checked, 60);
        EXPECT_EQ(run.State()["theme"], "Midnight");
        EXPECT_TRUE(Shown("MonetizeButton/getCoins"));
        EXPECT_FALSE(Shown("playButton"));

        run.Do("tap closeButton\nframes 1");
        const Json s = run.State();
        // Midnight was tried on but not bought, so closing returns to Daylight, both on screen and
        // in the saved record.
        EXPECT_EQ(s["theme"], "Daylight");
        EXPECT_EQ(s["panel"], "none");
        EXPECT_EQ(s["timeScale"], 1.0);
        EXPECT_EQ(Undressed(*Theme("Daylight"), checked), 0);
        EXPECT_EQ(run.Progress()["currentThemeId"], "Daylight");

        // A free theme stays on and is saved.
        run.Do("tap themeButton\ntap themeClearSight\nframes 1");
        EXPECT_TRUE(Shown("playButton"));
        EXPECT_FALSE(Shown("MonetizeButton"));
        run.Do("tap playButton\nframes 1");
        EXPECT_EQ(run.Progress()["currentThemeId"], "Clear Sight");
    }
    AppRun again(dir);
    EXPECT_EQ(again.State()["theme"], "Clear Sight");
    int checked = 0;
    EXPECT_EQ(Undressed(*Theme("Clear Sight"), checked), 0);
}

TEST_F(Chrome, BuyingAThemeWithCoinsShowsBuyOnlyWhenTheCoinsCoverThePrice) {
    // One coin below the price and exactly the price. Both passes share the folder, which works
    // because the 99 pass buys nothing and the balance is set anew each time.
    for (int coins : {99, 100}) {
        SCOPED_TRACE(coins);
        AppRun run(dir);
        game::UserProgress::Current().SetCoins(coins);
        run.Do("tap themeButton\ntap themeMidnight\nframes 1");
        EXPECT_EQ(Shown("MonetizeButton/buy"), coins == 100);
        EXPECT_EQ(Shown("MonetizeButton/getCoins"), coins == 99);
        if (coins == 99) {
            run.Do("tap closeButton");
            continue;
        }
        auto* preview = Component<game::ThemePreview>("themeMidnight");
        EXPECT_EQ(preview->price->text, "100");
        run.Do("tap MonetizeButton/buy\nframes 1");
        // The whole price is taken: 100 - 100 = 0.
        EXPECT_EQ(run.State()["coins"], 0);
        EXPECT_TRUE(game::UserProgress::Current().IsItemPurchased("Midnight"));
        EXPECT_EQ(preview->price->text, "");  // refreshed by the purchase
        EXPECT_FALSE(preview->coin->object().activeSelf());
        EXPECT_TRUE(Shown("playButton"));
        EXPECT_FALSE(Shown("MonetizeButton"));
        run.Do("tap closeButton\nframes 1");
        EXPECT_EQ(run.State()["theme"], "Midnight");
        EXPECT_EQ(run.Progress()["currentThemeId"], "Midnight");
    }
}

TEST_F(Chrome, PreviewsShowWhatIsLeftToPayAndHowFreeThemesShowNothing) {
    AppRun run(dir);
    run.Do("tap themeButton\nframes 1");
    struct Case {
        const char* preview;
        const char* price;
        bool coin, ads;
    } cases[] = {{"themeDaylight", "", false, false},
                 {"themeClearSight", "", false, false},
                 {"themeMidnight", "100", true, false},
                 {"themeSunset", "1", false, true},
                 {"themeArcade", "250", true, false}};
    // The price text has three forms here: empty for a free theme, a number of coins with the coin
    // icon, or a number of videos with the ads icon.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preview);
        auto* p = Component<game::ThemePreview>(c.preview);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->price->text, c.price);
        EXPECT_EQ(p->coin->object().activeSelf(), c.coin);
        EXPECT_EQ(p->ads->object().activeSelf(), c.ads);
        EXPECT_TRUE(Same(p->price->color, p->Theme()->text));
        EXPECT_TRUE(Same(p->background[0]->color, p->Theme()->fieldColor));
        for (size_t i = 0; i < p->bricks.size(); ++i)
            EXPECT_TRUE(Same(p->bricks[i]->color, p->Theme()->spriteColors[i]));
        // The folder is new, so the theme in use is Daylight and its preview alone carries the
        // check mark.
        EXPECT_EQ(p->checkMarks[0]->activeSelf(), std::string(c.preview) == "themeDaylight");
    }
}

TEST_F(Chrome, VideoRewardCompletesTheThemeOnlyWhileThePanelOffersIt) {
    AppRun run(dir);
    // Closed panel, locked game on screen: F reaches the hidden panel button and does nothing.
    run.Do("tap previous\nframes 1");
    ASSERT_EQ(run.State()["locked"], true);
    run.Do("key F\nframes 1");
    EXPECT_EQ(run.Progress()["purchasedItems"], Json::array());
    EXPECT_EQ(run.State()["locked"], true);

    // Going to the next game undoes the earlier step to the locked one, so the reward that follows
    // can be tied to the theme's offer.
    run.Do("tap next\ntap themeButton\ntap themeSunset\nframes 1");
    EXPECT_TRUE(Shown("MonetizeButton/watchAds"));
    run.Do("key F\nframes 1");
    EXPECT_TRUE(game::UserProgress::Current().IsItemPurchased("Sunset"));
    EXPECT_TRUE(Shown("playButton"));
    run.Do("tap closeButton\nframes 1");
    EXPECT_EQ(run.State()["theme"], "Sunset");
    // The count is taken after the panel has closed; the same key pressed again must leave it
    // unchanged.
    const size_t bought = run.Progress()["purchasedItems"].size();
    run.Do("key F\nframes 1");
    EXPECT_EQ(run.Progress()["purchasedItems"].size(), bought);
}

TEST_F(Chrome, BuyPressedAfterTheBalanceFellCompletesNothing) {
    AppRun run(dir);
    game::UserProgress::Current().SetCoins(150);
    run.Do("tap previous\nframes 1");  // the locked game: 150 coins, buy shown
    ASSERT_TRUE(Shown("gamePurchase/buy"));
    // Midnight takes 100 of the 150 coins while the locked game's offer, made at 150, waits under
    // the panel.
    run.Do("tap themeButton\ntap themeMidnight\ntap MonetizeButton/buy\ntap closeButton\nframes 1");
    ASSERT_EQ(run.State()["coins"], 50);
    // The game's buy button is pressed with the balance already spent.
    auto* offer = Component<game::MonetizeButton>("gamePurchase");
    offer->OnBuyClick();
    run.Do("frames 1");
    const Json s = run.State();
    // Together with the buy button seen at 150 coins, these checks need the game to cost more than
    // 50 and at most 150.
    EXPECT_EQ(s["coins"], 50);
    EXPECT_EQ(s["locked"], true);
    EXPECT_TRUE(Shown("gamePurchase/getCoins"));
    EXPECT_FALSE(Shown("gamePurchase/buy"));
}

TEST_F(Chrome, ClosingThePauseScreenLeavesALockedOrMinimizedGameFrozen) {
    AppRun run(dir);
    struct Case {
        const char* setup;
        double afterPause;
    } cases[] = {{"", 1}, {"tap previous", 0}, {"tap next\ntap themeButton", 0}};
    // The cases build on each other in one run, so their order matters: first the open game, then
    // the locked one before it, then back to the open game with the theme panel over it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setup);
        run.Do(std::string(c.setup) + "\nframes 1");
        engine::Object* pause = engine::Find("pauseScreen");
        pause->SetActive(true);
        run.Do("frames 1");
        EXPECT_EQ(run.State()["timeScale"], 0.0);
        EXPECT_EQ(run.State()["panel"], "pauseScreen");
        pause->SetActive(false);
        // Read without a frame in between: hiding the pause screen has to settle the time scale at
        // once.
        EXPECT_EQ(run.State()["timeScale"], c.afterPause);
    }
}

// A page cannot close itself: where the platform cannot quit, the pause screen has no QUIT.
TEST_F(Chrome, ThePauseScreenOffersQuitOnlyWhereThePlatformCanQuit) {
    for (const bool canQuit : {true, false}) {
        SCOPED_TRACE(canQuit);
        // Set before the run starts, because the check below is on whether the button exists in
        // the scene, not on whether it is visible.
        engine::Platform::SetCanQuit(canQuit);
        {
            AppRun run(dir);
            engine::Find("pauseScreen")->SetActive(true);
            run.Do("frames 1");
            EXPECT_EQ(engine::Find("pauseScreen/plate/quitButton") != nullptr, canQuit);
            EXPECT_NE(engine::Find("pauseScreen/plate/resumeButton"), nullptr);
        }
        // The setting outlives the run, so it is put back for the tests that follow, after the
        // inner scope has ended the session.
        engine::Platform::SetCanQuit(true);
    }
}

TEST_F(Chrome, OpenPanelPicture) {
    AppRun run(dir);
    run.Do("tap themeButton\nframes 2");
    engine::HeadlessRenderer renderer(540, 960);
    const auto img = renderer.Render(run.engine().Draw());
    auto near = [](engine::RgbaImage::Pixel p, const engine::Color& c, int tol = 6) {
        auto b = [](float v) { return static_cast<int>(v * 255.f + 0.5f); };
        return std::abs(p.r - b(c.r)) <= tol && std::abs(p.g - b(c.g)) <= tol &&
               std::abs(p.b - b(c.b)) <= tol;
    };
    auto pixel = [&](engine::Vec2 screen) {
        // Screen positions count up from the bottom and image rows down from the top, so screen
        // point (270, 250) is read at row 960 - 250 = 710.
        return img.At(static_cast<int>(screen.x), static_cast<int>(960 - screen.y));
    };
    // Each preview: its board in its own field colour, its first sample brick in its first
    // brick colour, whatever theme is on.
    int previews = 0;
    for (auto& theme : game::ThemeController::Instance().GetThemes()) {
        std::string name = "theme" + theme->name;
        // Object names have no spaces: the theme "Clear Sight" is looked up as "themeClearSight".
        std::erase(name, ' ');
        SCOPED_TRACE(name);
        auto* p = Component<game::ThemePreview>(name.c_str());
        ASSERT_NE(p, nullptr);
        const auto corners = p->object().rect().worldCorners();
        EXPECT_TRUE(near(pixel(corners[0] + engine::Vec2{8, 50}), theme->fieldColor));  // left margin
        EXPECT_TRUE(near(pixel(p->bricks[0]->rect().worldCenter()), theme->spriteColors[0]));
        // Inside the screen, inside the plate, and not on top of another preview.
        EXPECT_GE(corners[0].x, 20);
        // With the check above this keeps 20 pixels free on each side of the 540 wide screen.
        EXPECT_LE(corners[2].x, 520);
        ++previews;
    }
    // Fails when a theme is added or removed, as the layout checks above were made for five
    // previews.
    EXPECT_EQ(previews, 5);
    const auto& current = *game::ThemeController::Instance().CurrentTheme();
    EXPECT_TRUE(near(pixel(engine::Find("playButton")->rect().worldCenter() + engine::Vec2{-100, 0}),
                     current.spriteColors[4]));
    // The plate in the background colour between the previews and the play button.
    EXPECT_TRUE(near(pixel({270, 250}), current.background));
    // The title's ink.
    int inked = 0;
    // These are image rows, already counted from the top, so they go to `img` without the flip.
    // The box holds 200 x 50 = 10000 pixels, and more than 600 of them must be near the text
    // colour.
    for (int y = 165; y < 215; ++y)
        for (int x = 170; x < 370; ++x) inked += near(img.At(x, y), current.text, 40);
    EXPECT_GT(inked, 600);
}

TEST_F(Chrome, ThemeWhoseRecordedProgressCoversItsPriceIsBoughtWhenTriedOn) {
    AppRun run(dir);
    // One recorded video equals Sunset's whole price of 1, but the purchase itself has not been
    // made yet.
    game::UserProgress::Current().SetItemPurchaseProgress("Sunset", 1);
    run.Do("tap themeButton\ntap themeSunset\nframes 1");
    EXPECT_TRUE(game::UserProgress::Current().IsItemPurchased("Sunset"));
    // The offer completed inside its own showing: only the play button is left.
    EXPECT_TRUE(Shown("playButton"));
    EXPECT_FALSE(Shown("MonetizeButton"));
    EXPECT_EQ(Component<game::ThemePreview>("themeSunset")->price->text, "");
    run.Do("tap playButton\nframes 1");
    EXPECT_EQ(run.Progress()["currentThemeId"], "Sunset");
}

TEST_F(Chrome, EveryVideoPricedGameAsksForTheOneVideoThatBuysIt) {
    // One whole video completes any purchase, so a video price other than 1 would be a lie.
    AppRun run(dir);
    std::vector<std::string> videoPriced;
    // Steps first and looks second, so each pass judges the game just arrived at. Unlocked games
    // and those without the ads icon are skipped.
    for (size_t page = 0; page < 5; ++page) {
        run.Do("tap next\nframes 1");
        if (!run.State()["locked"].get<bool>() || !Shown("priceLabel/Price/AdsIcon")) continue;
        videoPriced.push_back(run.State()["game"].get<std::string>());
        EXPECT_EQ(Component<engine::Text>("priceLabel/Price/PriceText")->text, "1") << videoPriced.back();
    }
    // The full list is compared, in order, so a game that loses its video price fails here even
    // though the loop would pass over it.
    EXPECT_EQ(videoPriced, (std::vector<std::string>{"tap", "figures"}));
}

TEST_F(Chrome, BoughtThemeIsSavedAsCurrentWithThePanelStillOpen) {
    {
        AppRun run(dir);
        game::UserProgress::Current().SetCoins(100);
        // Neither the play nor the close button is tapped, so the save has to come from the
        // purchase itself.
        run.Do("tap themeButton\ntap themeMidnight\ntap MonetizeButton/buy\nframes 1");
        ASSERT_EQ(run.State()["panel"], "ThemePanel");
        EXPECT_EQ(run.Progress()["currentThemeId"], "Midnight");
    }  // the program ends with the panel open
    AppRun again(dir);
    EXPECT_EQ(again.State()["theme"], "Midnight");
}

TEST_F(Chrome, StoredPricedThemeNotBoughtGivesWayToDaylightWhenThePanelCloses) {
    // The record names a theme that costs coins and lists no purchases, a state the panel would
    // not leave behind when closed.
    engine::OpenPrefStore(dir.path())
        ->SetString("UserProgress", R"({"coins":0,"currentThemeId":"Midnight"})");
    AppRun run(dir);
    run.Do("tap themeButton\nframes 1\ntap closeButton\nframes 1");
    EXPECT_EQ(run.State()["theme"], "Daylight");
    EXPECT_EQ(run.Progress()["currentThemeId"], "Daylight");
}

TEST_F(Chrome, ASecondStarTapDuringTheStarsOpensTheStorePageOnce) {
    {
        auto store = engine::OpenPrefStore(dir.path());
        // The key has to be present, or the prompt's Start would set the count to 0. A stored 10
        // is at least 6 and a multiple of 5, so the window opens in this run.
        store->SetInt("rateCheck", 0);
        store->SetInt("processCount_rate", 10);
    }
    AppRun run(dir);
    ASSERT_TRUE(Shown("window_rate"));
    engine::Log::Drain();
    // Five stars take 5 x 0.3 + 0.5 = 2 seconds, so the second tap, at 0.4, lands while the first
    // rating runs. Waiting 3 more would also let a wrongly started second rating finish and be
    // counted.
    run.Do("tap window_rate/Panel/rateStar5\nwait 0.4\ntap window_rate/Panel/rateStar5\nwait 3");
    int opened = 0;
    // Either line means one attempt, so the count holds whether or not the platform could open the
    // page.
    for (const std::string& line : engine::Log::Drain())
        opened += line.starts_with("open url") || line.starts_with("store page not opened");
    EXPECT_EQ(opened, 1);
    EXPECT_FALSE(Shown("window_rate"));
}

// A restart starts afresh at once; UNDO within its few seconds brings the game back as it
// was (board, score and its log), and once they pass the strip goes and the new board stays.
TEST_F(Chrome, ARestartCanBeTakenBackForAFewSeconds) {
    std::string f;
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x)
            f += std::string(f.empty() ? "" : ",") + (y < 3 ? std::to_string(2 << ((x + y) % 5)) : "0");
    engine::OpenPrefStore(dir.path())->SetString("path", R"({"score":40,"topScore":90,"field":[)" + f + "]}");
    AppRun run(dir);
    const Json before = run.State();
    ASSERT_EQ(before["game"], "path");
    ASSERT_EQ(before["score"], 40);
    EXPECT_FALSE(Shown("restartUndo/undo"));
    const auto record = [] { return game::UserProgress::Current().GetGameState<game::GameState>("path"); };
    ASSERT_NE(record(), nullptr);
    const auto log = record()->GetLog();

    run.Do("tap restartButton\nframes 2");
    const Json fresh = run.State();
    EXPECT_EQ(fresh["score"], 0);
    EXPECT_NE(fresh["field"], before["field"]);
    ASSERT_TRUE(Shown("restartUndo/undo"));
    EXPECT_TRUE(Shown("restartUndo/Text"));

    run.Do("wait 4\ntap restartUndo/undo\nframes 2");
    const Json back = run.State();
    EXPECT_EQ(back["game"], "path");
    EXPECT_EQ(back["score"], 40);
    EXPECT_EQ(back["topScore"], 90);
    EXPECT_EQ(back["field"], before["field"]);
    EXPECT_FALSE(Shown("restartUndo/undo"));
    EXPECT_EQ(record()->GetLog(), log);
    EXPECT_EQ(Json::parse(engine::Prefs::GetString("path", "{}"))["score"], 40);

    run.Do("tap restartButton\nframes 2\nwait 5.5");
    EXPECT_FALSE(Shown("restartUndo/undo"));
    EXPECT_EQ(run.State()["score"], 0);
    run.Do("frames 2");
    EXPECT_EQ(run.State()["score"], 0);
}

// A board not yet moved on comes back too: UNDO shows the very board the restart wiped.
TEST_F(Chrome, UndoingARestartOfAnUnmovedBoardBringsThatBoardBack) {
    AppRun run(dir);
    run.Do("key R\nframes 3\nwait 6");  // a fresh board, no move on it
    const Json dealt = run.State();
    run.Do("key R\nframes 3");
    ASSERT_NE(run.State()["field"], dealt["field"]);
    run.Do("tap restartUndo/undo\nframes 3");
    EXPECT_EQ(run.State()["field"], dealt["field"]);
    EXPECT_EQ(run.State()["next"], dealt["next"]);
}

// A restart pressed as the run ends offers nothing in the next run: its board is the new one.
TEST_F(Chrome, ARestartAtTheEndOfARunLeavesNoUndoForTheNext) {
    {
        AppRun run(dir);
        run.Do("frames 30");
        engine::Find("restartButton")->GetComponent<engine::Button>()->Click();
    }
    AppRun next(dir);
    EXPECT_FALSE(Shown("restartUndo/undo"));
    EXPECT_EQ(next.State()["score"], 0);
}

// The theme panel leaves the top bar whole: restart stays in sight while the panel is open
// (under its dim, so it waits as the board does) and after it closes.
TEST_F(Chrome, TheThemePanelKeepsTheTopBarWhole) {
    AppRun run(dir);
    ASSERT_TRUE(Shown("restartButton"));
    run.Do("tap themeButton\nframes 2");
    ASSERT_EQ(run.State()["panel"], "ThemePanel");
    for (const char* button : {"restartButton", "soundButton", "leaderboardButton"})
        EXPECT_TRUE(Shown(button)) << button;
    run.Do("key R\nframes 2");
    EXPECT_EQ(run.State()["panel"], "ThemePanel");
    run.Do("tap closeButton\nframes 2");
    EXPECT_TRUE(Shown("restartButton"));
    // Over a finished game the strip's PLAY AGAIN is the way on, as before.
    AppRun::Selector()->OnGameOver();
    run.Do("frames 2\ntap themeButton\nframes 2");
    EXPECT_FALSE(Shown("restartButton"));
}
