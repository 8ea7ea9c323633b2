// Playing the real scene from the keyboard: shortcuts reach the shown buttons, the focus ring
// presses panel buttons, and a turn played by keys stores what the same turn by taps does.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "engine/Engine.hpp"
#include "engine/Log.hpp"
#include "engine/Platform.hpp"
#include "engine/Prefs.hpp"
#include "engine/desktop/SqlitePrefStore.hpp"
#include "engine/raster/HeadlessRenderer.hpp"
#include "records/UserProgress.hpp"
#include "support/AppRun.hpp"
#include "support/TempDir.hpp"
#include "ui/ThemeController.hpp"

namespace {

using app_test::AppRun;
using app_test::Json;

bool Logged(const std::vector<std::string>& log, const std::string& line) {
    return std::find(log.begin(), log.end(), line) != log.end();
}

// A board of `w` x `h` with one 64 at (0, 0): moving it anywhere merges nothing.
std::string LoneBrickRecord(int w, int h) {
    std::string f;
    for (int i = 0; i < w * h; ++i) f += std::string(i ? "," : "") + (i == 0 ? "64" : "0");
    return R"({"score":3,"topScore":9,"field":[)" + f + "]}";
}

void Store(const testing_support::TempDir& dir, const std::string& key, const std::string& text) {
    engine::OpenPrefStore(dir.path())->SetString(key, text);
}

std::string Repeat(const std::string& line, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += line + "\n";
    return s;
}

class Keyboard : public ::testing::Test {
  protected:
    testing_support::TempDir dir;
};

}  // namespace

TEST_F(Keyboard, ShortcutsPressOnlyWhatIsShown) {
    AppRun run(dir);
    run.Do("key PageDown");
    EXPECT_EQ(run.State()["index"], 2);
    run.Do("key PageUp");
    EXPECT_EQ(run.State()["index"], 1);

    run.Do("key M");
    EXPECT_EQ(engine::Prefs::GetInt("Sfx", 1), 0);
    run.Do("key M");
    EXPECT_EQ(engine::Prefs::GetInt("Sfx", 1), 1);

    // The theme panel covers the board: paging and restart wait until it closes.
    run.Do("key T\nkey PageDown\nkey R\nframes 1");
    Json s = run.State();
    EXPECT_EQ(s["panel"], "ThemePanel");
    EXPECT_EQ(s["index"], 1);
    EXPECT_FALSE(Logged(engine::Log::Drain(), "리스타트 클릭"));

    // Escape closes the panel, then with nothing open shows the pause screen, then closes it.
    run.Do("key Escape");
    EXPECT_EQ(run.State()["panel"], "none");
    EXPECT_EQ(run.State()["timeScale"], 1.0);
    run.Do("key Escape");
    EXPECT_EQ(run.State()["panel"], "pauseScreen");
    EXPECT_EQ(run.State()["timeScale"], 0.0);
    run.Do("key Escape");
    EXPECT_EQ(run.State()["panel"], "none");
    EXPECT_EQ(run.State()["timeScale"], 1.0);

    // Restart only while its button is shown: not on a locked game.
    run.Do("key PageUp\nkey R\nframes 1");
    EXPECT_EQ(run.State()["locked"], true);
    EXPECT_FALSE(Logged(engine::Log::Drain(), "리스타트 클릭"));
    run.Do("key PageDown\nkey R\nframes 2");
    EXPECT_TRUE(Logged(engine::Log::Drain(), "리스타트 클릭"));

    // The testing shortcuts keep their keys; Q quits only with Ctrl.
    run.Do("key C");
    EXPECT_EQ(run.State()["coins"], 500);
    run.Do("key Q");
    EXPECT_FALSE(engine::Platform::QuitRequested());
    run.Do("key Ctrl+Q");
    EXPECT_TRUE(engine::Platform::QuitRequested());
    engine::Platform::ClearQuit();
}

