// The loop's timing against a stand-in screen with its own clock: when it sleeps, for how
// long, and that frames skipped while asleep are stepped so game time runs as usual.
#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <vector>

#include "app/WindowLoop.hpp"
#include "engine/Animator.hpp"
#include "engine/Damage.hpp"
#include "engine/Engine.hpp"
#include "engine/Platform.hpp"
#include "engine/Time.hpp"
#include "engine/UI.hpp"
#include "engine/Video.hpp"

using app::WindowLoop;
using namespace engine;

namespace {

// A clock that moves only when the loop waits; events are handed out at set times.
class FakeScreen : public app::LoopScreen {
  public:
    struct Arrival {
        double at;
        WindowEvents events;
    };
    double Now() override { return now; }
    WindowEvents Wait(std::optional<double> deadline) override {
        waits.push_back(deadline);
        if (!arrivals.empty() && (!deadline || arrivals.front().at <= *deadline)) {
            now = std::max(now, arrivals.front().at);
            WindowEvents ev = arrivals.front().events;
            arrivals.pop_front();
            return ev;
        }
        if (!deadline) {  // nothing would ever wake it
            WindowEvents ev;
            ev.quit = true;
            return ev;
        }
        now = std::max(now, *deadline);
        return {};
    }
    bool Present(DisplayList list) override {
        now += presentSeconds;  // a slow frame
        std::vector<PixelBox> boxes(list.commands.size(), PixelBox{0, 0, 1, 1});
        return !tracker.Next(std::move(list), std::move(boxes), 1, 1).None();
    }
    bool HasEvents() override { return !arrivals.empty() && arrivals.front().at <= now; }

    double now = 100;
    double presentSeconds = 0;
    std::deque<Arrival> arrivals;
    std::vector<std::optional<double>> waits;
    DamageTracker tracker;
};

// Turns its picture red `delay` seconds after it starts; counts frames, remembers when.
class Delayed : public Component {
  public:
    float delay = 2;
    long firedAtFrame = -1;
    int keyFrames = 0;
    int requestFor = 0;  // frames to ask for with RequestFrames

  protected:
    void Start() override { StartRoutine(Fire()); }
    void Update() override {
        if (Input::GetKeyDown(Key::Space)) ++keyFrames;
        if (requestFor > 0) {
            --requestFor;
            Engine::Current().RequestFrames();
        }
    }

  private:
    Routine Fire() {
        co_await Seconds{delay};
        firedAtFrame = Time::frameCount();
        object().GetComponent<Image>()->color = Color{1, 0, 0, 1};
    }
};

// Asks, in every Update, for the frames in `asks` (seconds of game time each).
class AsksForFrames : public Component {
  public:
    std::vector<double> asks;

  protected:
    void Update() override {
        for (double s : asks) Engine::Current().RequestFrameIn(s, false);
    }
};

class LoopTiming : public ::testing::Test {
  protected:
    void SetUp() override {
        Platform::ClearQuit();
        Object* o = eng.CreateObject("delayed");
        o->AddComponent<Image>();
        delayed = o->AddComponent<Delayed>();
    }
    void TearDown() override {
        Platform::ClearQuit();
        Time::setTimeScale(1);
    }
    Engine eng;
    Delayed* delayed = nullptr;
    FakeScreen screen;
    WindowLoop loop{eng, screen};
};

}  // namespace

TEST_F(LoopTiming, SleepsUntilARoutineIsDueAndStepsTheFramesItSlept) {
    ASSERT_EQ(loop.RunOnce(), WindowLoop::Result::Ran);  // first frame: starts the routine
    const long stepsBefore = loop.steps();
    const double sleptFrom = screen.now;

    const WindowLoop::Plan plan = loop.NextPlan();
    ASSERT_TRUE(plan.deadline.has_value());
    EXPECT_EQ(plan.dueFrames, 120) << "2 s of 1/60 s frames";
    EXPECT_NEAR(*plan.deadline - sleptFrom, 120.0 / 60, 1e-3);
    ASSERT_EQ(loop.RunOnce(), WindowLoop::Result::Ran);
    EXPECT_EQ(loop.steps() - stepsBefore, 120) << "one wake-up steps every frame it slept through";
    EXPECT_EQ(delayed->firedAtFrame, 121) << "the frame it fires at when every frame is stepped";
    EXPECT_TRUE(loop.lastFrameChanged());

    // Nothing waits any more: right after the frame that shows the change, it sleeps with
    // no timeout (the stand-in answers that sleep with a quit).
    const long turns = loop.turns();
    while (loop.RunOnce() == WindowLoop::Result::Ran) {
    }
    EXPECT_FALSE(screen.waits.back().has_value());
    EXPECT_EQ(loop.turns() - turns, 1) << "the endless sleep, no frame after the change";
}

