#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/Audio.hpp"
#include "engine/Log.hpp"
#include "engine/Platform.hpp"
#include "engine/Prefs.hpp"
#include "engine/Time.hpp"
#include "records/UserProgress.hpp"
#include "shell/Pause.hpp"
#include "shell/RestartButton.hpp"
#include "support/ShellScene.hpp"
#include "support/TestWorld.hpp"
#include "ui/OpenUrlButton.hpp"
#include "ui/Panel.hpp"
#include "ui/PlaySfx.hpp"
#include "ui/QuitButton.hpp"
#include "ui/SfxButton.hpp"

using namespace shell_test;
using game::UserProgress;

namespace {

class WidgetsTest : public ::testing::Test {
  protected:
    // The list is static and would otherwise carry names from one test to the next, while gtest
    // gives each test its own world.
    void SetUp() override { TestGame::started.clear(); }
    testing_support::TestWorld world;
};

}  // namespace

TEST_F(WidgetsTest, RestartEmptiesTheSavedBoardResetsSpeedsAndRebuildsTheScene) {
    int builds = 0;
    Shell s = LoadShell(world.engine(), {Preset("game0"), Preset("game1"), Preset("game2")}, &builds);
    world.Step();
    // Marks an object as surviving the load. The same pointer must be found by name after the
    // restart.
    engine::Object* services = engine::CreateObject("serviceManager");
    engine::DontDestroyOnLoad(services);
    s.next->Click();
    world.Step();
    // The shell opens on index 1, so a single click on Next reaches game2.
    TestGame* played = s.game();
    ASSERT_EQ(played->name(), "game2");
    played->AddScore(12);
    // Nine entries fit the 3 x 3 board, so a restart that kept them would set loadedSavedBoard in
    // the rebuilt game.
    played->SaveBoard({2, 0, 0, 4, 0, 0, 8, 0, 0});
    ASSERT_NE(world.prefs().GetString("game2").find(R"("field":[2,0,0,4)"), std::string::npos);
    // Values other than 1 make the reset to 1 visible.
    world.prefs().SetFloat("game_2048_save_swipe", 3.5f);
    world.prefs().SetFloat("game_2048_save_tap", 2.25f);
    // A Ref turns empty when its object is destroyed, which shows below that the old scene is
    // really gone.
    engine::Ref<game::GameSelector> oldSelector = s.selector;
    // Takes the earlier lines out, so that the line found below comes from the tap.
    world.Log();

    world.Tap(s.restart->object());

    // One build from LoadShell and one from the restart.
    EXPECT_EQ(builds, 2);
    EXPECT_FALSE(oldSelector);
    const std::string saved = world.prefs().GetString("game2");
    EXPECT_NE(saved.find(R"("field":[])"), std::string::npos) << saved;
    EXPECT_NE(saved.find(R"("topScore":12)"), std::string::npos) << saved;  // scores are kept
    EXPECT_EQ(world.prefs().GetFloat("game_2048_save_swipe"), 1.0f);
    EXPECT_EQ(world.prefs().GetFloat("game_2048_save_tap"), 1.0f);
    const auto log = world.Log();
    EXPECT_NE(std::find(log.begin(), log.end(), "리스타트 클릭"), log.end());
    EXPECT_EQ(engine::Find("serviceManager"), services);

    // The rebuilt scene stays in the restarted game, on a fresh board with its scores kept.
    Shell again = Shell::Find();
    // The handles are valid before this step, but the new game has to start before its name, flag
    // and score text are checked.
    world.Step();
    ASSERT_NE(again.game(), nullptr);
    EXPECT_EQ(again.game()->name(), "game2");
    EXPECT_EQ(again.selector->CurrentGameIndex(), 2);
    EXPECT_EQ(again.toggleStates(), (std::vector<bool>{false, false, true}));
    // The emptied list has 0 entries against 9 cells, so the game starts fresh.
    EXPECT_FALSE(again.game()->loadedSavedBoard);
    EXPECT_EQ(again.score->text, "12");
}

