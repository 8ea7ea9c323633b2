// `numbrick --verify FILE` replays a game log with the rules alone: 0 when it holds, 1 when
// it is refused, 2 when the file cannot be read; `gamelog` prints the shown game's log.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>
#include <string>

#include "app/App.hpp"
#include "rules/GameLog.hpp"
#include "support/HeadlessRun.hpp"
#include "support/TempDir.hpp"

namespace {

struct Verified {
    int status;
    std::string out, err;
};

Verified VerifyFile(const std::string& path) {
    app::Options o;
    o.verify = path;
    std::ostringstream out, err;
    const int status = app::RunVerify(o, out, err);
    return {status, out.str(), err.str()};
}

void Write(const std::filesystem::path& file, const std::string& text) { std::ofstream(file) << text; }

}  // namespace

TEST(Verify, RefusesLogsTheRulesCannotPlayWithTheReasonAndStatusOne) {
    testing_support::TempDir dir;
    struct Case {
        const char* name;
        std::string text;
        const char* says;
    } cases[] = {
        {"unknown game", R"({"v":1,"game":"chess","config":{},"seed":3,"moves":[]})",
         "refused: no game is called \"chess\"\n"},
        {"not JSON", "garbage", "refused: the log is not JSON\n"},
        // One byte over the limit is refused without being parsed.
        {"too large", std::string(game::rules::GameLog::kMaxBytes + 1, ' '),
         "refused: the log is larger than 4194304 bytes\n"},
    };
    for (const Case& c : cases) {
        Write(dir / "log.json", c.text);
        const Verified v = VerifyFile((dir / "log.json").string());
        EXPECT_EQ(v.status, 1) << c.name;
        EXPECT_TRUE(v.out.ends_with(c.says)) << c.name << ": " << v.out;
        EXPECT_EQ(v.err, "") << c.name;
    }
}

TEST(Verify, AFileThatCannotBeReadIsStatusTwo) {
    testing_support::TempDir dir;
    const std::string missing = (dir / "missing.json").string(), folder = dir.path().string();
    Verified v = VerifyFile(missing);
    EXPECT_EQ(v.status, 2);
    EXPECT_EQ(v.err, "numbrick: cannot read the game log " + missing + ": No such file or directory\n");
    EXPECT_EQ(v.out, "");
    v = VerifyFile(folder);
    EXPECT_EQ(v.status, 2);
    EXPECT_EQ(v.err, "numbrick: cannot read the game log " + folder + ": it is a folder\n");
}

// The program itself: a refused log is 1, a bad command line 2, and nothing else runs.
TEST(Verify, ProgramExitStatusSaysWhatTheLogIs) {
    testing_support::TempDir dir;
    Write(dir / "log.json", R"({"v":1,"game":"chess","config":{},"seed":3,"moves":[]})");
    const std::string program = std::string(NUMBRICK_BINARY_DIR) + "/app/numbrick";
    const auto status = [&](const std::string& args) {
        const int s = std::system((program + " " + args + " >/dev/null 2>&1").c_str());
        return WIFEXITED(s) ? WEXITSTATUS(s) : -1;
    };
    EXPECT_EQ(status("--verify " + (dir / "log.json").string()), 1);
    EXPECT_EQ(status("--verify"), 2);
    EXPECT_EQ(status("--verify " + (dir / "log.json").string() + " --headless"), 2);
    EXPECT_EQ(status("--verify " + (dir / "none.json").string()), 2);
}

class GameLogCommand : public app_test::HeadlessScenario {};

// The shown game's record keeps its log; the driver prints it as one JSON line.
TEST_F(GameLogCommand, PrintsTheShownGamesRecordLog) {
    const auto r = Run("frames 2\ngamelog\nstate\n");
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(r.answers.size(), 2u);
    EXPECT_EQ(r.answers[1]["game"], "path");
    EXPECT_TRUE(r.answers[0].is_null() || r.answers[0].is_object()) << r.answers[0].dump();
}
