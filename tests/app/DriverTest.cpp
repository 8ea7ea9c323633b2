#include <gtest/gtest.h>

#include <sstream>

#include "app/Driver.hpp"
#include "engine/Engine.hpp"
#include "engine/Log.hpp"
#include "engine/Time.hpp"
#include "engine/UI.hpp"
#include "shell/Runtime.hpp"

using namespace engine;

namespace {

class Clicks : public Component, public IPointerClickHandler {
  public:
    int clicks = 0;
    int keyFrames = 0;
    void OnPointerClick(const PointerEventData&) override { ++clicks; }

  protected:
    void Update() override {
        if (Input::GetKeyDown(Key::C)) ++keyFrames;
    }
};

struct ScriptRun {
    int status;
    std::string out, err;
};

class DriverTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Object* panel = CreateObject("panel");
        panel->rect().setSizeDelta({100, 100});
        Object* button = CreateObject("ok", panel);
        button->rect().setSizeDelta({40, 40});
        button->AddComponent<Image>();
        clicks = button->AddComponent<Clicks>();
        Log::Drain();
    }
    ScriptRun Script(const std::string& text) {
        std::istringstream in(text);
        std::ostringstream out, err;
        app::DriverHooks hooks;
        hooks.gameLog = [] { return nlohmann::ordered_json::parse(R"({"game":"path","moves":[[1,2]]})"); };
        hooks.state = [this] {
            nlohmann::ordered_json j;
            j["frames"] = Time::frameCount();
            return j;
        };
        app::Driver d(eng, hooks, out, err);
        int status = d.Run(in);
        return {status, out.str(), err.str()};
    }
    game::Runtime run;
    Engine& eng = run.engine();
    Clicks* clicks = nullptr;
};

}  // namespace