TEST_F(Keyboard, FocusRingWalksThePanelButtonsAndEnterPressesTheFocusedOne) {
    AppRun run(dir);
    run.Do("key T");
    EXPECT_EQ(run.State()["focus"], "closeButton");  // opened by a key: the ring shows at once
    run.Do("key Tab");
    EXPECT_EQ(run.State()["focus"], "themeDaylight");
    run.Do("key Right");
    EXPECT_EQ(run.State()["focus"], "themeClearSight");
    run.Do("key Down");
    EXPECT_EQ(run.State()["focus"], "themeSunset");
    run.Do("key Enter");
    EXPECT_EQ(run.State()["theme"], "Sunset");  // tried on
    run.Do("key Down");
    EXPECT_EQ(run.State()["focus"], "watchAds");
    run.Do("key Up\nkey Up\nkey Left\nkey Enter");  // nothing left of the first preview
    EXPECT_EQ(run.State()["focus"], "themeDaylight");
    EXPECT_EQ(run.State()["theme"], "Daylight");
    // A pointer hides the ring; the next key shows it where it was, the one after moves it.
    run.Do("press 270 900\nrelease 270 900");
    EXPECT_FALSE(run.State().contains("focus"));
    EXPECT_EQ(run.State()["panel"], "ThemePanel");
    run.Do("key Tab");
    EXPECT_EQ(run.State()["focus"], "themeDaylight");
    run.Do("key Tab");
    EXPECT_EQ(run.State()["focus"], "themeClearSight");
}

TEST_F(Keyboard, ThePanelOpenedByItsKeyIsLaidOutInItsFirstFrame) {
    // Opened from a frame's updates rather than by a pointer, the panel was drawn once with
    // every preview on one spot, and a tap aimed at a preview there hit another.
    AppRun run(dir);
    run.Do("key T");
    auto centre = [](const char* name) { return engine::Find(name)->rect().worldCenter(); };
    const engine::Vec2 daylight = centre("themeDaylight"), midnight = centre("themeMidnight");
    EXPECT_FALSE(daylight.x == midnight.x && daylight.y == midnight.y);
    run.Do("tap themeMidnight\nframes 1");
    EXPECT_EQ(run.State()["theme"], "Midnight");
    EXPECT_EQ(centre("themeMidnight").x, midnight.x);
    EXPECT_EQ(centre("themeMidnight").y, midnight.y);
}

TEST_F(Keyboard, GameOverPanelPlaysAgainFromTheKeyboard) {
    // Three free cells and no equal neighbours: one move and its three drops end the game.
    std::string f;
    for (int x = 0; x < 9; ++x)
        for (int y = 0; y < 9; ++y) {
            const bool empty = y == 0 && x < 3;
            f += std::string(f.empty() ? "" : ",") + (empty ? "0" : std::to_string(16 << ((x + 2 * y) % 4)));
        }
    Store(dir, "path", R"({"score":40,"topScore":40,"field":[)" + f + "]}");
    AppRun run(dir);
    run.Do("cell 3 0\ncell 2 0\nwait 4");
    ASSERT_EQ(run.State()["gameOver"], true);
    // With the game over Escape opens no pause screen over the strip.
    run.Do("key Escape\nframes 1");
    engine::Object* pause = engine::Find("pauseScreen");
    ASSERT_NE(pause, nullptr);
    EXPECT_FALSE(pause->activeInHierarchy());
    EXPECT_EQ(run.State()["panel"], "none");
    // It still closes what lies on top of the strip.
    run.Do("tap pauseButton\nframes 1");
    ASSERT_TRUE(pause->activeInHierarchy());
    run.Do("key Escape\nframes 1");
    EXPECT_FALSE(pause->activeInHierarchy());
    run.Do("key Tab");
    EXPECT_EQ(run.State()["focus"], "playAgain");
    run.Do("key Enter\nframes 2");
    const Json s = run.State();
    EXPECT_EQ(s["gameOver"], false);
    EXPECT_EQ(s["score"], 0);
}

// One turn of a path game: select the lone brick at (0, 0), send it to (0, 1).
struct PathCase {
    const char* id;
    const char* show;  // keys that bring the game on screen and unlock it
    int w, h;
};

