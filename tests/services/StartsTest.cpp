// What happens at each start: house ads, the rating prompt, the tutorial.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/Prefs.hpp"
#include "engine/Time.hpp"
#include "engine/Video.hpp"
#include "shell/Pause.hpp"
#include "support/ServicesWorld.hpp"
#include "ui/Closable.hpp"

using services_test::ServicesWorld;

namespace {

TEST(Starts, HouseAdsOnTheTenthStartAndEveryEighthAfter) {
    ServicesWorld w;
    std::set<int> shown;
    w.Start();
    // Start 1 is the Start() above and each later one a Restart(), which keeps the stored counter.
    // The 34 starts cover the first ad at 10 and three more gaps of 8.
    for (int start = 1; start <= 34; ++start) {
        if (start > 1) w.Restart();
        if (w.Shown("adGroup")) {
            shown.insert(start);
            int visible = 0;
            // Adds up the visibility of the two ads, since either may be the one chosen.
            for (int i = 0; i < 2; ++i) visible += w.Shown("adGroup/Panel/houseAd" + std::to_string(i));
            EXPECT_EQ(visible, 1) << "one house ad at a time";
            w.TapObject("houseAdClose");
        }
    }
    EXPECT_EQ(shown, (std::set<int>{10, 18, 26, 34}));
}

TEST(Starts, AHouseAdOpensItsStorePageAndCloses) {
    ServicesWorld w;
    // With the stored counter at 8 the first start already brings the ad, which saves running ten
    // starts.
    engine::Prefs::SetInt("myAdCount", 8);
    w.Start();
    ASSERT_TRUE(w.Shown("adGroup"));
    EXPECT_EQ(engine::Time::timeScale(), 0.f);
    w.TapObject("houseAdOpen");
    EXPECT_FALSE(w.Shown("adGroup"));
    EXPECT_EQ(engine::Time::timeScale(), 1.f);
    ASSERT_EQ(w.urls.size(), 1u);
    EXPECT_TRUE(w.urls[0] == "market://details?id=org.numbrick.sudoku" ||
                w.urls[0] == "market://details?id=org.numbrick.solitaire")
        << w.urls[0];
}

TEST(Starts, RatingOnTheTwelfthStartAgainElevenAfterALowRatingNeverAfterFourStars) {
    ServicesWorld w;
    std::set<int> opened;
    w.Start();
    // Sixty starts leave room for prompts at 34, 45 and 56 if the interval of eleven went on, so
    // their absence shows that four stars end it.
    for (int start = 1; start <= 60; ++start) {
        if (start > 1) w.Restart();
        if (!w.Shown("window_rate")) continue;
        opened.insert(start);
        // The first prompt gets two stars: it closes without opening a page and returns eleven
        // starts later, 12 + 11 = 23.
        if (opened.size() == 1) {
            w.TapObject("window_rate/Panel/rateStar2");
            EXPECT_FALSE(w.Shown("window_rate"));
            EXPECT_TRUE(w.urls.empty());
            continue;
        }
        // Four stars: lit 0.3 s apart, the store page 0.5 s after the last.
        w.TapObject("window_rate/Panel/rateStar4");
        auto lit = [&] {
            int n = 0;
            for (int i = 1; i <= 5; ++i)
                n += w.Shown("window_rate/Panel/rateStar" + std::to_string(i) + "/On");
            return n;
        };
        std::vector<int> litAt;
        for (int tenth = 1; tenth <= 18; ++tenth) {
            w.RunFor(0.1f);
            // -1 marks a closed window, which a count of 0 lit stars would not tell apart from an
            // open one.
            litAt.push_back(w.Shown("window_rate") ? lit() : -1);
        }
        // Sampled every 0.1 s from the tap: stars at 0.3, 0.6, 0.9, 1.2 s, the page (window gone) at 1.7 s.
        EXPECT_EQ(litAt, (std::vector<int>{0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 4, 4, -1, -1}));
        ASSERT_EQ(w.urls.size(), 1u);
        EXPECT_EQ(w.urls[0], "market://details?id=org.numbrick.puzzles");
        EXPECT_EQ(engine::Prefs::GetInt("rateCheck"), 1);
    }
    EXPECT_EQ(opened, (std::set<int>{12, 23}));
}

TEST(Starts, AnEmptyStoreIdentifierShowsTheWarning) {
    ServicesWorld w;
    w.settings().storeId = "";
    engine::Prefs::SetInt("rateCheck", 0);
    // With rateCheck at 0, a counter of 10 brings the prompt at the first start. Both keys must be
    // stored before Start() for that.
    engine::Prefs::SetInt("processCount_rate", 10);
    w.Start();
    EXPECT_TRUE(w.Shown("window_rate"));
    EXPECT_TRUE(w.Shown("window_rate/Panel/text_warning"));
}

TEST(Starts, TutorialOnTheFirstStartOnlyAndAgainOnceItsKeyIsDeleted) {
    ServicesWorld w;
    w.Start(/*skipTutorial=*/false);
    ASSERT_TRUE(w.Shown("tutorialGroup"));
    // The key is stored while the tutorial is still open, so showing it once is enough to keep it
    // from the next start, however it is closed.
    EXPECT_EQ(engine::Prefs::GetInt("tutorialOn"), 1);
    EXPECT_EQ(engine::Time::timeScale(), 0.f);

    // The clip plays on real time although game time is frozen.
    auto* player = w.engine().Find("tutorialGroup/Panel/Clip")->GetComponent<engine::VideoPlayer>();
    auto* image = w.engine().Find("tutorialGroup/Panel/Clip")->GetComponent<engine::RawImage>();
    // Stepped as the window loop steps: the clip itself must keep the frames coming.
    EXPECT_EQ(w.StepWhileBusy(60), 60);
    ASSERT_TRUE(player->isPlaying());
    // Frame and texture are remembered here and compared after 30 more steps: the frame must have
    // changed and the image must hold a different texture.
    const int frame = player->frame();
    const auto texture = image->texture;
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->width, 240);
    EXPECT_EQ(w.StepWhileBusy(30), 30);
    EXPECT_NE(player->frame(), frame);
    EXPECT_NE(image->texture, texture) << "each frame reaches the image";

