#include <gtest/gtest.h>

#include <cstdlib>

#include "app/Options.hpp"
#include "app/Settings.hpp"
#include "services/StorePage.hpp"

TEST(ServiceOptions, CommandLineOverridesTheEnvironment) {
    setenv("NUMBRICK_PLAYER_NAME", "Env", 1);
    setenv("NUMBRICK_AD_FILL", "0.25", 1);
    setenv("NUMBRICK_GAMES_FAIL", "1", 1);
    std::string err;
    auto o =
        app::ParseOptions({"--ad-fill", "0.5", "--ad-video-seconds", "3", "--ad-fail", "--video-ads-fail",
                           "--player", "Mina", "--store-id", "org.example.app", "--reset-data"},
                          err);
    ASSERT_TRUE(o) << err;
    const app::Settings settings = app::ReadSettings(*o);
    const sdk::Settings& s = settings.standIns;
    EXPECT_EQ(s.adFillRate, 0.5);
    EXPECT_EQ(s.videoSeconds, 3.f);
    EXPECT_TRUE(s.adFail);
    EXPECT_TRUE(s.videoAdsFail);
    EXPECT_TRUE(s.gamesFail) << "from the environment";
    EXPECT_EQ(s.playerName, "Mina");
    EXPECT_EQ(settings.services.storeId, "org.example.app");
    EXPECT_TRUE(settings.services.dataReset);

    const app::Settings fromEnvironment = app::ReadSettings(app::Options{});
    EXPECT_EQ(fromEnvironment.standIns.adFillRate, 0.25);
    EXPECT_EQ(fromEnvironment.standIns.playerName, "Env");
    unsetenv("NUMBRICK_PLAYER_NAME");
    unsetenv("NUMBRICK_AD_FILL");
    unsetenv("NUMBRICK_GAMES_FAIL");
    const app::Settings defaults = app::ReadSettings(app::Options{});
    EXPECT_EQ(defaults.standIns.adFillRate, 1.0);
    EXPECT_FALSE(defaults.services.dataReset);
}

TEST(ServiceOptions, RejectsOutOfRangeNumbers) {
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
    setenv("NUMBRICK_HOUSE_ADS", "org.a.one:One,bad id:Two,org.b.two,&x=1:Three", 1);
    const auto ads = app::ReadSettings(app::Options{}).services.houseAds;
    unsetenv("NUMBRICK_HOUSE_ADS");
    ASSERT_EQ(ads.size(), 2u);
    EXPECT_EQ(ads[0], (std::pair<std::string, std::string>{"org.a.one", "One"}));
    EXPECT_EQ(ads[1], (std::pair<std::string, std::string>{"org.b.two", "org.b.two"}));
    EXPECT_TRUE(game::IsStorePackageId("org.numbrick.puzzles"));
    for (const char* bad : {"", "a b", "a&b=c", "x/../y", "id?x"})
        EXPECT_FALSE(game::IsStorePackageId(bad)) << bad;
}