TEST_F(LoopTiming, InputDuringALongSleepComesAtTheRightFrame) {
    loop.RunOnce();
    WindowEvents key;
    key.keysDown.push_back(Key::Space);
    screen.arrivals.push_back({screen.now + 0.5, key});
    const long steps = loop.steps();
    ASSERT_EQ(loop.RunOnce(), WindowLoop::Result::Ran);
    EXPECT_EQ(loop.steps() - steps, 30) << "half a second of frames, the key in the last";
    EXPECT_EQ(delayed->keyFrames, 1);
    EXPECT_EQ(delayed->firedAtFrame, -1) << "not due yet";
}

TEST_F(LoopTiming, FramesKeepComingWhileAComponentAsksForThem) {
    delayed->delay = 1000;
    delayed->requestFor = 10;  // asked for in each of the first ten Updates
    loop.RunOnce();
    const long steps = loop.steps();
    const std::size_t firstWait = screen.waits.size();
    for (int i = 0; i < 9; ++i) ASSERT_EQ(loop.RunOnce(), WindowLoop::Result::Ran);
    EXPECT_EQ(loop.steps() - steps, 9) << "one frame per turn";
    for (std::size_t i = firstWait + 1; i < screen.waits.size(); ++i) {
        ASSERT_TRUE(screen.waits[i].has_value());
        EXPECT_NEAR(*screen.waits[i] - *screen.waits[i - 1], 1.0 / 60, 1e-9) << "at the frame pace";
    }
    // The tenth asked for one more frame; after it, the loop sleeps until the far-off routine.
    EXPECT_EQ(loop.NextPlan().dueFrames, 0);
    loop.RunOnce();
    const WindowLoop::Plan plan = loop.NextPlan();
    EXPECT_GT(plan.dueFrames, 59000);
}

TEST_F(LoopTiming, AMinimisedWindowHoldsGameTimeAndGoesOnWithoutCatchingUp) {
    loop.RunOnce();
    WindowEvents away, back;
    away.hidden = true;
    back.hidden = false;
    // Minimised half a second into the 2 s timer, back 10 s later.
    screen.arrivals.push_back({screen.now + 0.5, away});
    screen.arrivals.push_back({screen.now + 10.5, back});
    long steps = loop.steps();
    ASSERT_EQ(loop.RunOnce(), WindowLoop::Result::Ran);
    EXPECT_TRUE(loop.hidden());
    EXPECT_EQ(loop.steps() - steps, 29) << "the frames up to the minimise are stepped";
    steps = loop.steps();
    EXPECT_FALSE(loop.NextPlan().deadline.has_value()) << "minimised, it waits for the window alone";
    ASSERT_EQ(loop.RunOnce(), WindowLoop::Result::Ran);
    EXPECT_FALSE(loop.hidden());
    EXPECT_EQ(loop.steps() - steps, 1) << "back: one frame, the time away not stepped";
    EXPECT_EQ(delayed->firedAtFrame, -1) << "ten seconds away do not count towards the timer";
    // The rest of the timer runs as it would have: it fires at its own frame.
    while (delayed->firedAtFrame < 0 && loop.RunOnce() == WindowLoop::Result::Ran) {
    }
    EXPECT_EQ(delayed->firedAtFrame, 121);
}

namespace {

// Runs the loop for `seconds` of the stand-in's clock; returns the pictures presented.
long DrawnOver(WindowLoop& loop, FakeScreen& screen, double seconds) {
    const double until = screen.now + seconds;
    const long drawn = loop.framesDrawn();
    while (screen.now < until - 1e-9) {
        // Stop short of a sleep past the end, or with no timeout (which the stand-in would
        // answer with a quit).
        const auto deadline = loop.NextPlan().deadline;
        if (!deadline || *deadline > until + 1e-9) break;
        if (loop.RunOnce() != WindowLoop::Result::Ran) break;
    }
    return loop.framesDrawn() - drawn;
}

}  // namespace

// What animates on its own paces the loop: pictures come as often as they change, the loop
// sleeps between them, and game time frozen by a time scale of 0 stops the loop entirely.
TEST_F(LoopTiming, AClipAtTwelveFramesASecondPresentsTwelvePicturesASecond) {
    delayed->delay = 1000;
    Object* o = eng.CreateObject("clip");
    auto* image = o->AddComponent<RawImage>();
    auto* player = o->AddComponent<VideoPlayer>();
    auto clip = std::make_shared<VideoClip>();
    clip->width = clip->height = 1;
    clip->fps = 12;
    clip->frameCount = 48;
    clip->draw = [](int frame, std::vector<std::uint8_t>& rgba) {
        rgba[0] = static_cast<std::uint8_t>(frame);
    };
    player->clip = clip;
    player->targetImage = Ref<RawImage>(image);
    player->Play();
    DrawnOver(loop, screen, 0.5);  // start-up

    const long turns = loop.turns();
    EXPECT_EQ(DrawnOver(loop, screen, 2.0), 24) << "one picture per clip frame";
    EXPECT_LE(loop.turns() - turns, 24 + 1) << "a turn per picture, none after it";
    player->Stop();
    DrawnOver(loop, screen, 0.5);
    EXPECT_GT(loop.NextPlan().dueFrames, 59000) << "a stopped clip leaves the loop asleep";
}