class PathByKeys : public ::testing::TestWithParam<PathCase> {};

TEST_P(PathByKeys, TurnStoresTheSameBoardAsTaps) {
    const PathCase& c = GetParam();
    testing_support::TempDir tapsDir, keysDir;
    for (auto* d : {&tapsDir, &keysDir}) Store(*d, c.id, LoneBrickRecord(c.w, c.h));

    std::string byTaps, byKeys;
    {
        AppRun run(tapsDir);
        run.Do(std::string(c.show) + "\nframes 2\ncell 0 0\ncell 0 1\nwait 3");
        byTaps = engine::Prefs::GetString(c.id, "");
    }
    {
        AppRun run(keysDir);
        run.Do(std::string(c.show) + "\nframes 2\nkey Left");
        ASSERT_EQ(run.State()["cursor"], Json::array({c.w / 2, c.h / 2}));  // shown, not moved
        run.Do(Repeat("key Left", c.w / 2) + Repeat("key Down", c.h / 2));
        ASSERT_EQ(run.State()["cursor"], Json::array({0, 0}));
        run.Do("key Enter\nframes 1");
        ASSERT_EQ(run.State()["selected"], Json::array({0, 0}));
        run.Do("key Up\nkey Space\nwait 3");
        byKeys = engine::Prefs::GetString(c.id, "");
        EXPECT_EQ(run.State()["cursor"], Json::array({0, 1}));
        run.Do("press 270 900\nrelease 270 900");  // the next pointer input hides the cursor
        EXPECT_FALSE(run.State().contains("cursor"));
    }
    EXPECT_NE(byTaps, LoneBrickRecord(c.w, c.h));  // the turn was played and saved
    EXPECT_EQ(byKeys, byTaps);
}

INSTANTIATE_TEST_SUITE_P(BothBoards, PathByKeys,
                         ::testing::Values(PathCase{"path", "", 9, 9},
                                           PathCase{"hex", "key PageUp\nkey A", 9, 8}),
                         [](const auto& info) { return std::string(info.param.id); });

TEST_F(Keyboard, GroupTapTurnByKeysStoresTheSameBoardAsByTaps) {
    testing_support::TempDir tapsDir, keysDir;
    int tx = -1, ty = -1, w = 0, h = 0;
    std::string byTaps, byKeys;
    {
        AppRun run(tapsDir);
        run.Do("key PageDown\nkey A\nframes 2");
        const Json s = run.State();
        ASSERT_EQ(s["game"], "tap");
        w = s["w"], h = s["h"];
        std::vector<int> f = s["field"];
        auto at = [&](int x, int y) { return f[static_cast<size_t>(x * h + y)]; };
        for (int x = 0; x < w && tx < 0; ++x)
            for (int y = 0; y + 1 < h && tx < 0; ++y)
                if (at(x, y) == at(x, y + 1)) tx = x, ty = y;
        ASSERT_GE(tx, 0) << "no vertical pair on the board";
        run.Do("cell " + std::to_string(tx) + " " + std::to_string(ty) + "\nwait 3");
        byTaps = engine::Prefs::GetString("tap", "");
    }
    {
        AppRun run(keysDir);
        run.Do("key PageDown\nkey A\nframes 2\nkey Right");
        const int cx = w / 2, cy = h / 2;
        const std::string dx = tx < cx ? "key Left" : "key Right", dy = ty < cy ? "key Down" : "key Up";
        run.Do(Repeat(dx, std::abs(tx - cx)) + Repeat(dy, std::abs(ty - cy)));
        ASSERT_EQ(run.State()["cursor"], Json::array({tx, ty}));
        run.Do("key Enter\nwait 3");
        byKeys = engine::Prefs::GetString("tap", "");
    }
    EXPECT_FALSE(byTaps.empty());
    EXPECT_EQ(byKeys, byTaps);
}

namespace {

std::atomic<bool> fallbackQuit{false};

Uint32 PushCtrlQ(Uint32, void*) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_q;
    e.key.keysym.mod = KMOD_LCTRL;
    SDL_PushEvent(&e);
    return 0;
}