// The hand-over lasts for one reload: a restart in each game comes back to it, and a later
// start of the scene (a new run) shows game 1 again, with its "current N" log line.
TEST_F(WidgetsTest, RestartStaysInTheRestartedGameForThatReloadOnly) {
    Shell s = LoadShell(world.engine(), {Preset("game0"), Preset("game1"), Preset("game2")});
    world.Step();
    // Reaching these indexes relies on Next wrapping round: from 1 the clicks go to 2 and 0, then
    // to 1 and 2, then to 0 and 1. Without the wrap the inner loop would not end.
    for (int index : {0, 2, 1}) {
        SCOPED_TRACE(index);
        Shell now = Shell::Find();
        while (now.selector->CurrentGameIndex() != index) now.next->Click();
        world.Step();
        // A board of the right size is saved first, so the false flag after the restart is due to
        // the restart and not to a lack of data.
        now.game()->SaveBoard({2, 0, 0, 0, 0, 0, 0, 0, 0});
        world.Log();
        world.Tap(now.restart->object());
        world.Step();
        Shell again = Shell::Find();
        EXPECT_EQ(again.selector->CurrentGameIndex(), index);
        EXPECT_EQ(again.game()->name(), "game" + std::to_string(index));
        EXPECT_FALSE(again.game()->loadedSavedBoard);
        const auto log = world.Log();
        EXPECT_NE(std::find(log.begin(), log.end(), "current " + std::to_string(index)), log.end());
    }
    world.engine().LoadSceneNow("Shell");
    world.Step();
    EXPECT_EQ(Shell::Find().selector->CurrentGameIndex(), 1);
}

TEST_F(WidgetsTest, RestartWithoutARecordForTheCurrentGameDoesNothing) {
    int builds = 0;
    // The scene has no selector, so the restart button can only go by the current game id in the
    // user progress.
    world.engine().RegisterScene("Plain", [&] {
        ++builds;
        engine::Object* o = engine::CreateObject("Restart");
        o->AddComponent<engine::Button>();
        o->AddComponent<game::RestartButton>();
    });
    world.engine().LoadSceneNow("Plain");
    world.Step();
    // A restart that went ahead would set this to 1, so the 2 found at the end shows that it
    // stopped early.
    world.prefs().SetFloat("game_2048_save_tap", 2.f);
    UserProgress::Current().SetCurrentGameId(std::string("neverSaved"));
    engine::Find("Restart")->GetComponent<engine::Button>()->Click();
    world.Step();
    EXPECT_EQ(builds, 1);
    EXPECT_EQ(world.prefs().GetFloat("game_2048_save_tap"), 2.f);
    // The attempt must not create an empty record for the unknown game either.
    EXPECT_FALSE(world.prefs().HasKey("neverSaved"));
}

