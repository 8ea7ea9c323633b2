// A window minimised for real: an X server (Xvfb) with a window manager (openbox), the
// window minimised and brought back with xdotool as a desktop does it. Game time stands
// still while it is away: the falling brick does not fall unseen.
#include <SDL.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/Desktop.hpp"
#include "support/RealLoopChecks.hpp"

// Last: X11's headers define words (None, Bool, Status) that the others use.
#include <SDL_syswm.h>

// SDL's X11 driver opens the D-Bus session library, which keeps a buffer it never frees;
// the leak checker of the sanitizer build is told so (other builds never call this).
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so"; }

using realloop::PageTo;
using testing_support::Desktop;
using testing_support::OnPath;
using testing_support::RealWindow;
using testing_support::RunTool;
using testing_support::Spawn;

namespace {

int BrickY(RealWindow& w) { return w.session().State()["currentBrick"][1].get<int>(); }

// Turns of the loop for `seconds` of real time, idle or not. The X server's events are
// fetched first: a loop that would sleep for good only looks at what is queued already. A
// turn whose sleep would end past the time given (a row step a second off) is not taken.
// With `until`, the turns end as soon as it holds: on a loaded machine the window manager's
// news can come late, and every turn until then is game time the test did not plan for.
void Turn(RealWindow& w, double seconds, const std::function<bool()>& until = {}) {
    const double end = engine::SdlWindow::Now() + seconds;
    while (engine::SdlWindow::Now() < end && !(until && until())) {
        SDL_PumpEvents();
        const auto deadline = w.loop().NextPlan().deadline;
        const bool waits = !deadline || *deadline > end;
        if ((waits && !SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) ||
            w.loop().RunOnce(app::WindowLoop::Until::Idle) == app::WindowLoop::Result::Idle)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace

TEST(MinimizedWindow, HoldsTheFallingBrickUntilTheWindowIsBack) {
    Desktop desktop;
    if (!desktop.ok()) GTEST_SKIP() << desktop.why();
    testing_support::TempDir dir;
    realloop::StoreBought(dir.path(), "falling");
    app::Options o;
    o.seed = 7;
    o.dataDir = dir.path().string();
    RealWindow w(o, RealWindow::FirstStart::SkipTutorial, 540, 960, "x11");
    if (!w.ok()) GTEST_SKIP() << w.why();
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(w.window().window(), &info));
    const std::string id = std::to_string(info.info.x11.window);
    ASSERT_TRUE(w.RunUntilIdle());
    ASSERT_TRUE(PageTo(w, "falling"));
    // Minimised just after a row's fall: the next is a second of game time away.
    const int entered = BrickY(w);
    for (double t = 0; t < 3 && BrickY(w) == entered; t += 0.05) ASSERT_TRUE(w.RunFor(0.05));
    ASSERT_LT(BrickY(w), entered);

    ASSERT_EQ(RunTool({"xdotool", "windowminimize", "--sync", id}), 0);
    Turn(w, 0.3, [&] { return w.loop().hidden(); });
    EXPECT_TRUE(w.loop().hidden()) << "the window manager minimised the window";
    const int row = BrickY(w);
    const long steps = w.loop().steps();
    Turn(w, 2.5);
    EXPECT_EQ(BrickY(w), row) << "the brick fell while the window was minimised";
    EXPECT_EQ(w.loop().steps(), steps);
    EXPECT_FALSE(w.loop().NextPlan().deadline.has_value()) << "minimised, the loop waits for the window";

    ASSERT_EQ(RunTool({"xdotool", "windowactivate", "--sync", id}), 0);
    Turn(w, 0.3, [&] { return !w.loop().hidden(); });
    EXPECT_FALSE(w.loop().hidden()) << "the window is back";
    EXPECT_EQ(BrickY(w), row) << "no fall caught up for the time away";
    for (double t = 0; t < 3 && BrickY(w) == row; t += 0.1) ASSERT_TRUE(w.RunFor(0.1));
    EXPECT_EQ(BrickY(w), row - 1) << "and it falls on from where it was";
    EXPECT_TRUE(realloop::ShowsTheState(w));
}