TEST_F(DriverTest, CommandsStepFramesAndTapObjectsByPath) {
    auto r = Script("# a comment\nframes 3\nwait 0.5\nstate\ntap panel/ok\nkey c\nstate\nquit\nframes 100\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "{\"frames\":33}\n{\"frames\":35}\n");
    EXPECT_EQ(clicks->clicks, 1);
    EXPECT_EQ(clicks->keyFrames, 1);
}

TEST_F(DriverTest, WindowCoordinatesHaveTheirOriginTopLeft) {
    // The button sits at the screen centre: window (270, 480) either way up; a point 30
    // below the centre in window terms is off the 40 x 40 button.
    auto r = Script("press 270 470\nrelease 270 470\npress 270 510\nrelease 270 510\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(clicks->clicks, 1);
}

TEST_F(DriverTest, LogAndPrefsPrintJson) {
    Log::Write("게임오버");
    auto r = Script("log\nlog\nprefs\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "[\"게임오버\"]\n[]\n{}\n");
}

TEST_F(DriverTest, GameLogPrintsTheShownGamesLogAsOneLine) {
    auto r = Script("gamelog\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "{\"game\":\"path\",\"moves\":[[1,2]]}\n");
    r = Script("gamelog now\n");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "line 1: usage: gamelog\n");
}

TEST_F(DriverTest, BadLinesStopWithTheirNumberAndStatusTwo) {
    struct Case {
        const char* script;
        const char* error;
    } cases[] = {
        {"frames 1\nfly away\n", "line 2: unknown command 'fly'\n"},
        {"frames x\n", "line 1: N must be a number, got 'x'\n"},
        {"frames 1.5\n", "line 1: N must be a whole number, got '1.5'\n"},
        {"press 10\n", "line 1: usage: press X Y [ID]\n"},
        {"\n\ntap nothing\n", "line 3: no live object named 'nothing'\n"},
        {"key F13\n", "line 1: unknown key 'F13'\n"},
        {"key Ctrl+\n", "line 1: unknown key 'Ctrl+'\n"},
        {"cell 0 0\n", "line 1: no cell (0, 0) on the shown board\n"},
        {"wait -1\n", "line 1: SECONDS must not be negative\n"},
        {"wait 1e300\n", "line 1: SECONDS must be at most 3600\n"},
        {"wait 3600.5\n", "line 1: SECONDS must be at most 3600\n"},
        {"wait nan\n", "line 1: SECONDS must be a number, got 'nan'\n"},
        {"wait inf\n", "line 1: SECONDS must be a number, got 'inf'\n"},
        {"wait -inf\n", "line 1: SECONDS must be a number, got '-inf'\n"},
        {"frames 1000000000\n", "line 1: N must be at most 216000\n"},
        {"queue\n", "line 1: usage: queue COMMAND ...\n"},
        {"queue state\n", "line 1: 'state' is not an input (press, drag, release, tap, cell, key)\n"},
        {"at 5\n", "line 1: usage: at FRAME COMMAND ...\n"},
        {"quit now\n", "line 1: usage: quit\n"},
    };
    for (const auto& c : cases) {
        auto r = Script(c.script);
        EXPECT_EQ(r.status, 2) << c.script;
        EXPECT_EQ(r.err, c.error) << c.script;
    }
}

// `until` and `at` step as far as `frames` may and no further: a far frame is refused at
// once instead of stepping for hours.
TEST_F(DriverTest, UntilAndAtRefuseAFrameFartherAheadThanFramesMayStep) {
    const std::string refused = "FRAME must be at most 216000 frames ahead";
    for (const char* script :
         {"frames 2\nuntil 1000000000\n", "at 1000000000 key A\n", "until 999999999\n"}) {
        auto r = Script(script);
        EXPECT_EQ(r.status, 2) << script;
        EXPECT_NE(r.err.find(refused), std::string::npos) << script << r.err;
    }
    auto near = Script("until 216000\nstate\n");
    EXPECT_EQ(near.status, 0) << near.err;
}

TEST_F(DriverTest, LongWordsAreEchoedCutToTwoHundredBytes) {
    // The last one would be cut inside a three-byte character.
    for (const std::string& word : {std::string(5000, 'z'), std::string(196, 'x') + "게임오버게임오버"}) {
        auto r = Script(word + "\n");
        EXPECT_EQ(r.status, 2);
        const std::string prefix = "line 1: unknown command '";
        ASSERT_TRUE(r.err.starts_with(prefix)) << r.err;
        const std::string echoed = r.err.substr(prefix.size(), r.err.size() - prefix.size() - 2);
        EXPECT_LE(echoed.size(), 200u);
        EXPECT_TRUE(echoed.ends_with("..."));
        EXPECT_EQ(echoed.substr(0, echoed.size() - 3), word.substr(0, echoed.size() - 3));
        EXPECT_GE(echoed.size(), 190u);
    }
    auto r = Script("key " + std::string(1000, 'k') + "\n");
    EXPECT_LT(r.err.size(), 260u);
}

TEST_F(DriverTest, QueuedInputsWaitForTheirFrame) {
    // `at 4` runs frames 1-3 and queues: the key is down in frame 4 only; `queue` adds to
    // the same frame without stepping; `until` runs to a frame number.
    auto r = Script("at 4 key c\nstate\nqueue tap panel/ok\nqueue tap panel/ok\nstate\nuntil 6\nstate\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "{\"frames\":3}\n{\"frames\":3}\n{\"frames\":6}\n");
    EXPECT_EQ(clicks->keyFrames, 1);
    EXPECT_EQ(clicks->clicks, 2);
    auto late = Script("until 2\n");
    EXPECT_EQ(late.status, 2);
    EXPECT_EQ(late.err, "line 1: frame 2 has passed (now 6)\n");
    EXPECT_EQ(Script("queue frames 2\n").err,
              "line 1: 'frames' is not an input (press, drag, release, tap, cell, key)\n");
}

TEST_F(DriverTest, PointerAndKeyCommandsReadBackExactly) {
    using Phase = PointerInput::Phase;
    const PointerInput inputs[] = {{Phase::Down, {270.f, 480.f}, 0},
                                   {Phase::Move, {0.1f, 959.99f}, 1},
                                   {Phase::Up, {-3.25f, 0.0009765625f}, 2},
                                   {Phase::Move, {539.999f, 1234.567f}, 0},
                                   {Phase::Down, {12.345678f, 0.0001f}, 9}};
    std::vector<PointerInput> seen;
    app::DriverHooks hooks;
    hooks.pointerPushed = [&](const PointerInput& p) { seen.push_back(p); };
    std::ostringstream out, err;
    app::Driver d(eng, hooks, out, err);
    for (const auto& p : inputs) d.Execute("queue " + app::Driver::PointerCommand(p), 1);
    ASSERT_EQ(seen.size(), std::size(inputs));
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].phase, inputs[i].phase) << i;
        EXPECT_EQ(seen[i].position, inputs[i].position) << app::Driver::PointerCommand(inputs[i]);
        EXPECT_EQ(seen[i].pointerId, inputs[i].pointerId) << i;
    }
    for (int k = static_cast<int>(Key::A); k < static_cast<int>(Key::Count); ++k)
        EXPECT_EQ(app::Driver::ParseKey(app::Driver::KeyName(static_cast<Key>(k))), static_cast<Key>(k)) << k;
    EXPECT_EQ(app::Driver::KeyName(Key::None), "");
}
