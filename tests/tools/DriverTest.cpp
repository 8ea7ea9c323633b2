#include <gtest/gtest.h>

#include <sstream>

#include "engine/Engine.hpp"
#include "engine/Log.hpp"
#include "engine/Time.hpp"
#include "engine/UI.hpp"
#include "tools/Driver.hpp"

using namespace engine;

namespace {

class Clicks : public Component, public IPointerClickHandler {
public:
    int clicks = 0;
    int keyFrames = 0;
    void OnPointerClick(const PointerEventData&) override { ++clicks; }

protected:
    void Update() override {
        // Counts frames in which the key went down, not key commands, so a press seen in two
        // frames would count twice.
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
        tools::DriverHooks hooks;
        hooks.state = [this] {
            nlohmann::ordered_json j;
            j["frames"] = Time::frameCount();
            return j;
        };
        tools::Driver d(eng, hooks, out, err);
        int status = d.Run(in);
        return {status, out.str(), err.str()};
    }
    Engine eng;
    Clicks* clicks = nullptr;
};

}  // namespace

// 3 frames and 0.5 seconds at 60 frames a second (30) make 33. The tap and the key step one frame
// each, which gives 35.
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
    // The first pair lies 10 from the centre, within the button's half height of 20, and counts;
    // the second lies 30 away and does not.
    EXPECT_EQ(clicks->clicks, 1);
}

// Printing the log also empties it, so the second `log` gives an empty list. The Korean text comes
// out as it went in, without escapes, and a store nobody wrote to prints as an empty object.
TEST_F(DriverTest, LogAndPrefsPrintJson) {
    Log::Write("게임오버");
    auto r = Script("log\nlog\nprefs\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "[\"게임오버\"]\n[]\n{}\n");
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
        {"cell 0 0\n", "line 1: no cell (0, 0) on the shown board\n"},
        {"wait -1\n", "line 1: SECONDS must not be negative\n"},
    };
    for (const auto& c : cases) {
        auto r = Script(c.script);
        EXPECT_EQ(r.status, 2) << c.script;
        EXPECT_EQ(r.err, c.error) << c.script;
    }
}