Uint32 CloseWindow(Uint32, void*) {
    fallbackQuit = true;
    SDL_Event e{};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
    return 0;
}

}  // namespace

// The window's own loop, on the offscreen video driver: Ctrl+Q from SDL ends it.
TEST_F(Keyboard, CtrlQEndsTheWindowLoop) {
    struct Env {
        std::vector<std::pair<std::string, std::optional<std::string>>> saved;
        void Set(const char* name, const char* value) {
            const char* old = std::getenv(name);
            saved.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
            setenv(name, value, 1);
        }
        ~Env() {
            for (auto it = saved.rbegin(); it != saved.rend(); ++it)
                if (it->second)
                    setenv(it->first.c_str(), it->second->c_str(), 1);
                else
                    unsetenv(it->first.c_str());
        }
    } env;
    env.Set("SDL_VIDEODRIVER", "offscreen");
    env.Set("SDL_RENDER_DRIVER", "software");
    env.Set("SDL_FRAMEBUFFER_ACCELERATION", "0");
    env.Set("SDL_AUDIODRIVER", "dummy");
    if (SDL_InitSubSystem(SDL_INIT_TIMER | SDL_INIT_EVENTS) != 0) GTEST_SKIP() << SDL_GetError();
    engine::Platform::ClearQuit();
    fallbackQuit = false;
    // Ctrl+Q once the loop runs; a plain close long after, should the shortcut fail.
    const SDL_TimerID press = SDL_AddTimer(300, PushCtrlQ, nullptr);
    const SDL_TimerID fallback = SDL_AddTimer(30000, CloseWindow, nullptr);
    app::Options o;
    o.dataDir = dir.path().string();
    o.seed = 3;
    const int status = app::RunWindow(o);
    SDL_RemoveTimer(press);
    SDL_RemoveTimer(fallback);
    SDL_QuitSubSystem(SDL_INIT_TIMER | SDL_INIT_EVENTS);
    engine::Log::Drain();  // the window run wrote to the shared log
    if (status == 1) GTEST_SKIP() << "no offscreen window here";
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(fallbackQuit) << "Ctrl+Q did not end the loop";
    EXPECT_TRUE(engine::Platform::QuitRequested());
    engine::Platform::ClearQuit();
}

TEST_F(Keyboard, TheFocusRingFollowsTheRoundedCornersOfItsButton) {
    AppRun run(dir);
    run.Do("key T");  // the ring on the panel's close button, a rounded brick
    ASSERT_EQ(run.State()["focus"], "closeButton");
    engine::HeadlessRenderer renderer(540, 960);
    const engine::RgbaImage img = renderer.Render(run.engine().Draw());
    const engine::Color ink = game::ThemeController::Instance().CurrentTheme()->text;
    auto isRing = [&](engine::Vec2 p) {
        const auto px = img.At(static_cast<int>(p.x), static_cast<int>(960 - p.y));
        auto near = [](int v, float c) { return std::abs(v - static_cast<int>(c * 255 + 0.5f)) <= 8; };
        return near(px.r, ink.r) && near(px.g, ink.g) && near(px.b, ink.b);
    };
    const engine::Object* button = engine::Find("closeButton");
    const auto c = button->rect().worldCorners();  // BL, TL, TR, BR
    const engine::Vec2 size = c[2] - c[0];
    // The ring lies 5 outside the button, 4 wide; its corners are the button's grown by 5.
    const float radius = 0.16f * std::min(size.x, size.y) + 5;
    const engine::Vec2 topLeft = c[1] + engine::Vec2{-5, 5};
    EXPECT_TRUE(isRing({topLeft.x + 2, (c[0].y + c[1].y) / 2})) << "the left side";
    EXPECT_TRUE(isRing({(c[1].x + c[2].x) / 2, topLeft.y - 2})) << "the top side";
    const engine::Vec2 centre = topLeft + engine::Vec2{radius, -radius};
    const float d = (radius - 2) / std::sqrt(2.f);
    EXPECT_TRUE(isRing(centre + engine::Vec2{-d, d})) << "around the corner";
    EXPECT_FALSE(isRing(topLeft + engine::Vec2{1.5f, -1.5f})) << "the square's corner stays empty";
}

