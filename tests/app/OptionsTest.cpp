/*
 * Feeds argument lists straight to the option parser and checks both outcomes: a filled result for
 * good arguments, an empty one plus an exact message for bad ones.
 */
#include <gtest/gtest.h>

#include "app/Options.hpp"

TEST(Options, ParsesEveryOption) {
    std::string err;
    auto o = app::ParseOptions(
        {"--data", "/tmp/x", "--seed", "42", "--headless", "--script", "s.txt", "--verbose"}, err);
    // Stops the test here on failure, since the lines below dereference the result.
    ASSERT_TRUE(o) << err;
    EXPECT_TRUE(o->verbose);
    EXPECT_EQ(*o->dataDir, "/tmp/x");
    EXPECT_EQ(*o->seed, 42u);
    EXPECT_TRUE(o->headless);
    EXPECT_EQ(*o->script, "s.txt");
    // Replay is given without a seed or data folder, because the parser refuses either beside it;
    // recording at the same time is accepted.
    o = app::ParseOptions({"--record", "run.txt", "--headless", "--replay", "old.txt"}, err);
    ASSERT_TRUE(o) << err;
    EXPECT_EQ(*o->record, "run.txt");
    EXPECT_EQ(*o->replay, "old.txt");
}

TEST(Options, RejectsBadArgumentsWithAReason) {
    struct Case {
        std::vector<std::string> args;
        // Compared in full, so rewording a parser message means changing it here too.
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
    };
    for (auto& c : cases) {
        // Fresh for each case, so a message left by the previous one cannot satisfy the
        // comparison.
        std::string err;
        EXPECT_FALSE(app::ParseOptions(c.args, err));
        EXPECT_EQ(err, c.error);
    }
}