TEST_F(LoopTiming, AStepwiseLoopWakesTheLoopPerStepAndAFrozenOneNotAtAll) {
    delayed->delay = 1000;
    auto controller = std::make_shared<AnimatorController>();
    controller->entry = "Pulse";
    controller->states = {{"Pulse", {AnimKey{0.5f, {}, 0.f, {}}, AnimKey{1.f, {}, 1.f, {}}}, true, "", 10}};
    Object* o = eng.CreateObject("pulse");
    o->AddComponent<Image>();
    auto* animator = o->AddComponent<Animator>();
    animator->controller = controller;
    animator->Play("Pulse");
    DrawnOver(loop, screen, 0.5);

    const long turns = loop.turns();
    EXPECT_EQ(DrawnOver(loop, screen, 2.0), 20) << "ten steps a second";
    EXPECT_LE(loop.turns() - turns, 20 + 1) << "a turn per step, none after it";
    const WindowLoop::Plan between = loop.NextPlan();
    ASSERT_TRUE(between.deadline.has_value());
    EXPECT_GE(between.dueFrames, 4) << "it sleeps between the steps";

    // Game time stops: the loop sleeps with no timeout, and picks up when time runs again.
    Time::setTimeScale(0);
    DrawnOver(loop, screen, 0.5);
    EXPECT_FALSE(loop.NextPlan().deadline.has_value()) << "the routine is frozen too";
    Time::setTimeScale(1);
    EXPECT_EQ(loop.NextPlan().dueFrames, 0) << "time running again is work for the next frame";
    EXPECT_GE(DrawnOver(loop, screen, 1.0), 9);
}

// After a long sleep or a slow frame the next frame comes a frame from then, never at once:
// a loop that caught up on the missed frames by stepping without waiting would run game
// time ahead of the clock.
TEST_F(LoopTiming, AfterASleepOrASlowFrameGameTimeNeverRunsAheadOfTheClock) {
    delayed->delay = 1000;
    for (const double slow : {0.0, 0.2}) {
        SCOPED_TRACE(slow > 0 ? "slow frames" : "a long sleep");
        loop.RunOnce();
        // Idle until a key half a minute on; from then a component asks for frames.
        WindowEvents key;
        key.keysDown.push_back(Key::Space);
        screen.arrivals.push_back({screen.now + 30, key});
        while (loop.NextPlan().deadline) loop.RunOnce();
        loop.RunOnce();  // the key's turn
        screen.presentSeconds = slow;
        const double from = screen.now;
        const long steps = loop.steps();
        for (int i = 0; i < 30; ++i) {
            Engine::Current().RequestFrames();
            delayed->requestFor = 1;
            loop.RunOnce();
        }
        const double frames = (screen.now - from) / WindowLoop::kFrame;
        EXPECT_LE(static_cast<double>(loop.steps() - steps), frames + 1.5)
            << "steps of game time against the clock's frames";
        screen.presentSeconds = 0;
        delayed->requestFor = 0;
        while (loop.NextPlan().deadline && loop.NextPlan().dueFrames == 0) loop.RunOnce();
    }
}

// What a frame asks for with RequestFrameIn: the earliest of its asks, and at least the next
// frame for an ask of no time at all.
TEST(FrameRequests, TheEarliestAskOfAFrameDecidesAndAnAskOfNothingIsTheNextFrame) {
    const struct {
        std::vector<double> asks;
        long frames;
    } cases[] = {
        {{0.5, 0.1}, 6}, {{0.1, 0.5}, 6}, {{0}, 1}, {{1.0 / 60}, 1}, {{0.2, 0, 3}, 1},
    };
    for (const auto& c : cases) {
        Engine eng;
        auto* asker = eng.CreateObject("asker")->AddComponent<AsksForFrames>();
        asker->asks = c.asks;
        eng.Step(1.0f / 60);
        EXPECT_EQ(eng.FramesUntilDue(1.0f / 60), std::optional<long>(c.frames)) << c.asks.size() << " asks";
        // And the loop sleeps exactly that long, then steps those frames.
        Platform::ClearQuit();
        FakeScreen screen;
        WindowLoop loop{eng, screen};
        loop.RunOnce();
        const WindowLoop::Plan plan = loop.NextPlan();
        ASSERT_TRUE(plan.deadline);
        EXPECT_EQ(plan.dueFrames, c.frames);
        const long steps = loop.steps();
        loop.RunOnce();
        EXPECT_EQ(loop.steps() - steps, c.frames);
    }
}
