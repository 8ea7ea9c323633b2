// The notice line: said once per run when the store keeps nothing, and for a held-up store
// only once it has stayed so for a moment.
#include <gtest/gtest.h>

#include <string>

#include "engine/MemoryPrefStore.hpp"
#include "engine/Prefs.hpp"
#include "support/ServicesWorld.hpp"
#include "ui/Notice.hpp"

using services_test::ServicesWorld;

namespace {

engine::MemoryPrefStore& Store() { return dynamic_cast<engine::MemoryPrefStore&>(engine::Prefs::Store()); }

// Both lines of the notice.
std::string NoticeText(ServicesWorld& w) {
    auto line = [&](const char* name) {
        return w.engine().Find(std::string("notice/Plate/") + name)->GetComponent<engine::Text>()->text;
    };
    return line("Text") + " / " + line("Detail");
}

TEST(Notice, AStoreThatKeepsNothingFromTheStartIsToldAtOnceAndOnce) {
    ServicesWorld w;
    Store().notKept = "the folder is read-only";
    w.Start();
    ASSERT_TRUE(w.Shown("notice/Plate"));
    EXPECT_EQ(NoticeText(w), "Progress will not be kept / the folder is read-only");
    EXPECT_GE(w.StepWhileBusy(600), static_cast<int>(game::Notice::kSeconds * 60) - 2)
        << "the window loop keeps drawing while it shows";
    EXPECT_FALSE(w.Shown("notice/Plate"));
    w.RunFor(5);
    EXPECT_FALSE(w.Shown("notice/Plate")) << "once per run";
    // A restart builds the scene anew, the notice with it: still not told again.
    w.TapObject("restartButton");
    w.RunFor(1);
    EXPECT_FALSE(w.Shown("notice/Plate")) << "once per run, across a restart";
}

TEST(Notice, AStoreHeldUpIsToldOnlyOnceItStaysSoForAMoment) {
    ServicesWorld w;
    w.Start();
    w.RunFor(1);
    EXPECT_FALSE(w.Shown("notice/Plate"));
    // A short hold-up (another program reading the file) is no news.
    Store().notKept = "saving is held up";
    w.RunFor(game::Notice::kStoreGrace * 0.7f);
    Store().notKept.clear();
    w.RunFor(1);
    EXPECT_FALSE(w.Shown("notice/Plate"));
    Store().notKept = "saving is held up";
    w.RunFor(game::Notice::kStoreGrace - 0.2f);
    EXPECT_FALSE(w.Shown("notice/Plate"));
    w.RunFor(0.3f);
    ASSERT_TRUE(w.Shown("notice/Plate"));
    EXPECT_EQ(NoticeText(w), "Progress will not be kept / saving is held up");
    w.RunFor(game::Notice::kSeconds + 1);
    EXPECT_FALSE(w.Shown("notice/Plate"));
    Store().notKept.clear();
    w.RunFor(1);
    Store().notKept = "saving is held up";
    w.RunFor(3);
    EXPECT_FALSE(w.Shown("notice/Plate")) << "once per run";
}

// Once a frame has seen the store held up, the grace and the notice are counted with no more
// input: the window loop keeps stepping.
TEST(Notice, AHeldUpStoreKeepsTheWindowLoopSteppingUntilTheNoticeIsGone) {
    ServicesWorld w;
    w.Start();
    w.StepWhileBusy(6000);
    Store().notKept = "saving is held up";
    w.Tap({20, 600});  // any input: a frame
    const int frames = w.StepWhileBusy(6000);
    EXPECT_GE(frames, static_cast<int>((game::Notice::kStoreGrace + game::Notice::kSeconds) * 60) - 2);
    EXPECT_LT(frames, 6000) << "and then lets it sleep, though the store stays held up";
    EXPECT_FALSE(w.Shown("notice/Plate"));
}

}  // namespace