    w.TapObject("tutorialGroup/Panel/tutorialClose");
    EXPECT_FALSE(w.Shown("tutorialGroup"));
    // Hiding the window must also stop the clip, or it would go on asking the window loop for
    // frames.
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(engine::Time::timeScale(), 1.f);

    w.Restart();
    EXPECT_FALSE(w.Shown("tutorialGroup"));
    engine::Prefs::DeleteKey("tutorialOn");
    w.Restart();
    EXPECT_TRUE(w.Shown("tutorialGroup"));
    game::Closable::CloseTop();  // Escape
    EXPECT_FALSE(w.Shown("tutorialGroup"));
}

TEST(Starts, TheHelpButtonPlaysTheClipEachTimeItOpens) {
    ServicesWorld w;
    w.Start();
    // The second round shows that closing leaves the clip able to start again and the time scale
    // restored.
    for (int open = 0; open < 2; ++open) {
        w.TapObject("helpButton");
        EXPECT_EQ(w.StepWhileBusy(60), 60) << "the clip keeps the window loop drawing";
        ASSERT_TRUE(w.Shown("howToPlay"));
        auto* player = w.engine().Find("howToPlay/Panel/Clip")->GetComponent<engine::VideoPlayer>();
        EXPECT_TRUE(player->isPlaying());
        EXPECT_EQ(engine::Time::timeScale(), 0.f);
        w.TapObject("howToPlay/Panel/howToPlayClose");
        w.Step(1);
        EXPECT_FALSE(w.Shown("howToPlay"));
        EXPECT_EQ(engine::Time::timeScale(), 1.f);
    }
}

}  // namespace

namespace {

TEST(Starts, FourStarsReachTheStorePageInTheWindowLoop) {
    ServicesWorld w;
    engine::Prefs::SetInt("rateCheck", 0);
    engine::Prefs::SetInt("processCount_rate", 10);
    w.Start();
    ASSERT_TRUE(w.Shown("window_rate"));
    // Lets work left over from the start run out first, so the frames counted after the tap belong
    // to the stars and the wait.
    w.StepWhileBusy(600);
    w.TapObject("window_rate/Panel/rateStar4");
    EXPECT_GE(w.StepWhileBusy(600), 100) << "1.7 s of stars and wait, without input";
    EXPECT_EQ(w.urls, std::vector<std::string>{"market://details?id=org.numbrick.puzzles"});
    EXPECT_FALSE(w.Shown("window_rate"));
}

}  // namespace

namespace {

TEST(Starts, ClosingAnOverlayOverAPausedScreenKeepsTheGameFrozen) {
    ServicesWorld w;
    w.Start();
    engine::Object* paused = engine::CreateObject("pauseScreen");
    paused->AddComponent<game::Pause>();
    ASSERT_EQ(engine::Time::timeScale(), 0.f);
    // The help overlay freezes time a second time on top of the pause screen. Closing it may give
    // back only its own hold, so the scale stays 0 until the pause screen goes too.
    w.TapObject("helpButton");
    w.Step(1);
    w.TapObject("howToPlay/Panel/howToPlayClose");
    w.Step(1);
    EXPECT_EQ(engine::Time::timeScale(), 0.f) << "the pause screen is still open";
    paused->SetActive(false);
    EXPECT_EQ(engine::Time::timeScale(), 1.f);
}

}  // namespace
