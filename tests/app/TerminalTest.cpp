// What the terminal shows and the exit status says: log levels on standard error, scripts
// that cannot be read, and what `make play` builds.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "app/App.hpp"
#include "engine/Log.hpp"
#include "support/TempDir.hpp"
#include "ui/ThemeController.hpp"

namespace {

// Standard error of the code run inside, and the log file's text after it.
struct Captured {
    std::string terminal;
    std::string logFile;
};

Captured RunSession(bool verbose) {
    testing_support::TempDir dir;
    app::Options o;
    o.seed = 7;
    o.dataDir = dir.path().string();
    o.verbose = verbose;
    std::ostringstream captured;
    std::streambuf* old = std::cerr.rdbuf(captured.rdbuf());
    {
        app::Session session(o, true);
        session.engine().Step(1.f / 60);
        engine::Log::Write("a debug line");
        engine::Log::Warning("a warning line");
        engine::Log::Error("an error line");
    }
    std::cerr.rdbuf(old);
    engine::Log::Drain();
    std::ifstream log(dir.path() / "numbrick.log");
    std::stringstream text;
    text << log.rdbuf();
    return {captured.str(), text.str()};
}

bool Has(const std::string& text, const std::string& line) {
    return text.find(line + "\n") != std::string::npos;
}

}  // namespace

TEST(Terminal, ShowsWarningsAndErrorsOnlyUnlessVerbose) {
    for (bool verbose : {false, true}) {
        SCOPED_TRACE(verbose ? "--verbose" : "plain");
        const Captured c = RunSession(verbose);
        EXPECT_TRUE(Has(c.terminal, "a warning line"));
        EXPECT_TRUE(Has(c.terminal, "an error line"));
        EXPECT_EQ(Has(c.terminal, "a debug line"), verbose);
        EXPECT_EQ(Has(c.terminal, "current 0"), verbose);  // the selector's start-up line
        // The log file has every line either way.
        EXPECT_TRUE(Has(c.logFile, "a debug line"));
        EXPECT_TRUE(Has(c.logFile, "current 0"));
        EXPECT_TRUE(Has(c.logFile, "a warning line"));
    }
}

TEST(Terminal, ScriptThatCannotBeReadIsAUsageError) {
    testing_support::TempDir dir;
    struct Case {
        std::string script;
        const char* why;
    } cases[] = {
        {dir.path().string(), ": it is a folder"},
        {(dir.path() / "missing.txt").string(), ": No such file or directory"},
        // Opens, but every read fails.
        {"/proc/self/mem", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        app::Options o;
        o.headless = true;
        o.seed = 7;
        o.dataDir = (dir.path() / "data").string();
        o.script = c.script;
        std::istringstream in;
        std::ostringstream out, err;
        EXPECT_EQ(app::RunHeadless(o, in, out, err), 2);
        EXPECT_EQ(err.str(), "numbrick: cannot read the script " + c.script + c.why + "\n");
        EXPECT_EQ(out.str(), "");
        engine::Log::Drain();
    }
}

// The program itself exits with status 2 for a folder given as its script.
TEST(Terminal, ProgramExitsWithTwoForAFolderAsScript) {
    testing_support::TempDir dir;
    const std::string command = std::string(NUMBRICK_BINARY_DIR) + "/app/numbrick --headless --data " +
                                (dir.path() / "data").string() + " --script " + dir.path().string() +
                                " 2>/dev/null";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
}

// `make play` builds the game's own target, not the tests, benchmarks or fuzz targets, and
// passes ARGS on to the game.
TEST(Terminal, MakePlayBuildsOnlyTheGameAndPassesItsArguments) {
    const std::string command = std::string("make -s -n -C ") + NUMBRICK_SOURCE_DIR +
                                " play BUILD=/tmp/numbrick-b JOBS=3 ARGS='--data /tmp/d --verbose' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string text;
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe)) text += buffer;
    ASSERT_EQ(pclose(pipe), 0) << text;
    EXPECT_NE(text.find("cmake --build /tmp/numbrick-b -j 3 --target numbrick\n"), std::string::npos) << text;
    EXPECT_NE(text.find("scripts/play.sh /tmp/numbrick-b --data /tmp/d --verbose\n"), std::string::npos)
        << text;
    // Nothing builds every target on the way.
    EXPECT_EQ(text.find("cmake --build /tmp/numbrick-b -j 3\n"), std::string::npos) << text;
}
