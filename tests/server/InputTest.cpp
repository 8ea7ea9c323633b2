// Request input on its own: names, JSON limits, tokens and the rate limit's buckets.
#include <gtest/gtest.h>

#include <set>

#include "server/Input.hpp"
#include "server/RateLimit.hpp"
#include "server/Tokens.hpp"

namespace {

using namespace server;

TEST(ServerNames, NamesOutsideTheRulesAreRefusedWithTheirReason) {
    struct Case {
        std::string name;
        const char* why;
    };
    const Case cases[] = {
        {"", "empty"},
        {"    ", "empty"},
        {std::string(25, 'x'), "longer than 24"},
        {"가나다라마바사아자차카타파하가나다라마바사아자차카", "longer than 24"},
        {"a\tb", "control"},
        {"a\nb", "control"},
        {std::string("a\0b", 3), "control"},
        {"a\x7f", "control"},
        {"a\xc2\x85", "control"},  // NEL, a C1 control
        {"evil\xe2\x80\xae"
         "cba",
         "control"},                   // right-to-left override
        {"a\xe2\x80\x8b", "control"},  // zero-width space
        {"\xff", "UTF-8"},
        {"\xc0\xaf", "UTF-8"},          // an overlong '/'
        {"\xed\xa0\x80", "UTF-8"},      // a lone surrogate
        {"\xe3\x81", "UTF-8"},          // cut short
        {"\xf4\x90\x80\x80", "UTF-8"},  // past U+10FFFF
    };
    for (const Case& c : cases) {
        std::string why;
        EXPECT_FALSE(CheckName(c.name, &why)) << c.name;
        EXPECT_NE(why.find(c.why), std::string::npos) << c.name << ": " << why;
    }
}

TEST(ServerNames, AGoodNameIsKeptTrimmedUpToItsLengthInCharacters) {
    std::string why;
    EXPECT_EQ(CheckName("  Kim 민수  ", &why), "Kim 민수");
    const std::string korean24 = "가나다라마바사아자차카타파하가나다라마바사아자차";
    EXPECT_EQ(CheckName(korean24, &why), korean24) << why;
    EXPECT_EQ(CheckName(std::string(24, 'x'), &why), std::string(24, 'x'));
    EXPECT_EQ(CheckName("🧱 brick", &why), "🧱 brick");
}

TEST(ServerJson, BodiesPastTheLimitsAreRefusedBeforeParsing) {
    std::string why;
    const JsonLimits limits{100, 4};
    EXPECT_FALSE(ParseJson(std::string(101, ' '), limits, &why));
    EXPECT_NE(why.find("larger"), std::string::npos);
    EXPECT_FALSE(ParseJson("[[[[[1]]]]]", limits, &why));
    EXPECT_NE(why.find("deeper"), std::string::npos);
    // Brackets inside strings do not nest.
    EXPECT_TRUE(ParseJson(R"([[["[[[[[[", "\"[[[[["]]])", limits, &why)) << why;
    EXPECT_FALSE(ParseJson("{\"a\":", limits, &why));
    EXPECT_NE(why.find("not JSON"), std::string::npos);
    EXPECT_EQ(*ParseJson(R"({"name":"x"})", limits, &why), (Json{{"name", "x"}}));
}

TEST(ServerTokens, TokensAreRandomHexAndOnlyTheirShapePassesAsBearer) {
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        const std::string t = NewToken();
        ASSERT_EQ(t.size(), 64u);
        EXPECT_EQ(BearerToken("Bearer " + t), t);
        seen.insert(t);
    }
    EXPECT_EQ(seen.size(), 100u);
    const std::string t(64, 'a');
    for (const std::string& bad :
         std::vector<std::string>{"", "Bearer", "Bearer " + t + "0", "Bearer " + t.substr(1), "bearer " + t,
                                  "Basic " + t, "Bearer " + std::string(64, 'A'), "Bearer  " + t.substr(1)})
        EXPECT_FALSE(BearerToken(bad)) << bad;
    // SHA-256 of "abc", the standard's own test vector.
    EXPECT_EQ(HashToken("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(ServerRateLimit, ABurstPassesThenRequestsPassAtTheRateAndKeysAreApart) {
    RateLimit limit(2, 4);
    const auto t0 = RateLimit::Clock::time_point{} + std::chrono::hours(1);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(limit.Take("a", nullptr, t0)) << i;
    double wait = 0;
    EXPECT_FALSE(limit.Take("a", &wait, t0));
    EXPECT_NEAR(wait, 0.5, 1e-9);
    EXPECT_TRUE(limit.Take("b", nullptr, t0));
    EXPECT_TRUE(limit.Take("a", nullptr, t0 + std::chrono::milliseconds(500)));
    EXPECT_FALSE(limit.Take("a", nullptr, t0 + std::chrono::milliseconds(600)));
    RateLimit off(0, 0);
    for (int i = 0; i < 1000; ++i) ASSERT_TRUE(off.Take("a"));
}

}  // namespace
