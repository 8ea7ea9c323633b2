// Recorded runs: `--record` writes the seed, the store at start and every input by frame;
// `--headless --replay` plays them on a store of its own and checks the end.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <thread>

#include "app/App.hpp"
#include "app/RunRecord.hpp"
#include "engine/Platform.hpp"
#include "engine/desktop/SqlitePrefStore.hpp"
#include "rules/Verify.hpp"
#include "support/FirstStart.hpp"
#include "support/TempDir.hpp"
#include "ui/ThemeController.hpp"

namespace {

using Json = nlohmann::json;

struct Outcome {
    int status;
    std::string out, err;
};

class Replay : public ::testing::Test {
  protected:
    Outcome Headless(app::Options o, const std::string& script) {
        o.headless = true;
        std::istringstream in(script);
        std::ostringstream out, err;
        const int status = app::RunHeadless(o, in, out, err);
        return {status, out.str(), err.str()};
    }
    Outcome Record(const std::string& script, std::uint64_t seed = 11) {
        app::Options o;
        o.seed = seed;
        o.dataDir = data.path().string();
        testing_support::SkipFirstStartTutorial(data.path());
        o.record = record.string();
        return Headless(o, script);
    }
    Outcome Play(const std::string& script = "") {
        app::Options o;
        o.replay = record.string();
        return Headless(o, script);
    }
    std::string Text() const {
        std::ifstream in(record);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void Write(const std::string& text) const { std::ofstream(record, std::ios::trunc) << text; }
    Json DiskStore() const { return app::StoreToJson(*engine::OpenPrefStore(data.path())); }

    testing_support::TempDir data, files;
    std::filesystem::path record = files / "run.txt";
};

std::string Bytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A run over three games: path moves, paging, coins, a purchase, taps on the group game,
// and inputs queued two and three to a frame at odd coordinates.
const char* kScript =
    "frames 2\ncell 0 0\ncell 8 8\nwait 2\ncell 1 1\ncell 7 0\nwait 2\n"
    "tap next\nkey A\nframes 2\ncell 2 2\nwait 2\ncell 3 3\nwait 2\n"
    "queue press 100.25 500.5\nqueue drag 140.75 520.125\nqueue release 141 521\nframes 1\n"
    "tap previous\ntap previous\nkey C\nframes 1\ntap next\ntap previous\ntap gamePurchase/buy\nframes "
    "30\n";

}  // namespace

TEST_F(Replay, ReplayEndsWithTheSameStoreAndPictureAndLeavesTheDataFolderAlone) {
    // A store an earlier run left: the record must start from it, not from nothing.
    engine::OpenPrefStore(data.path())->SetInt("Sfx", 0);
    const auto shotRun = files / "run.png", shotReplay = files / "replay.png";
    auto first = Record(std::string(kScript) + "screenshot " + shotRun.string() + "\nstate\n");
    ASSERT_EQ(first.status, 0) << first.err;
    const Json endOfRun = DiskStore();
    const Json shown = Json::parse(first.out);
    EXPECT_EQ(shown["game"], "hex");
    EXPECT_EQ(shown["locked"], false);  // bought with the coins of key C
    EXPECT_GE(shown["coins"].get<int>(), 350);
    const std::string text = Text();
    EXPECT_NE(text.find("store [\"int\",\"Sfx\",0]"), std::string::npos) << text;
    // Three inputs in one frame, each at its exact point.
    const auto drag = text.find(" drag 140.75 520.125\n");
    ASSERT_NE(drag, std::string::npos) << text;
    const std::string frame =
        text.substr(text.rfind("\nat ", drag) + 1, drag - text.rfind("\nat ", drag) - 1);
    EXPECT_NE(text.find(frame + " press 100.25 500.5\n" + frame + " drag 140.75 520.125\n" + frame +
                        " release 141 521\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("end-picture "), std::string::npos);

    // The data folder changes afterwards; the replay must not see or touch it.
    engine::OpenPrefStore(data.path())->SetInt("Sfx", 1);
    auto again = Play("screenshot " + shotReplay.string() + "\nstate\nprefs\n");
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.err, "");
    std::istringstream lines(again.out);
    std::string state, prefs;
    std::getline(lines, state);
    std::getline(lines, prefs);
    EXPECT_EQ(Json::parse(state), Json::parse(first.out));
    // What the run left on disk is what the replay ends with, key for key.
    Json stored = Json::object();
    for (auto& e : endOfRun) stored[e[1].get<std::string>()] = e[2];
    EXPECT_EQ(Json::parse(prefs), stored);
    EXPECT_EQ(Bytes(shotRun), Bytes(shotReplay));
    EXPECT_EQ(DiskStore()[0], Json::parse(R"(["int","Sfx",1])"));
}

// A run that crashed leaves its inputs but no end: the replay plays them and says it had
// nothing to compare, rather than passing in silence.
TEST_F(Replay, ARecordWithoutItsEndSaysNothingWasCompared) {
    auto first = Record(kScript);
    ASSERT_EQ(first.status, 0) << first.err;
    std::string text = Text();
    const auto until = text.find("\nuntil ");
    ASSERT_NE(until, std::string::npos) << text;
    Write(text.substr(0, until + 1));
    auto r = Play("state\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find("has no recorded end"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("nothing was compared"), std::string::npos) << r.err;
    EXPECT_EQ(Json::parse(r.out)["game"], "hex") << "the inputs were played";
}

TEST_F(Replay, ARecordThatCannotBeWrittenIsToldOnceNotKeptQuiet) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    record = "/dev/full";  // every write fails as on a full disk
    auto r = Record(kScript);
    const std::string told = "writing the record /dev/full failed";
    std::size_t count = 0;
    for (auto at = r.err.find(told); at != std::string::npos; at = r.err.find(told, at + 1)) ++count;
    EXPECT_EQ(count, 1u) << r.err;
    std::ifstream log(data / "numbrick.log");
    std::stringstream logged;
    logged << log.rdbuf();
    EXPECT_NE(logged.str().find(told), std::string::npos) << logged.str();
}

TEST_F(Replay, ARecordSavedWithWindowsLineEndsReplaysAsItWasRecorded) {
    auto first = Record(kScript);
    ASSERT_EQ(first.status, 0) << first.err;
    std::string crlf;
    for (char c : Text()) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    Write(crlf);
    auto r = Play();
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
}

TEST_F(Replay, ADifferentEndIsReportedAndABadRecordRefused) {
    auto first = Record(kScript);
    ASSERT_EQ(first.status, 0) << first.err;
    std::string text = Text();
    // Without the coins key the purchase fails: another store, another picture.
    const auto key = text.find(" key C\n");
    ASSERT_NE(key, std::string::npos);
    text.erase(text.rfind('\n', key) + 1, text.find('\n', key) - text.rfind('\n', key));
    Write(text);
    auto changed = Play();
    EXPECT_EQ(changed.status, 3);
    EXPECT_NE(changed.err.find("the replay ends with another store than the recorded run"), std::string::npos)
        << changed.err;
    EXPECT_NE(changed.err.find("another picture"), std::string::npos) << changed.err;
    // Only what differs is shown: the progress, not the counters both ends hold alike.
    ASSERT_NE(text.find("[\"int\",\"adCount\",0]"), std::string::npos) << text;
    EXPECT_NE(changed.err.find("\"UserProgress\": recorded \"string\""), std::string::npos) << changed.err;
    EXPECT_EQ(changed.err.find("adCount"), std::string::npos) << changed.err;

    // A huge recorded value or picture line is cut in the message.
    {
        std::string huge = text;
        const auto pic = huge.find("end-picture ");
        ASSERT_NE(pic, std::string::npos);
        huge.replace(pic, huge.find('\n', pic) - pic, "end-picture " + std::string(1 << 20, 'f'));
        const auto end = huge.find("end-store [");
        ASSERT_NE(end, std::string::npos);
        huge.insert(end + 11, "[\"string\",\"a huge key\",\"" + std::string(1 << 20, 'x') + "\"],");
        Write(huge);
        auto r = Play();
        EXPECT_EQ(r.status, 3);
        EXPECT_NE(r.err.find("a huge key"), std::string::npos);
        EXPECT_LT(r.err.size(), 3000u) << r.err.substr(0, 3000);
    }

    struct Case {
        std::string text;
        int status;
        std::string error;
    } cases[] = {
        {"hello\n", 2, "line 1: not a numbrick record"},
        {"", 2, "line 0: not a numbrick record"},
        {"numbrick-record 1\nseed " + std::string(5000, '9') + "\n", 2, "bad seed '99"},
        {"numbrick-record 1\nstore [1,2]\n", 2, "line 2: the record has no seed"},
        {"numbrick-record 1\nseed 4x\n", 2, "line 2: bad seed '4x'"},
        {"numbrick-record 1\nseed 4\nstore [\"int\",\"Sfx\",\"on\"]\n", 2, "bad kind or value"},
        {"numbrick-record 1\nseed 4\nat 5 key C\nat 2 key C\n", 2, "line 4: frame 1 has passed (now 4)"},
        {"numbrick-record 1\nseed 4\nseed 5\n", 2, "line 3: a second seed"},
        {"numbrick-record 1\nseed 4\nuntil 3\nat 5 key C\n", 2, "line 4: a command after the run's end"},
        {"numbrick-record 1\nseed 4\nend-store []\nkey C\n", 2, "line 4: a command after the run's end"},
        {"numbrick-record 1\nseed 4\nkey Q\x01\x1b[2J\n", 2, "unknown key 'Q\\x01\\x1b[2J'"},
        {"numbrick-record 1\nseed 4\nstore " + std::string(100000, '[') + std::string(100000, ']') + "\n", 2,
         "line 3: the store is nested deeper than 64 levels"},
        {"numbrick-record 1\nseed 4\nstore [[\"int\",\"a\",1]]\nend-store [" + std::string(100000, '[') +
             std::string(100000, ']') + "]\n",
         2, "line 4: the store is nested deeper than 64 levels"},
    };
    for (const auto& c : cases) {
        Write(c.text);
        auto r = Play();
        EXPECT_EQ(r.status, c.status) << c.text;
        EXPECT_NE(r.err.find(c.error), std::string::npos) << c.text << r.err;
    }
}

namespace {

// Pushes a player's clicks and keys into the window loop from another thread, then closes
// the window. Their frames depend on timing; the record holds whichever frames they got.
void PlayInTheWindow() {
    SDL_Window* window = nullptr;
    for (int tries = 0; !window && tries < 500; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (SDL_WasInit(SDL_INIT_VIDEO))
            for (Uint32 id = 1; id < 64 && !window; ++id) window = SDL_GetWindowFromID(id);
    }
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    if (!window) {
        SDL_PushEvent(&quit);
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    const float scale = std::min(w / 540.f, h / 960.f);
    const float left = (w - 540 * scale) / 2, top = (h - 960 * scale) / 2;
    auto click = [&](float x, float y) {  // a logical point, y up
        SDL_Event e{};
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = static_cast<int>(left + x * scale);
        e.button.y = static_cast<int>(top + (960 - y) * scale);
        e.type = SDL_MOUSEBUTTONDOWN;
        SDL_PushEvent(&e);
        e.type = SDL_MOUSEBUTTONUP;
        SDL_PushEvent(&e);
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
    };
    auto key = [](SDL_Keycode k) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = k;
        SDL_PushEvent(&e);
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
    };
    click(40, 430);   // a path brick's neighbourhood: select or nothing
    click(500, 700);  // and a far cell
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    click(480, 110);  // next: the group-tap game
    key(SDLK_a);      // bought by the shortcut
    for (float y = 300; y < 700; y += 90) click(270, y);
    key(SDLK_c);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    SDL_PushEvent(&quit);
}

}  // namespace

// A run in an offscreen window on `data`, recorded, with PlayInTheWindow's clicks and keys.
int RecordWindowRun(const std::filesystem::path& data, const std::filesystem::path& record) {
    const char* vars[] = {"SDL_VIDEODRIVER", "SDL_RENDER_DRIVER", "SDL_AUDIODRIVER"};
    std::vector<std::optional<std::string>> old;
    for (const char* v : vars)
        old.push_back(std::getenv(v) ? std::optional<std::string>(std::getenv(v)) : std::nullopt);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_RENDER_DRIVER", "software", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    engine::Platform::ClearQuit();
    app::Options o;
    o.seed = 3;
    o.dataDir = data.string();
    o.record = record.string();
    std::thread player(PlayInTheWindow);
    const int status = app::RunWindow(o);
    player.join();
    engine::Platform::ClearQuit();
    for (size_t i = 0; i < std::size(vars); ++i) {
        if (old[i])
            setenv(vars[i], old[i]->c_str(), 1);
        else
            unsetenv(vars[i]);
    }
    return status;
}

// The window opens at the size kept from the last run, here a wide one: the record says so,
// and the replay arranges the scene as the window did.
TEST_F(Replay, AWindowRunAtAKeptWideSizeReplaysToTheSameEnd) {
    testing_support::SkipFirstStartTutorial(data.path());
    {
        auto store = engine::OpenPrefStore(data.path());
        store->SetInt("window.x", 10);
        store->SetInt("window.y", 10);
        store->SetInt("window.width", 900);
        store->SetInt("window.height", 600);
    }
    if (RecordWindowRun(data.path(), record) != 0) GTEST_SKIP() << "no offscreen window here";
    const std::string text = Text();
    EXPECT_NE(text.find("at 1 window 900 600\n"), std::string::npos) << text.substr(0, 2000);
    auto replayed = Play("state\n");
    ASSERT_EQ(replayed.status, 0) << replayed.err;
    EXPECT_EQ(Json::parse(replayed.out)["arrangement"], "wide");
}

// A headless run turned to another shape mid-game, and back: the record keeps each change
// at its frame, and the replay ends as the run did.
TEST_F(Replay, AHeadlessRunThatChangesItsWindowReplaysToTheSameEnd) {
    auto first = Record(
        "frames 2\ncell 0 0\nwindow 1280 800\ncell 8 8\nwait 2\ncell 1 1\nframes 3\n"
        "window 390 844\ncell 7 0\nwait 2\ntap next\nframes 10\n");
    ASSERT_EQ(first.status, 0) << first.err;
    const std::string text = Text();
    EXPECT_NE(text.find(" window 1280 800\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" window 390 844\n"), std::string::npos) << text;
    auto replayed = Play("state\n");
    ASSERT_EQ(replayed.status, 0) << replayed.err;
    EXPECT_EQ(Json::parse(replayed.out)["arrangement"], "tall");
}

TEST_F(Replay, AWindowRunReplaysHeadlessToTheSameEnd) {
    testing_support::SkipFirstStartTutorial(data.path());
    const int status = RecordWindowRun(data.path(), record);
    if (status != 0) GTEST_SKIP() << "no offscreen window here";

    const std::string text = Text();
    EXPECT_NE(text.find(" key A\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" press "), std::string::npos) << text;
    EXPECT_NE(text.find("end-picture "), std::string::npos) << text;
    auto replayed = Play("state\n");
    ASSERT_EQ(replayed.status, 0) << replayed.err;
    const Json state = Json::parse(replayed.out);
    EXPECT_EQ(state["game"], "tap");
    EXPECT_EQ(state["locked"], false);
    EXPECT_GE(state["coins"].get<int>(), 500);
    // The replay's store is the one the window left on disk, but for where the window was,
    // which is kept after the record ends.
    auto record = app::RunRecord::Read(this->record);
    Json game = Json::array(), window = Json::array();
    for (const Json& entry : DiskStore())
        (entry[1].get<std::string>().starts_with("window.") ? window : game).push_back(entry);
    EXPECT_EQ(*record.endStore, game);
    EXPECT_EQ(window.size(), 4u) << window;
}

// Long runs of every game kept as data (tools/record_runs.py made them): whatever the code's
// shape, each must end with the store and the picture it was recorded with.
TEST_F(Replay, KeptRunsOfEveryGameReplayToTheirRecordedEnd) {
    for (const char* game : {"hex", "path", "tap", "falling", "figures"}) {
        SCOPED_TRACE(game);
        app::Options o;
        o.replay = std::string(NUMBRICK_SOURCE_DIR) + "/tests/data/runs/" + game + ".txt";
        auto replayed = Headless(o, "state\n");
        ASSERT_EQ(replayed.status, 0) << replayed.err;
        EXPECT_EQ(Json::parse(replayed.out)["game"], game);
    }
}

// Each game's record at the end of each kept run holds the log of its last game: replayed with
// the rules alone, it reaches the record's score, and is over exactly when that game ended.
TEST_F(Replay, KeptRunsEndWithLogsThatProveEachGamesScore) {
    int proved = 0;
    for (const char* run : {"hex", "path", "tap", "falling", "figures"}) {
        const auto record =
            app::RunRecord::Read(std::string(NUMBRICK_SOURCE_DIR) + "/tests/data/runs/" + run + ".txt");
        ASSERT_TRUE(record.endStore);
        for (const Json& entry : *record.endStore) {
            const std::string key = entry[1];
            if (key != "hex" && key != "path" && key != "tap" && key != "falling" && key != "figures")
                continue;
            SCOPED_TRACE(std::string(run) + " run, " + key);
            const Json stored = Json::parse(entry[2].get<std::string>());
            ASSERT_TRUE(stored.contains("log")) << stored.dump().substr(0, 300);
            const auto verdict = game::rules::Verify(stored["log"].dump());
            ASSERT_TRUE(verdict.ok) << game::rules::Describe(verdict);
            EXPECT_EQ(verdict.game, key);
            EXPECT_EQ(verdict.score, stored["score"].get<std::int64_t>());
            EXPECT_EQ(verdict.over, stored["field"].empty()) << game::rules::Describe(verdict);
            ++proved;
        }
    }
    EXPECT_GE(proved, 5) << "every run plays its own game at least";
}
