// The help button shows the clip and the rule of the game on screen; the first-start tutorial
// keeps the path game's clip.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "engine/Video.hpp"
#include "services/HelpClips.hpp"
#include "services/TutorialClip.hpp"
#include "support/AppRun.hpp"

namespace {

using app_test::AppRun;

// The second test also takes its page count from this list, so its length has to match the
// carousel's.
const std::vector<std::string> kGames{"hex", "path", "tap", "falling", "figures"};

// A frame as the player makes it, over the clip's background.
std::vector<std::uint8_t> Frame(const engine::VideoClipRef& clip, int frame) {
    // The frame source lives only for this call, so the pixels are copied into the returned vector
    // before it goes.
    engine::ClipFrames frames;
    return frames.Draw(clip, frame)->rgba;
}

}  // namespace

TEST(HelpClips, EachGameHasItsOwnMovingClipAndOneLineRule) {
    std::set<std::string> captions;
    std::set<std::vector<std::uint8_t>> middles;
    for (const std::string& id : kGames) {
        SCOPED_TRACE(id);
        const game::HelpClip& help = game::HelpFor(id);
        ASSERT_TRUE(help.clip && help.clip->draw);
        // Compares addresses, not contents: repeated lookups must give the same object, which the
        // player check in the next test relies on.
        EXPECT_EQ(&help, &game::HelpFor(id)) << "made once";
        EXPECT_TRUE(captions.insert(help.caption).second) << "the rule of another game";
        EXPECT_FALSE(help.caption.empty());
        EXPECT_LE(help.caption.size(), 56u) << "one line under the clip";
        EXPECT_EQ(help.caption.find('\n'), std::string::npos);
        // The set folds identical pictures together, so a clip of 60 frames showing only 19
        // different ones fails.
        std::set<std::vector<std::uint8_t>> frames;
        for (int f = 0; f < help.clip->frameCount; ++f) frames.insert(Frame(help.clip, f));
        EXPECT_GE(frames.size(), 20u) << "the clip moves";
        // Halfway frames gather in one set across all games; a second game with the same pixels
        // makes the insert report false.
        EXPECT_TRUE(middles.insert(Frame(help.clip, help.clip->frameCount / 2)).second)
            << "looks like another game's clip";
    }
    // An unknown id falls back to the path game's own entry, not to a copy.
    EXPECT_EQ(&game::HelpFor("no such game"), &game::HelpFor("path"));
    // The path game's help is the first-start tutorial's turn.
    const auto tutorial = game::MakeTutorialClip();
    // Samples frames 0, 7, 14 and so on, comparing pixels, so the two clips may be separate
    // objects.
    for (int f = 0; f < tutorial->frameCount; f += 7)
        EXPECT_EQ(Frame(game::HelpFor("path").clip, f), Frame(tutorial, f)) << "frame " << f;
}

TEST(HelpClips, TheHelpButtonPlaysTheShownGamesClipWithItsRule) {
    testing_support::TempDir dir;
    AppRun run(dir);
    // Taken before any help is opened, to show at the end that the tutorial's player still holds
    // the same clip.
    const engine::VideoClip* tutorial =
        engine::Find("tutorialGroup/Panel/Clip")->GetComponent<engine::VideoPlayer>()->clip.get();
    std::set<std::string> seen;
    for (size_t page = 0; page < kGames.size(); ++page) {
        // The id comes from the game on screen, so the carousel need not start at the first entry
        // or follow the list's order.
        const std::string id = run.State()["game"];
        SCOPED_TRACE(id);
        run.Do("tap helpButton\nframes 3");
        ASSERT_EQ(run.State()["overlay"], "howToPlay");
        const auto* player = engine::Find("howToPlay/Panel/Clip")->GetComponent<engine::VideoPlayer>();
        EXPECT_EQ(player->clip, game::HelpFor(id).clip);
        EXPECT_TRUE(player->isPlaying());
        EXPECT_EQ(engine::Find("howToPlay/Panel/Caption")->GetComponent<engine::Text>()->text,
                  game::HelpFor(id).caption);
        // The path game is exempt because its help shows the same turn as the tutorial.
        if (id != "path") {
            EXPECT_NE(player->clip.get(), tutorial) << "the path game's clip in another game";
        }
        run.Do("tap howToPlay/Panel/howToPlayClose\nframes 2\ntap next\nframes 40");
        seen.insert(id);
    }
    // A set ignores repeats, so a page that failed to advance leaves it short of five.
    EXPECT_EQ(seen.size(), kGames.size()) << "every game of the carousel";
    EXPECT_EQ(engine::Find("tutorialGroup/Panel/Clip")->GetComponent<engine::VideoPlayer>()->clip.get(),
              tutorial);
}
