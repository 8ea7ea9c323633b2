// The game in a real window under a window manager, ended by a closed terminal (SIGHUP):
// it ends as Ctrl+C does, keeping the window's place with the progress.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "engine/desktop/SqlitePrefStore.hpp"
#include "support/Desktop.hpp"
#include "support/TempDir.hpp"

namespace {

std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(Hangup, AClosedTerminalEndsTheGameAndKeepsTheWindowsPlace) {
    testing_support::Desktop desktop;
    if (!desktop.ok()) GTEST_SKIP() << desktop.why();
    testing_support::TempDir dir;
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // Under the sanitizers: SDL's X11 driver opens the D-Bus library, which keeps a buffer it
    // never frees; the game's own leaks are still told.
    const std::string suppressions = (dir / "lsan.supp").string();
    std::ofstream(suppressions) << "leak:libdbus-1.so\n";
    setenv("LSAN_OPTIONS", ("suppressions=" + suppressions).c_str(), 1);
    const pid_t game = testing_support::Spawn(
        {std::string(NUMBRICK_BINARY_DIR) + "/app/numbrick", "--data", dir.path().string(), "--seed", "3"});
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("LSAN_OPTIONS");
    ASSERT_GT(game, 0);
    bool drawn = false;
    for (int i = 0; i < 500 && !drawn; ++i) {
        drawn = ReadAll(dir.path() / "numbrick.log").find("first frame drawn") != std::string::npos;
        if (!drawn) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(drawn) << ReadAll(dir.path() / "numbrick.log");
    ASSERT_EQ(kill(game, SIGHUP), 0);
    int status = 0;
    ASSERT_EQ(waitpid(game, &status, 0), game);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << (WIFSIGNALED(status) ? "ended by signal " + std::to_string(WTERMSIG(status))
                                : "exit status " + std::to_string(WEXITSTATUS(status)));
    auto store = engine::OpenPrefStore(dir.path());
    for (const char* key : {"window.x", "window.y", "window.width", "window.height"})
        EXPECT_TRUE(store->HasKey(key)) << key;
}

}  // namespace
