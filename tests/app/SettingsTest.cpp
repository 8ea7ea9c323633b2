// The settings a run starts with: the environment, overridden by the command line, read in
// one place; values the environment gets wrong reach the log once the session opens it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include "app/App.hpp"
#include "app/Settings.hpp"
#include "engine/Log.hpp"
#include "support/FirstStart.hpp"
#include "support/TempDir.hpp"

namespace {

namespace fs = std::filesystem;
using Renderer = engine::SdlWindow::Options::Renderer;

// Sets variables for one test and puts back what was there before.
class Settings : public testing::Test {
  protected:
    // Remembers only the value from before the first Set of a name; saving again on a later call
    // would store the test's own value and put that back. The text is copied because the pointer
    // from getenv may not outlive the next setenv. A null value unsets the variable, which is not
    // the same as setting it to an empty string.
    void Set(const char* name, const char* value) {
        if (!saved.count(name)) {
            const char* old = getenv(name);
            saved[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    // Runs even when an ASSERT has ended the test body early, so changed variables do not reach
    // the next test.
    void TearDown() override {
        for (auto& [name, value] : saved) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }
    // A parse failure is recorded and the test goes on with default Options, as an empty optional
    // must not be dereferenced. ASSERT cannot be used here because it needs a function that
    // returns void.
    static app::Options Parse(std::vector<std::string> args) {
        std::string error;
        auto o = app::ParseOptions(args, error);
        EXPECT_TRUE(o) << error;
        return o.value_or(app::Options{});
    }
    std::map<std::string, std::optional<std::string>> saved;
};

// XDG_DATA_HOME counts only as an absolute path: relative, empty and unset values all fall back to
// .local/share under HOME. Both routes append numbrick, while a folder given with --data is used
// exactly as named.
TEST_F(Settings, DataFolderFollowsXdgDataHomeElseHome) {
    Set("HOME", "/home/player");
    Set("XDG_DATA_HOME", "/data/xdg");
    EXPECT_EQ(app::ReadSettings({}).dataDir, fs::path("/data/xdg/numbrick"));
    Set("XDG_DATA_HOME", "relative/ignored");
    EXPECT_EQ(app::ReadSettings({}).dataDir, fs::path("/home/player/.local/share/numbrick"));
    Set("XDG_DATA_HOME", "");
    EXPECT_EQ(app::ReadSettings({}).dataDir, fs::path("/home/player/.local/share/numbrick"));
    Set("XDG_DATA_HOME", nullptr);
    EXPECT_EQ(app::ReadSettings({}).dataDir, fs::path("/home/player/.local/share/numbrick"));
    // A folder worked out from the environment does not count as chosen; one named with --data
    // does.
    EXPECT_FALSE(app::ReadSettings({}).dataDirChosen);

    const app::Settings chosen = app::ReadSettings(Parse({"--data", "/tmp/mine"}));
    EXPECT_EQ(chosen.dataDir, fs::path("/tmp/mine"));
    EXPECT_TRUE(chosen.dataDirChosen);
}

// The two variables are independent: setting the regular font alone leaves bold at its built-in
// default. --font replaces both, even when the bold variable is set.
TEST_F(Settings, FontsFromTheEnvironmentAndTheCommandLine) {
    Set("NUMBRICK_FONT", "/tmp/a.ttf");
    Set("NUMBRICK_FONT_BOLD", nullptr);
    const engine::FontPaths p = app::ReadSettings({}).fonts;
    EXPECT_EQ(p.regular, "/tmp/a.ttf");
    EXPECT_EQ(p.bold, engine::FontPaths{}.bold);

    Set("NUMBRICK_FONT_BOLD", "/tmp/b.ttf");
    const engine::FontPaths both = app::ReadSettings(Parse({"--font", "/tmp/c.ttf"})).fonts;
    EXPECT_EQ(both.regular, "/tmp/c.ttf") << "--font wins over the variables";
    EXPECT_EQ(both.bold, "/tmp/c.ttf");

    // An empty variable counts as unset and does not become an empty path.
    Set("NUMBRICK_FONT", "");
    Set("NUMBRICK_FONT_BOLD", nullptr);
    EXPECT_EQ(app::ReadSettings({}).fonts.regular, engine::FontPaths{}.regular);
}

// A named font that cannot be a font file is a usage error, found before anything opens.
TEST_F(Settings, ANamedFontThatIsNoReadableFileIsRefusedWithStatusTwo) {
    testing_support::TempDir dir;
    const std::string regular = (dir / "font.ttf").string();
    std::filesystem::copy_file(engine::FontPaths{}.regular, regular);
    const std::string text = (dir / "notes.ttf").string();
    std::ofstream(text) << "root:x:0:0:root:/root:/bin/bash\n";
    struct Case {
        std::string font, why;
    } const cases[] = {
        {dir.path().string(), "it is a folder"},
        {(dir / "missing.ttf").string(), "no such file"},
        {"/dev/null", "it is not a regular file"},
        {text, "it is not a TrueType or OpenType font"},
        {regular, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.font);
        const std::string problem = app::NamedFontProblem(app::ReadSettings(Parse({"--font", c.font})).fonts);
        if (c.why.empty()) {
            EXPECT_EQ(problem, "");
            continue;
        }
        EXPECT_EQ(problem, "cannot use the font " + c.font + ": " + c.why + " (name a TrueType font file)");
        app::Options o = Parse({"--font", c.font, "--data", (dir / "data").string()});
        o.headless = true;
        std::istringstream in("screenshot " + (dir / "shot.png").string() + "\n");
        std::ostringstream out, err;
        EXPECT_EQ(app::RunHeadless(o, in, out, err), 2);
        EXPECT_EQ(err.str(), "numbrick: " + problem + "\n");
    }
}

// The last two rows set option against variable in both directions: software beats a gpu variable,
// and gpu works with none set. An unknown variable value means software and is no error.
TEST_F(Settings, RendererFromTheOptionElseTheVariableElseSoftware) {
    struct Case {
        const char* variable;
        std::vector<std::string> args;
        Renderer renderer;
    } const cases[] = {
        {nullptr, {}, Renderer::Software},
        {"gpu", {}, Renderer::Gpu},
        {"anything else", {}, Renderer::Software},
        {"gpu", {"--renderer", "software"}, Renderer::Software},
        {nullptr, {"--renderer", "gpu"}, Renderer::Gpu},
    };
    for (const Case& c : cases) {
        // A null entry unsets the variable, so a row does not inherit the value of the row before
        // it.
        Set(app::kRendererSetting, c.variable);
        EXPECT_EQ(app::ReadSettings(Parse(c.args)).renderer, c.renderer)
            << (c.variable ? c.variable : "unset");
    }
}

// An unreadable value keeps the default and is noted; the session logs the notes once its
// log is open.
TEST_F(Settings, ValuesLeftOutAreLoggedWhenTheSessionStarts) {
    // Limiting 2 to the range would also give 1.0, so it is the note that shows the value was
    // dropped. In the house ad list only the bad entry is lost, and org.a.one stays.
    Set("NUMBRICK_AD_FILL", "2");
    Set("NUMBRICK_HOUSE_ADS", "org.a.one:One,bad id:Two");
    const app::Settings s = app::ReadSettings({});
    EXPECT_EQ(s.standIns.adFillRate, 1.0);
    ASSERT_EQ(s.notes.size(), 2u);
    EXPECT_EQ(s.notes[0], "NUMBRICK_AD_FILL: ignored '2', not a number from 0.000000 to 1.000000");
    EXPECT_EQ(s.notes[1], "NUMBRICK_HOUSE_ADS: left out 'bad id:Two', not a store identifier");

    testing_support::TempDir dir;
    engine::Log::Drain();
    // The session is not handed s but reads the environment itself, so the variables must still be
    // set here. Its notes have to match those in s, and one house ad remains of the two entries.
    auto session = testing_support::StartSession(dir.path(), 7);
    for (const std::string& note : s.notes) EXPECT_TRUE(engine::Log::Contains(note)) << note;
    EXPECT_EQ(session->settings().services.houseAds.size(), 1u);
}

}  // namespace