TEST_F(WidgetsTest, SoundIsOnOnlyForAStoredOneAndTogglingStoresTheOtherValue) {
    // Only a missing key or a stored 1 counts as on. A stored 2 reads as off, so toggling it
    // stores 1, just as for 0.
    struct Case {
        int stored;  // -1: no key
        bool on;
        int afterToggle;
    } cases[] = {{-1, true, 0}, {1, true, 0}, {0, false, 1}, {2, false, 1}};
    auto on = std::make_shared<engine::MixerSnapshot>(engine::MixerSnapshot{"On", 1.f});
    auto off = std::make_shared<engine::MixerSnapshot>(engine::MixerSnapshot{"Off", 0.f});
    auto onIcon = engine::MakeShapeSprite("SoundOn", engine::SpriteShape::Rect);
    auto offIcon = engine::MakeShapeSprite("SoundOff", engine::SpriteShape::Rect);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // Clears the value the previous case left behind; without this the -1 case would not see a
        // missing key.
        world.prefs().DeleteKey("Sfx");
        if (c.stored >= 0) world.prefs().SetInt("Sfx", c.stored);
        // Neither the 1 of "On" nor the 0 of "Off", so the volume check passes only if the button
        // applied a snapshot.
        engine::Audio::SetMasterVolume(0.5f);
        engine::Object* o = engine::CreateObject("Sound");
        auto* icon = o->AddComponent<engine::Image>();
        // Holds the button back until its icon and both settings are filled in.
        world.engine().BeginBuild();
        auto* button = o->AddComponent<game::SfxButton>();
        button->icon = icon;
        button->sfxOn = {on, onIcon};
        button->sfxOff = {off, offIcon};
        world.engine().EndBuild();
        world.Step();  // applied when it starts
        EXPECT_EQ(game::SfxButton::IsOn(), c.on);
        EXPECT_EQ(engine::Audio::MasterVolume(), c.on ? 1.f : 0.f);
        EXPECT_EQ(icon->sprite, c.on ? onIcon : offIcon);
        button->ChangeState();
        // The default of -1 tells a key that was not written from a stored 0.
        EXPECT_EQ(world.prefs().GetInt("Sfx", -1), c.afterToggle);
        EXPECT_EQ(icon->sprite, c.on ? offIcon : onIcon);
        EXPECT_EQ(engine::Audio::MasterVolume(), c.on ? 0.f : 1.f);
        engine::Destroy(o);
    }
    // The master volume is shared, and the last case leaves it as its toggle set it, so it goes
    // back to full here.
    engine::Audio::SetMasterVolume(1.f);
}

TEST_F(WidgetsTest, HideButtonClosesThePanelAndLeavesTheToggleOff) {
    // The panel must see its toggle, buttons and content when it comes alive. No frame is stepped
    // before the first click, so the links have to work as soon as the build ends.
    world.engine().BeginBuild();
    engine::Object* root = engine::CreateObject("Options");
    auto* panel = root->AddComponent<game::Panel>();
    auto* toggle = engine::CreateObject("Toggle", root)->AddComponent<engine::Toggle>();
    auto* close = engine::CreateObject("Close", root)->AddComponent<engine::Button>();
    auto* other = engine::CreateObject("Back", root)->AddComponent<engine::Button>();
    engine::Object* content = engine::CreateObject("Content", root);
    // Starts hidden to agree with the toggle, which is still off.
    content->SetActive(false);
    panel->showToggle = toggle;
    panel->hideButtons = {close, other};
    panel->content = content;
    world.engine().EndBuild();

    toggle->SetIsOn(true);
    EXPECT_TRUE(content->activeSelf());
    close->Click();
    EXPECT_FALSE(content->activeSelf());
    EXPECT_FALSE(toggle->isOn());
    // Opened again to show that the second hide button works like the first, and that the toggle
    // can still open the panel after a close.
    toggle->SetIsOn(true);
    EXPECT_TRUE(content->activeSelf());
    other->Click();
    EXPECT_FALSE(content->activeSelf());
    close->Click();  // already closed: stays closed
    EXPECT_FALSE(content->activeSelf());
    EXPECT_FALSE(toggle->isOn());
}

TEST_F(WidgetsTest, PauseScreenShownAndHiddenTwiceLeavesTimeRunning) {
    engine::Object* screen = engine::CreateObject("PauseScreen");
    // Switched off before Pause is added, so time first stops at the SetActive(true) in the loop.
    screen->SetActive(false);
    screen->AddComponent<game::Pause>();
    for (int i = 0; i < 2; ++i) {
        screen->SetActive(true);
        EXPECT_EQ(engine::Time::timeScale(), 0.f);
        screen->SetActive(false);
        EXPECT_EQ(engine::Time::timeScale(), 1.f);
    }
    // Hiding restores 1 whatever the scale was before.
    engine::Time::setTimeScale(0.f);
    // The scale is already 0 here. A pause that put back the earlier value would leave time
    // stopped.
    screen->SetActive(true);
    screen->SetActive(false);
    EXPECT_EQ(engine::Time::timeScale(), 1.f);
}