// In play Tab walks the buttons around the board in reading order and Enter presses the
// focused one; an arrow hands the keys back to the board's cursor.
TEST_F(Keyboard, TabReachesTheButtonsAroundTheBoardInPlay) {
    AppRun run(dir);
    ASSERT_EQ(run.State()["game"], "path");
    std::vector<std::string> focus;
    for (int i = 0; i < 9; ++i) {
        run.Do("key Tab");
        const Json s = run.State();
        ASSERT_TRUE(s.contains("focus")) << "Tab " << i + 1;
        focus.push_back(s["focus"]);
    }
    const std::vector<std::string> walk = {"leaderboardButton", "restartButton", "soundButton",
                                           "pauseButton",       "helpButton",    "themeButton",
                                           "previous",          "next",          "leaderboardButton"};
    EXPECT_EQ(focus, walk);
    run.Do("key Tab\nkey Tab\nkey Enter");
    EXPECT_EQ(engine::Prefs::GetInt("Sfx", 1), 0);
    run.Do("key Right");
    const Json s = run.State();
    EXPECT_FALSE(s.contains("focus"));
    EXPECT_TRUE(s.contains("cursor"));
}

// F1 (or H) opens the help screen, which lists every key, the shown game's own among them; L does
// what the leaderboard button does.
TEST_F(Keyboard, HelpAndLeaderboardKeysAndTheKeysTheHelpLists) {
    engine::OpenPrefStore(dir.path())->SetInt("rankCheck", 1);  // signs in by itself
    AppRun run(dir);
    for (const char* page : {"", "key PageDown\nkey A\n", "key PageDown\nkey A\n", "key PageDown\nkey A\n"}) {
        run.Do(std::string(page) + "frames 2\nkey " + (*page ? "H" : "F1") + "\nframes 2");
        const std::string game = run.State()["game"];
        SCOPED_TRACE(game);
        ASSERT_EQ(run.State()["overlay"], "howToPlay");
        engine::Object* panel = engine::Find("howToPlay/Panel");
        ASSERT_NE(panel, nullptr);
        std::string listed;
        for (int i = 1; engine::Object* line = panel->FindChild("Key" + std::to_string(i)); ++i)
            listed += line->GetComponent<engine::Text>()->text + "\n";
        for (const char* key :
             {"PageUp", "PageDown", "R:", "T:", "M:", "L:", "F1", "H:", "Tab", "Esc", "F11", "Ctrl+Q"})
            EXPECT_NE(listed.find(key), std::string::npos) << key << " is not listed in\n" << listed;
        const char* own = game == "falling" ? "Down: drop" : game == "figures" ? "1, 2, 3" : "Arrows";
        EXPECT_NE(listed.find(own), std::string::npos) << listed;
        run.Do("key Escape\nframes 2");
        ASSERT_EQ(run.State()["overlay"], "none");
    }
    run.Do("frames 180\nkey L\nframes 5");
    const Json byKey = run.State();
    run.Do("key Escape\nframes 5");
    ASSERT_EQ(run.State()["overlay"], "none");
    run.Do("tap leaderboardButton\nframes 5");
    EXPECT_NE(byKey["overlay"], "none");
    EXPECT_EQ(byKey["overlay"], run.State()["overlay"]);
}

// The first-start tutorial's focus starts on PLAY, not on REPLAY before it.
TEST_F(Keyboard, TheTutorialsFocusStartsOnPlay) {
    AppRun run(dir);
    engine::Object* tutorial = engine::Find("tutorialGroup");
    ASSERT_NE(tutorial, nullptr);
    tutorial->SetActive(true);
    run.Do("frames 2\nkey Tab");
    EXPECT_EQ(run.State()["focus"], "tutorialClose");
    run.Do("key Enter\nframes 2");
    EXPECT_FALSE(tutorial->activeSelf());
}
