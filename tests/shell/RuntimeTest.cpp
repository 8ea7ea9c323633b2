#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/Audio.hpp"
#include "engine/Log.hpp"
#include "engine/MemoryPrefStore.hpp"
#include "engine/Platform.hpp"
#include "engine/Random.hpp"
#include "engine/Time.hpp"
#include "records/UserProgress.hpp"
#include "sdk/Settings.hpp"
#include "sdk/Vibration.hpp"
#include "shell/Runtime.hpp"
#include "ui/ThemeController.hpp"
#include "ui/Themes.hpp"

namespace {

using game::Runtime;

Runtime::Options Seeded(std::uint64_t seed) {
    Runtime::Options o;
    o.seed = seed;
    return o;
}

std::vector<int> Draws(int n) {
    std::vector<int> out;
    for (int i = 0; i < n; ++i) out.push_back(engine::Random::Range(0, 1000000));
    return out;
}

bool Has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(Runtime, ASecondRunWhileOneLivesIsRefusedAndTheFirstKeepsItsState) {
    Runtime first(Seeded(3));
    first.store().SetInt("mark", 1);
    EXPECT_THROW(Runtime{}, std::logic_error);
    // The refused one took nothing over: every accessor still reaches the first run.
    EXPECT_EQ(&Runtime::Current(), &first);
    EXPECT_EQ(&engine::Engine::Current(), &first.engine());
    EXPECT_EQ(&engine::Prefs::Store(), &first.store());
    EXPECT_EQ(&engine::Random::Current(), &first.random());
    EXPECT_EQ(&sdk::Settings::Current(), &first.settings());
    EXPECT_EQ(engine::Prefs::GetInt("mark"), 1);
    first.engine().Step(1.f / 60);
}

TEST(Runtime, WithoutARunTheAccessorsRefuseRatherThanKeepOldState) {
    { Runtime run; }
    EXPECT_FALSE(Runtime::Running());
    EXPECT_FALSE(engine::Prefs::HasStore());
    EXPECT_FALSE(game::ThemeController::HasInstance());
    EXPECT_THROW(Runtime::Current(), std::logic_error);
    EXPECT_THROW(engine::Prefs::Store(), std::logic_error);
    EXPECT_THROW(engine::Random::Range(0, 10), std::logic_error);
    EXPECT_THROW(game::UserProgress::Current(), std::logic_error);
    EXPECT_THROW(game::ThemeController::Instance(), std::logic_error);
    EXPECT_THROW(sdk::Settings::Current(), std::logic_error);
}

// Everything a run changes, and what a leftover of it would show in the next one.
TEST(Runtime, AFreshRunStartsFromEmptyProgressTheDefaultThemeAndItsSeed) {
    std::vector<int> firstDraws;
    {
        Runtime run(Seeded(42));
        firstDraws = Draws(8);
        game::UserProgress::Current().SetCoins(300);
        game::UserProgress::Current().OnItemPurchased("Midnight");
        auto& themes = game::ThemeController::Instance();
        themes.SetCurrentTheme(themes.GetThemes().back());
        themes.SaveCurrentTheme();
        engine::Random::ScriptInts({7, 7, 7});
        sdk::Settings::Current().adFail = true;
        engine::Time::setTimeScale(0);
        engine::Platform::Quit();
        engine::Audio::SetMasterVolume(0);
        sdk::Vibration::Vibrate(20, 1);
        engine::Log::Write("a line of the first run");
        run.engine().CreateObject("left over");
        run.engine().Step(1.f / 60);
    }
    engine::Log::Write("written between the runs");

    Runtime run(Seeded(42));
    EXPECT_EQ(Draws(8), firstDraws);  // the seed, not the script nor the state left behind
    EXPECT_TRUE(run.store().All().empty());
    game::UserProgress& progress = game::UserProgress::Current();
    EXPECT_EQ(progress.Coins(), 0);
    EXPECT_FALSE(progress.IsItemPurchased("Midnight"));
    EXPECT_FALSE(progress.CurrentThemeId());
    ASSERT_TRUE(game::ThemeController::Instance().CurrentTheme());
    EXPECT_EQ(game::ThemeController::Instance().CurrentTheme(), game::BuiltInThemes()->themes.front());
    EXPECT_FALSE(sdk::Settings::Current().adFail);
    EXPECT_EQ(engine::Time::timeScale(), 1.f);
    EXPECT_EQ(engine::Time::frameCount(), 0);
    EXPECT_FALSE(engine::Platform::QuitRequested());
    EXPECT_EQ(engine::Audio::MasterVolume(), 1.f);
    EXPECT_EQ(sdk::Vibration::Count(), 0);
    EXPECT_EQ(run.engine().Find("left over"), nullptr);
    const auto lines = engine::Log::Drain();
    EXPECT_FALSE(Has(lines, "a line of the first run"));
    EXPECT_TRUE(Has(lines, "written between the runs"));  // the start-up of this run
}

TEST(Runtime, AGivenStoreServesTheRunAndItsSinksSeeItOpenAndEnd) {
    std::vector<std::string> seen;
    {
        Runtime::Options o;
        o.logSinks.push_back(
            [&] { return engine::Log::AddSink([&](std::string_view line) { seen.emplace_back(line); }); });
        o.openStore = [] {
            engine::Log::Write("opening the store");
            auto store = std::make_unique<engine::MemoryPrefStore>();
            store->SetString("UserProgress", R"({"coins":25,"currentThemeId":"Sunset"})");
            return std::unique_ptr<engine::PrefStore>(std::move(store));
        };
        Runtime run(std::move(o));
        EXPECT_EQ(game::UserProgress::Current().Coins(), 25);
        EXPECT_EQ(game::ThemeController::Instance().CurrentTheme()->name, "Sunset");
        // Reloading reads the store again, as the next run on it would.
        engine::Prefs::SetString("UserProgress", R"({"coins":30})");
        run.ReloadProgress();
        EXPECT_EQ(game::UserProgress::Current().Coins(), 30);
    }
    engine::Log::Write("after the run");
    EXPECT_TRUE(Has(seen, "opening the store"));
    EXPECT_TRUE(Has(seen, R"(UserProgress : {"coins":25,"currentThemeId":"Sunset"})"));
    EXPECT_FALSE(Has(seen, "after the run"));
}

}  // namespace
