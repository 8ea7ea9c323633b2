/*
 * Runs a table of texts through engine::ParseJson and checks two results that must agree: whether
 * the returned value is discarded, and the reason written to the out string. A row with an empty
 * reason must parse; the others must be refused with exactly that reason.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/JsonRead.hpp"

TEST(JsonRead, TextTooDeepOrTooLongIsRefusedBeforeItIsBuilt) {
    // nested(64) is 64 opening brackets and their closers, the deepest text accepted. An object
    // around nested(63) also makes 64, so braces count as levels too.
    const auto nested = [](int levels, char open = '[', char close = ']') {
        return std::string(levels, open) + std::string(levels, close);
    };
    struct Case {
        std::string text;
        std::string why;  // empty: read
    } cases[] = {
        {nested(64), ""},
        {nested(65), "nested deeper than 64 levels"},
        {nested(100000), "nested deeper than 64 levels"},
        {"{\"a\":" + nested(63) + "}", ""},
        {"{\"a\":" + nested(64) + "}", "nested deeper than 64 levels"},
        {"[\"" + std::string(1000, '[') + "\"]", ""},  // brackets in a string do not nest
        {"[\"\\\"" + std::string(100, '[') + "\"]", ""},
        {"[" + std::string(engine::kMaxJsonBytes, ' ') + "]", "longer than 1048576 bytes"},
        {"{not json", "not JSON"},
    };
    for (const auto& c : cases) {
        std::string why;
        const auto j = engine::ParseJson(c.text, &why);
        EXPECT_EQ(j.is_discarded(), !c.why.empty()) << c.text.substr(0, 80);
        EXPECT_EQ(why, c.why) << c.text.substr(0, 80);
    }
}