TEST_F(WidgetsTest, SoundPitchIsSpreadOverItsClosedRange) {
    engine::Object* o = engine::CreateObject("Sfx");
    auto* source = o->AddComponent<engine::AudioSource>();
    world.engine().BeginBuild();
    auto* sfx = o->AddComponent<game::PlaySfx>();
    sfx->source = source;
    sfx->minPitch = 0.9f;
    sfx->maxPitch = 1.1f;
    // Read inside the build, before the component is enabled, so the play on enable counts as the
    // first one after it.
    const int playsBefore = engine::Audio::PlayCount();
    world.engine().EndBuild();
    EXPECT_EQ(engine::Audio::PlayCount(), playsBefore + 1);  // plays when enabled

    // Both start outside the range on the far side, so the first pitch replaces them.
    float lo = 2, hi = 0;
    for (int i = 0; i < 500; ++i) {
        sfx->Play();
        ASSERT_GE(source->pitch, 0.9f);
        ASSERT_LE(source->pitch, 1.1f);
        lo = std::min(lo, source->pitch);
        hi = std::max(hi, source->pitch);
    }
    // The range is 0.2 wide, so each 0.02 margin is a tenth of it. With evenly spread pitches, 500
    // plays miss one margin with a chance of 0.9 to the power 500, which is practically zero.
    EXPECT_LT(lo, 0.92f);
    EXPECT_GT(hi, 1.08f);
    // One play on enable plus the 500 of the loop.
    EXPECT_EQ(engine::Audio::PlayCount(), playsBefore + 501);

    // Defaults keep the pitch at 1; without playOnAwake nothing plays on enable.
    engine::Object* quiet = engine::CreateObject("Quiet");
    auto* quietSource = quiet->AddComponent<engine::AudioSource>();
    // Set off 1, so the final check shows that Play writes the pitch even when the range is a
    // single value.
    quietSource->pitch = 3;
    world.engine().BeginBuild();
    auto* plain = quiet->AddComponent<game::PlaySfx>();
    plain->source = quietSource;
    plain->playOnAwake = false;
    world.engine().EndBuild();
    EXPECT_EQ(engine::Audio::PlayCount(), playsBefore + 501);
    plain->Play();
    EXPECT_EQ(quietSource->pitch, 1.f);
}

TEST_F(WidgetsTest, QuitAndOpenUrlButtonsGoThroughThePlatform) {
    std::vector<std::string> opened;
    // The handler holds a reference to the local list, so it has to be removed before the test
    // ends.
    engine::Platform::SetOpenUrlHandler([&](const std::string& url) { opened.push_back(url); });
    engine::Platform::ClearQuit();

    engine::Object* page = engine::CreateObject("Page");
    auto* pageButton = page->AddComponent<engine::Button>();
    world.engine().BeginBuild();
    // The space and the semicolon must reach the handler unchanged, as part of one string.
    page->AddComponent<game::OpenUrlButton>()->url = "market://details?id=com.example; rm -rf /";
    world.engine().EndBuild();
    engine::Object* quit = engine::CreateObject("Quit");
    auto* quitButton = quit->AddComponent<engine::Button>();
    quit->AddComponent<game::QuitButton>();
    world.Step();  // the buttons are bound when they start

    pageButton->Click();
    EXPECT_EQ(opened, std::vector<std::string>{"market://details?id=com.example; rm -rf /"});
    // Opening a page must not ask the app to quit as well.
    EXPECT_FALSE(engine::Platform::QuitRequested());
    quitButton->Click();
    EXPECT_TRUE(engine::Platform::QuitRequested());

    engine::Platform::ClearQuit();
    engine::Platform::SetOpenUrlHandler(nullptr);
}
