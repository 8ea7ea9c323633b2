#include <gtest/gtest.h>

#include <cctype>
#include <sstream>

#include "app/Options.hpp"

TEST(Options, ParsesEveryOption) {
    std::string err;
    auto o = app::ParseOptions(
        {"--data", "/tmp/x", "--seed", "42", "--headless", "--script", "s.txt", "--verbose"}, err);
    ASSERT_TRUE(o) << err;
    EXPECT_TRUE(o->verbose);
    EXPECT_EQ(*o->dataDir, "/tmp/x");
    EXPECT_EQ(*o->seed, 42u);
    EXPECT_TRUE(o->headless);
    EXPECT_EQ(*o->script, "s.txt");
    o = app::ParseOptions({"--record", "run.txt", "--headless", "--replay", "old.txt"}, err);
    ASSERT_TRUE(o) << err;
    EXPECT_EQ(*o->record, "run.txt");
    EXPECT_EQ(*o->replay, "old.txt");
    o = app::ParseOptions({"--verify", "game.json", "-h"}, err);
    ASSERT_TRUE(o) << err;
    EXPECT_EQ(*o->verify, "game.json");
    EXPECT_TRUE(o->help);
}

// Every option the parser takes is in --help, and every option --help names parses.
TEST(Options, HelpListsExactlyTheOptionsThatParse) {
    const std::string help = app::HelpText();
    for (const char* option :
         {"--data", "--seed", "--headless", "--font", "--verbose", "--renderer", "--record", "--verify",
          "--version", "--help", "--ad-fill", "--ad-fail", "--ad-video-seconds", "--video-ads-fail",
          "--games-fail", "--player", "--store-id", "--reset-data"})
        EXPECT_NE(help.find(std::string("  ") + option + " "), std::string::npos) << option;
    std::istringstream lines(help);
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with("  --")) continue;
        std::istringstream words(line);
        std::string option, argument;
        words >> option >> argument;
        std::vector<std::string> args{option};
        if (!argument.empty() && std::isupper(static_cast<unsigned char>(argument[0])))
            args.push_back(option == "--renderer" ? "gpu" : "1");
        if (option == "--script" || option == "--replay") args.push_back("--headless");
        std::string err;
        EXPECT_TRUE(app::ParseOptions(args, err)) << line << ": " << err;
    }
}

TEST(Options, RejectsBadArgumentsWithAReason) {
    struct Case {
        std::vector<std::string> args;
        const char* error;
    } cases[] = {
        {{"--seed", "-3"}, "--seed needs a whole number from 0 up, got '-3'"},
        {{"--seed", "12x"}, "--seed needs a whole number from 0 up, got '12x'"},
        {{"--data"}, "--data needs a folder"},
        {{"--fly"}, "unknown option '--fly' (see --help)"},
        {{"--script", "a"}, "--script goes with --headless"},
        {{"--replay", "r"}, "--replay goes with --headless"},
        {{"--headless", "--replay", "r", "--data", "/tmp/x"},
         "--replay takes its seed and store from the recording, not from --data or --seed"},
        {{"--headless", "--replay", "r", "--seed", "3"},
         "--replay takes its seed and store from the recording, not from --data or --seed"},
        {{"--verify"}, "--verify needs a file"},
        {{"--verify", "log.json", "--headless"},
         "--verify reads a game log and plays nothing: it goes without --headless and --record"},
        {{"--renderer", "vga"}, "--renderer needs software or gpu, got 'vga'"},
        {{"--ad-fill", "2"}, "--ad-fill needs a number from 0 to 1, got '2'"},
    };
    for (auto& c : cases) {
        std::string err;
        EXPECT_FALSE(app::ParseOptions(c.args, err));
        EXPECT_EQ(err, c.error);
    }
}
