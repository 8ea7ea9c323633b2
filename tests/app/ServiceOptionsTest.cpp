/*
 * Checks how arguments, environment variables and defaults combine into the service settings.
 * ParseOptions turns arguments into Options or leaves an error text, and ApplyServiceOptions
 * merges those Options with the environment into what the Current() calls return. Tests that apply
 * settings hold a game::Runtime first, since the settings belong to a run. Environment variables
 * are shared by the whole process, so the tests unset the ones they set.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/Options.hpp"
#include "app/ServiceOptions.hpp"
#include "core/shell/Runtime.hpp"
#include "scene/SceneServices.hpp"
#include "sdk/Settings.hpp"
#include "services/StorePage.hpp"

TEST(ServiceOptions, CommandLineOverridesTheEnvironment) {
    game::Runtime run;  // the settings belong to a run
    setenv("NUMBRICK_PLAYER_NAME", "Env", 1);
    setenv("NUMBRICK_AD_FILL", "0.25", 1);
    // No --games-fail is passed below, so this value has to come through from the variable, while
    // 0.25 and Env lose to 0.5 and Mina.
    setenv("NUMBRICK_GAMES_FAIL", "1", 1);
    std::string err;
    auto o =
        app::ParseOptions({"--ad-fill", "0.5", "--ad-video-seconds", "3", "--ad-fail", "--video-ads-fail",
                           "--player", "Mina", "--store-id", "org.example.app", "--reset-data"},
                          err);
    ASSERT_TRUE(o) << err;
    app::ApplyServiceOptions(*o);
    const sdk::Settings& s = sdk::Settings::Current();
    EXPECT_EQ(s.adFillRate, 0.5);
    EXPECT_EQ(s.videoSeconds, 3.f);
    EXPECT_TRUE(s.adFail);
    EXPECT_TRUE(s.videoAdsFail);
    EXPECT_TRUE(s.gamesFail) << "from the environment";
    EXPECT_EQ(s.playerName, "Mina");
    EXPECT_EQ(app::ServiceSettings::Current().storeId, "org.example.app");
    EXPECT_TRUE(app::ServiceSettings::Current().dataReset);

    // Default Options override nothing, so the variables show through: 0.5 gives way to 0.25 and
    // Mina to Env.
    app::ApplyServiceOptions(app::Options{});
    EXPECT_EQ(sdk::Settings::Current().adFillRate, 0.25);
    EXPECT_EQ(sdk::Settings::Current().playerName, "Env");
    unsetenv("NUMBRICK_PLAYER_NAME");
    unsetenv("NUMBRICK_AD_FILL");
    unsetenv("NUMBRICK_GAMES_FAIL");
    // With the variables gone too, the fill rate is back at its default of 1.0, and the reset flag
    // from the first call has not stuck.
    app::ApplyServiceOptions(app::Options{});
    EXPECT_EQ(sdk::Settings::Current().adFillRate, 1.0);
    EXPECT_FALSE(app::ServiceSettings::Current().dataReset);
}

TEST(ServiceOptions, RejectsOutOfRangeNumbers) {
    // nan reads as a number but compares false with both bounds, so a check that only rejects v <
    // 0 or v > 1 would let it through.
    for (auto& [args, error] : std::vector<std::pair<std::vector<std::string>, std::string>>{
             {{"--ad-fill", "1.5"}, "--ad-fill needs a number from 0 to 1, got '1.5'"},
             {{"--ad-fill", "nan"}, "--ad-fill needs a number from 0 to 1, got 'nan'"},
             {{"--ad-video-seconds", "-1"}, "--ad-video-seconds needs a number from 0 to 3600, got '-1'"},
             {{"--player"}, "--player needs a name"},
         }) {
        std::string err;
        EXPECT_FALSE(app::ParseOptions(args, err));
        EXPECT_EQ(err, error);
    }
}

TEST(ServiceOptions, HelpListsEverySetting) {
    const std::string help = app::HelpText();
    for (const char* word :
         {"--ad-fill", "NUMBRICK_AD_FILL", "--ad-fail", "--ad-video-seconds", "--video-ads-fail",
          "--games-fail", "--player", "NUMBRICK_PLAYER_NAME", "--store-id", "--reset-data"})
        EXPECT_NE(help.find(word), std::string::npos) << word;
}

TEST(ServiceOptions, HouseAdsAndStoreIdentifiersMustBeIdentifiers) {
    game::Runtime run;
    // Entries are split at commas into identifier:name. The space in "bad id" and the & and = in
    // "&x=1" rule those two out; org.b.two has no name and uses its identifier instead.
    setenv("NUMBRICK_HOUSE_ADS", "org.a.one:One,bad id:Two,org.b.two,&x=1:Three", 1);
    app::ApplyServiceOptions(app::Options{});
    const auto ads = app::ServiceSettings::Current().houseAds;
    unsetenv("NUMBRICK_HOUSE_ADS");
    ASSERT_EQ(ads.size(), 2u);
    EXPECT_EQ(ads[0], (std::pair<std::string, std::string>{"org.a.one", "One"}));
    EXPECT_EQ(ads[1], (std::pair<std::string, std::string>{"org.b.two", "org.b.two"}));
    EXPECT_TRUE(game::IsStorePackageId("org.numbrick.puzzles"));
    for (const char* bad : {"", "a b", "a&b=c", "x/../y", "id?x"})
        EXPECT_FALSE(game::IsStorePackageId(bad)) << bad;
}
