// The data folder as the program meets it: tampered rows, a second copy of the game, an
// explicit --data that cannot serve, a folder that takes no writes.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "app/App.hpp"
#include "engine/desktop/SqlitePrefStore.hpp"
#include "support/FirstStart.hpp"
#include "support/HeadlessRun.hpp"
#include "support/TempDir.hpp"

namespace {

using Json = nlohmann::json;
namespace fs = std::filesystem;

app_test::ScriptResult RunGame(const fs::path& dir, const std::string& script) {
    return app_test::RunScript(app_test::HeadlessOptions(dir), script);
}

// Changes the database file directly, past the store, and returns SQLite's result code. An UPDATE
// that matches no row still returns SQLITE_OK.
int Exec(const fs::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return rc;
}

constexpr const char* kProgress = R"({"coins":350,"purchasedItems":["hex"],"currentGameId":"path"})";

// Rows another tool left under "UserProgress": each still loads the coins and the bought game,
// and the first save writes the record back as text.
TEST(DataFolder, TamperedProgressRowsStillLoad) {
    struct Case {
        const char* name;
        std::string sql;
    } const cases[] = {
        {"stored as a BLOB", "UPDATE prefs SET value = CAST(value AS BLOB)"},
        {"labelled int", "UPDATE prefs SET kind = 'int'"},
        {"labelled with an unknown kind", "UPDATE prefs SET kind = 'json'"},
        {"a byte that is not UTF-8",
         "UPDATE prefs SET value = CAST(replace(value, 'path', 'pa' || X'FF' || 'h') AS TEXT)"},
        {"a NUL after the text", "UPDATE prefs SET value = CAST(CAST(value AS BLOB) || X'00' AS TEXT)"},
        {"the number as 350.0", "UPDATE prefs SET value = replace(value, '350', '350.0')"},
        {"text with a NUL inside",
         "UPDATE prefs SET value = CAST(replace(value, '\"hex\"]', '\"hex\",\"x' || "
         "char(0) || 'y\"]') AS TEXT)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, so that one kind of damage does not carry over to the next.
        testing_support::TempDir dir;
        engine::OpenPrefStore(dir.path())->SetString("UserProgress", kProgress);
        testing_support::SkipFirstStartTutorial(dir.path());
        // Each case's SQL stops where a WHERE clause can follow; the clause added here leaves rows
        // under other keys untouched.
        ASSERT_EQ(Exec(dir / "prefs.sqlite3", c.sql + " WHERE key = 'UserProgress'"), SQLITE_OK);
        auto r = RunGame(dir.path(), "frames 1\ntap previous\nstate\nprefs\n");
        ASSERT_EQ(r.status, 0) << r.err;
        // Answers come from `state` and `prefs` alone, in that order; the frames and tap commands
        // add none.
        EXPECT_EQ(r.answers[0]["coins"], 350);
        EXPECT_EQ(r.answers[0]["game"], "hex");
        EXPECT_EQ(r.answers[0]["locked"], false);
        const Json saved = Json::parse(r.answers[1]["UserProgress"].get<std::string>());
        EXPECT_EQ(saved["coins"], 350);
        // The first entry alone is compared, because the last case adds a second one with a NUL
        // inside it.
        EXPECT_EQ(saved["purchasedItems"][0], "hex");
    }
}

TEST(DataFolder, SecondCopyOnTheSameFolderSaysSoAndExitsWithOne) {
    testing_support::TempDir dir;
    app::Options o;
    o.dataDir = dir.path().string();
    {
        // Holds the folder until the inner scope ends; after that the same command succeeds with
        // status 0.
        app::Session first(o, false);
        auto r = RunGame(dir.path(), "state\n");
        EXPECT_EQ(r.status, 1);
        // The whole error text must match, so a further message on this path would fail the test.
        EXPECT_EQ(r.err,
                  "numbrick: the game is already running with the data folder " + dir.path().string() + "\n");
        EXPECT_TRUE(r.answers.empty());
        // The window ends the same way, before it opens one.
        EXPECT_EQ(app::RunWindow(o), 1);
    }
    EXPECT_EQ(RunGame(dir.path(), "state\n").status, 0);
}

TEST(DataFolder, ExplicitDataThatCannotServeIsAnErrorWithStatusOne) {
    testing_support::TempDir dir;
    // A plain file stands where a folder is expected. The second case asks for a folder below that
    // file, which the file system refuses whoever runs the test.
    std::ofstream(dir / "plain-file") << "x";
    struct Case {
        fs::path folder;
        const char* says;
    } const cases[] = {
        {dir / "plain-file", "is not a folder"},
        {dir / "plain-file" / "below", "cannot be made"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        auto r = RunGame(c.folder, "state\n");
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("numbrick: --data " + c.folder.string() + " " + c.says), std::string::npos)
            << r.err;
    }
}

TEST(DataFolder, ReadOnlyFolderPlaysTheSavedProgressOnACopyInMemory) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    testing_support::TempDir root;
    // The child runs as another user and must be able to pass through this folder to reach `data`.
    fs::permissions(root.path(), fs::perms::all);
    const fs::path dir = root / "data";
    fs::create_directory(dir);
    engine::OpenPrefStore(dir)->SetString("UserProgress", kProgress);
    for (const auto& e : fs::directory_iterator(dir)) ASSERT_EQ(chown(e.path().c_str(), 65534, 65534), 0);
    ASSERT_EQ(chown(dir.c_str(), 65534, 65534), 0);
    // Read and enter, but no write: the folder's new owner can open the database but cannot create
    // files beside it.
    chmod(dir.c_str(), 0555);

    // Giving up root cannot be undone within a process, so a child does it and the test itself
    // stays root.
    pid_t child = fork();
    if (child == 0) {
        // The group goes first, because after setuid the process may no longer change it. Each
        // exit code names the step that failed, and _exit leaves without running the test
        // program's own exit handlers.
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(90);
        auto r = RunGame(dir, "frames 1\nkey C\nstate\n");
        if (r.status != 0) _exit(1);
        // The saved 350 coins plus the 500 that key C adds make 850.
        if (r.answers.size() != 1 || r.answers[0]["coins"] != 850) _exit(2);  // read, then changed in memory
        if (r.err.find("numbrick: progress will not be kept") == std::string::npos) _exit(3);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A child killed by a signal has no exit code, so this comes before the code is read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    chmod(dir.c_str(), 0755);
    EXPECT_EQ(engine::OpenPrefStore(dir)->GetString("UserProgress"), kProgress);  // nothing written
}

}  // namespace
