#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "engine/Resources.hpp"
#include "ui/Art.hpp"
#include "ui/ThemePreset.hpp"
#include "ui/Themes.hpp"

using engine::Color;
using game::ThemePreset;
using game::ThemePresetRef;

namespace {

// WCAG 2 relative luminance and contrast ratio, computed here independently of the themes.
double Channel(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }
// Expects channels in 0..1 and ignores alpha. The weights add up to 1, so white gives 1 and black
// 0.
double RelativeLuminance(const Color& c) {
    return 0.2126 * Channel(c.r) + 0.7152 * Channel(c.g) + 0.0722 * Channel(c.b);
}
// The lighter colour goes on top, so the order of the arguments doesn't matter and the result is
// at least 1. White on black gives 1.05 / 0.05 = 21.
double ContrastRatio(const Color& a, const Color& b) {
    const double la = RelativeLuminance(a), lb = RelativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
// CIE L* (0 black .. 100 white) of a colour's luminance.
double Lightness(const Color& c) {
    const double y = RelativeLuminance(c);
    // The cube root is too steep near black, so a straight line takes over there. Both branches
    // give 8 at the threshold, so L* has no jump.
    return y > 216.0 / 24389 ? 116 * std::cbrt(y) - 16 : y * 24389.0 / 27;
}

// l runs from 0 to 100; a and b are signed and both zero for a neutral grey.
struct Lab {
    double l, a, b;
};
// CIELAB under D65 of an sRGB colour.
Lab ToLab(const Color& c) {
    const double r = Channel(c.r), g = Channel(c.g), b = Channel(c.b);
    // Each row of the matrix adds up to the white point's value, 0.95047 here and 1.08883 for z.
    // After the division white has x = y = z = 1, which makes its a and b zero.
    const double x = (0.4124564 * r + 0.3575761 * g + 0.1804375 * b) / 0.95047;
    const double y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
    const double z = (0.0193339 * r + 0.1191920 * g + 0.9503041 * b) / 1.08883;
    auto f = [](double t) { return t > 216.0 / 24389 ? std::cbrt(t) : (24389.0 / 27 * t + 16) / 116; };
    return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}
// The CIEDE2000 colour difference (Sharma, Wu and Dalal's formulation).
double Ciede2000(const Lab& p, const Lab& q) {
    constexpr double kPi = 3.14159265358979323846;
    auto deg = [&](double r) { return r * 180 / kPi; };
    auto rad = [&](double d) { return d * kPi / 180; };
    const double cMean = (std::hypot(p.a, p.b) + std::hypot(q.a, q.b)) / 2;
    // Close to 0.5 for greyish pairs and close to 0 for vivid ones, so only weak colours get their
    // a axis stretched. The constant 25^7 keeps the divisor above zero even for two greys.
    const double g = 0.5 * (1 - std::sqrt(std::pow(cMean, 7) / (std::pow(cMean, 7) + std::pow(25.0, 7))));
    const double a1 = (1 + g) * p.a, a2 = (1 + g) * q.a;
    const double c1 = std::hypot(a1, p.b), c2 = std::hypot(a2, q.b);
    auto hue = [&](double a, double b) {
        // A grey has no hue angle. Returning exactly 0 matters below, where the mean hue is taken
        // as a plain sum if one colour is grey.
        if (a == 0 && b == 0) return 0.0;
        const double h = deg(std::atan2(b, a));
        // atan2 gives -180..180; the wrap-around steps below expect 0..360.
        return h < 0 ? h + 360 : h;
    };
    const double h1 = hue(a1, p.b), h2 = hue(a2, q.b);
    // Stays 0 when either colour is grey, so such a pair differs in lightness and chroma only.
    double dh = 0;
    if (c1 * c2 != 0) {
        dh = h2 - h1;
        // Takes the short way round the circle: from 350 to 10 degrees the raw difference is -340,
        // which becomes 20.
        if (dh > 180) dh -= 360;
        if (dh < -180) dh += 360;
    }
    // dH turns the hue angle into a length comparable with dL and dC, so the same angle counts for
    // more between vivid colours than between pale ones.
    const double dL = q.l - p.l, dC = c2 - c1, dH = 2 * std::sqrt(c1 * c2) * std::sin(rad(dh / 2));
    const double lMean = (p.l + q.l) / 2, cpMean = (c1 + c2) / 2;
    // With one grey its hue is 0, so the sum is already the other colour's hue and must not be
    // halved.
    double hMean = h1 + h2;
    if (c1 * c2 != 0) {
        // Hues more than half a circle apart are averaged across 0. For 350 and 10 the sum is 360,
        // so the last branch gives 0, where a plain average would land on the opposite side at
        // 180.
        if (std::abs(h1 - h2) <= 180)
            hMean = (h1 + h2) / 2;
        else
            hMean = h1 + h2 < 360 ? (h1 + h2 + 360) / 2 : (h1 + h2 - 360) / 2;
    }
    const double t = 1 - 0.17 * std::cos(rad(hMean - 30)) + 0.24 * std::cos(rad(2 * hMean)) +
                     0.32 * std::cos(rad(3 * hMean + 6)) - 0.20 * std::cos(rad(4 * hMean - 63));
    // A bell curve centred on hue 275, in the blues; together with rc it makes rt noticeable only
    // for vivid blues.
    const double dTheta = 30 * std::exp(-std::pow((hMean - 275) / 25, 2));
    const double rc = 2 * std::sqrt(std::pow(cpMean, 7) / (std::pow(cpMean, 7) + std::pow(25.0, 7)));
    // Smallest at mid lightness: a mean L* of 50 gives exactly 1, and darker or lighter pairs have
    // their lightness difference scaled down.
    const double sl = 1 + 0.015 * std::pow(lMean - 50, 2) / std::sqrt(20 + std::pow(lMean - 50, 2));
    const double sc = 1 + 0.045 * cpMean, sh = 1 + 0.015 * cpMean * t;
    const double rt = -std::sin(rad(2 * dTheta)) * rc;
    // The last term can be negative, as it multiplies the signed chroma and hue differences; their
    // signs must survive until here.
    return std::sqrt(std::pow(dL / sl, 2) + std::pow(dC / sc, 2) + std::pow(dH / sh, 2) +
                     rt * (dC / sc) * (dH / sh));
}

// Powers of two up to 2^17 (index = exponent) and group-tap numbers (index = number - 1).
constexpr size_t kIndexesNeeded = 18;

// Returns the list by value, so a range-for directly over this call keeps its own list alive for
// the whole loop.
std::vector<ThemePresetRef> Themes() { return game::BuiltInThemes()->themes; }

// Gives null for an unknown name, so callers check the result before using it.
ThemePresetRef ByName(const std::string& name) {
    for (auto& t : Themes())
        if (t->name == name) return t;
    return nullptr;
}

struct AlphaStats {
    // Each pixel falls into exactly one of these three counts.
    int transparent = 0, opaque = 0, partial = 0;
    // Starts true and is only ever cleared, so a picture with no visible pixel still counts as all
    // white.
    bool allWhite = true;
    long sum = 0;
};
AlphaStats Stats(const engine::Sprite& s) {
    AlphaStats st;
    // Adding 3 to i, rather than subtracting it from the unsigned size, keeps an empty buffer from
    // wrapping around to a huge limit.
    for (size_t i = 0; i + 3 < s.rgba.size(); i += 4) {
        const int a = s.rgba[i + 3];
        st.sum += a;
        if (a == 0)
            ++st.transparent;
        else if (a == 255)
            ++st.opaque;
        else
            ++st.partial;
        // The colour of a fully transparent pixel can't be seen, so it is not held against the
        // picture.
        if (a > 0 && (s.rgba[i] != 255 || s.rgba[i + 1] != 255 || s.rgba[i + 2] != 255)) st.allWhite = false;
    }
    return st;
}

// Horizontal extent of the lit columns of a bitmap.
std::pair<int, int> LitColumns(const engine::Sprite& s) {
    // With nothing lit the result stays {width, -1}, a range whose end lies before its start.
    int lo = s.width, hi = -1;
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x)
            if (s.rgba[(static_cast<size_t>(y) * s.width + x) * 4 + 3] > 0) {
                lo = std::min(lo, x);
                hi = std::max(hi, x);
            }
    return {lo, hi};
}

}  // namespace

TEST(Themes, CollectionOffersFreeFirstThemeAndBothKindsOfPrice) {
    const auto themes = Themes();
    // Fatal, because front() on an empty list below would be undefined.
    ASSERT_GE(themes.size(), 5u);
    EXPECT_EQ(themes.front()->price.value, 0) << themes.front()->name << " is the fallback and must be free";
    EXPECT_EQ(themes.front()->name, "Daylight");

    std::set<std::string> names;
    bool coins = false, ads = false, sprites = false;
    for (auto& t : themes) {
        EXPECT_FALSE(t->name.empty());
        EXPECT_TRUE(names.insert(t->name).second) << "duplicate theme id " << t->name;
        // The flags gather over all themes, so one match is enough. A theme priced at zero counts
        // for neither kind.
        coins |= t->price.type == game::PriceType::Coins && t->price.value > 0;
        ads |= t->price.type == game::PriceType::Ads && t->price.value > 0;
        sprites |= t->label.labelType == game::LabelType::Sprite;
    }
    EXPECT_TRUE(coins) << "no theme is sold for coins";
    EXPECT_TRUE(ads) << "no theme is sold for a video";
    EXPECT_TRUE(sprites) << "no theme draws its numbers as pictures";
    EXPECT_TRUE(ByName("Midnight")) << "the dark theme";
    EXPECT_TRUE(ByName("Clear Sight")) << "the colour-blind theme";
}

TEST(Themes, TablesCoverEveryValueTheGamesReach) {
    for (auto& t : Themes()) {
        SCOPED_TRACE(t->name);
        EXPECT_GE(t->labelColors.size(), kIndexesNeeded);
        EXPECT_EQ(t->labelColors.size(), t->spriteColors.size());
        EXPECT_EQ(t->spriteNoLabelColors.size(), 6u) << "figure colours 0..5 each get their own";
        for (size_t i = 0; i < t->spriteColors.size(); ++i) {
            // The contrast and difference formulas ignore alpha, so their results describe what is
            // seen only if both tables are opaque.
            EXPECT_EQ(t->spriteColors[i].a, 1.f);
            EXPECT_EQ(t->labelColors[i].a, 1.f);
        }
        for (size_t i = 0; i + 1 < t->spriteColors.size(); ++i)
            EXPECT_NE(t->spriteColors[i], t->spriteColors[i + 1]) << "neighbours " << i << " and " << i + 1;
        // A set drops equal colours, so matching sizes prove that all figure colours differ from
        // each other, not just neighbours as above.
        std::set<std::tuple<float, float, float>> figures;
        for (auto& c : t->spriteNoLabelColors) figures.insert({c.r, c.g, c.b});
        EXPECT_EQ(figures.size(), t->spriteNoLabelColors.size()) << "figure colours repeat";
    }
}

TEST(Themes, NumbersAndTextStayReadableOnEveryColour) {
    for (auto& t : Themes()) {
        SCOPED_TRACE(t->name);
        // Label and brick colours are paired by index: label i is only ever judged on brick i.
        for (size_t i = 0; i < t->spriteColors.size(); ++i)
            EXPECT_GE(ContrastRatio(t->labelColors[i], t->spriteColors[i]), 4.5) << "index " << i;
        EXPECT_GE(ContrastRatio(t->text, t->background), 4.5) << "interface text on the background";
    }
}

TEST(Themes, ContrastCheckMatchesKnownRatios) {
    // Guards the test's own arithmetic: black on white is 21:1, and #767676 on white the
    // familiar just-passing 4.54:1.
    EXPECT_NEAR(ContrastRatio(Color::Rgb(0x000000), Color::Rgb(0xFFFFFF)), 21.0, 1e-6);
    // The exact ratio has more decimals than the familiar figure, hence the wider tolerance.
    EXPECT_NEAR(ContrastRatio(Color::Rgb(0x767676), Color::Rgb(0xFFFFFF)), 4.54, 0.01);
}

TEST(Themes, ColourDifferenceMatchesPublishedPairs) {
    // Guards the test's own arithmetic with pairs from the formula's reference data, hue
    // wrap-around and the blue region's rotation term included.
    struct Pair {
        // These pairs are already Lab values and bypass ToLab, which is why white is converted
        // separately at the end.
        Lab p, q;
        double expected;
    };
    for (const Pair& c :
         {Pair{{50, 2.6772, -79.7751}, {50, 0, -82.7485}, 2.0425},
          Pair{{50, 3.1571, -77.2803}, {50, 0, -82.7485}, 2.8615}, Pair{{50, 0, 0}, {50, -1, 2}, 2.3669},
          Pair{{50, 2.49, -0.001}, {50, -2.49, 0.0009}, 7.1792},
          Pair{{50, -0.001, 2.49}, {50, 0.0009, -2.49}, 4.8045}, Pair{{50, 2.5, 0}, {73, 25, -18}, 27.1492},
          Pair{{60.2574, -34.0099, 36.2677}, {60.4626, -34.1751, 39.4387}, 1.2644}})
        EXPECT_NEAR(Ciede2000(c.p, c.q), c.expected, 1e-4);
    // White exercises the matrix, the white point and the cube root together: any mismatch between
    // them shows up as a or b away from zero.
    const Lab white = ToLab(Color::Rgb(0xFFFFFF));
    EXPECT_NEAR(white.l, 100, 1e-3);
    EXPECT_NEAR(white.a, 0, 1e-2);
    EXPECT_NEAR(white.b, 0, 1e-2);
}

TEST(Themes, ConsecutiveNumbersDifferClearlyInEveryTheme) {
    // Neighbouring entries are consecutive numbers on a board (2^i and 2^(i+1), or n and
    // n + 1); past the last entry every number takes the last colour, so the table is all.
    for (auto& t : Themes()) {
        // Names the theme in each failure message, as the loop continues through the other themes.
        SCOPED_TRACE(t->name);
        for (size_t i = 0; i + 1 < t->spriteColors.size(); ++i)
            EXPECT_GE(Ciede2000(ToLab(t->spriteColors[i]), ToLab(t->spriteColors[i + 1])), 10.0)
                << "bricks of colour " << i << " and " << i + 1 << " look alike";
    }
}

TEST(Themes, EveryPairOfTheFirstEightColoursDiffersClearly) {
    // The small values share a board most of the time, not only with their neighbours:
    // three close greens read as one family even when each step clears the bar.
    constexpr size_t kCommon = 8;
    for (auto& t : Themes()) {
        SCOPED_TRACE(t->name);
        ASSERT_GE(t->spriteColors.size(), kCommon);
        for (size_t i = 0; i < kCommon; ++i)
            for (size_t j = i + 1; j < kCommon; ++j)
                EXPECT_GE(Ciede2000(ToLab(t->spriteColors[i]), ToLab(t->spriteColors[j])), 10.0)
                    << "bricks of colour " << i << " and " << j << " look alike";
    }
}

TEST(Themes, ColourBlindThemeRisesInLightnessStepByStep) {
    const ThemePresetRef t = ByName("Clear Sight");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->price.value, 0) << "the accessible theme is not sold";
    for (size_t i = 0; i + 1 < t->spriteColors.size(); ++i) {
        // The step is signed, so a darker successor fails as well. As L* spans 100, steps of at
        // least 4 leave room for no more than 26 entries.
        const double step = Lightness(t->spriteColors[i + 1]) - Lightness(t->spriteColors[i]);
        EXPECT_GE(step, 4.0) << "L* step between index " << i << " and " << i + 1;
    }
}

TEST(Themes, SpriteThemeCarriesTwoGlyphSetsForEveryIndex) {
    for (auto& t : Themes()) {
        if (t->label.labelType != game::LabelType::Sprite) continue;
        SCOPED_TRACE(t->name);
        // Both sets are dereferenced just below, so a missing one has to end the test here.
        ASSERT_TRUE(t->label.linearCollection);
        ASSERT_TRUE(t->label.parallelCollection);
        const auto& linear = t->label.linearCollection->sprites();
        const auto& parallel = t->label.parallelCollection->sprites();
        EXPECT_GE(linear.size(), kIndexesNeeded);
        EXPECT_EQ(linear.size(), parallel.size());
        for (size_t i = 0; i < linear.size(); ++i) {
            ASSERT_TRUE(linear[i] && parallel[i]);
            EXPECT_EQ(linear[i]->shape, engine::SpriteShape::Bitmap);
            // Index 0 stands for the number 1 in both sets, so there only the drawing style can
            // tell them apart.
            EXPECT_NE(linear[i]->rgba, parallel[i]->rgba) << "the two sets draw index " << i << " alike";
            // A positive alpha sum means that something was drawn at all.
            EXPECT_GT(Stats(*linear[i]).sum, 0);
            EXPECT_GT(Stats(*parallel[i]).sum, 0);
            if (i > 0) {
                EXPECT_NE(linear[i]->rgba, linear[i - 1]->rgba) << "indexes " << i - 1 << " and " << i;
            }
        }
    }
}

// The sets are drawn at their first look, long after the theme was made: they must show
// the same numbers as when drawn at once, and be drawn only once.
TEST(Themes, GlyphSetDrawnLateShowsTheNumbersItWasMadeFor) {
    for (auto& t : Themes()) {
        if (t->label.labelType != game::LabelType::Sprite) continue;
        SCOPED_TRACE(t->name);
        const auto& linear = t->label.linearCollection->sprites();
        const auto& parallel = t->label.parallelCollection->sprites();
        for (size_t i = 0; i < linear.size(); ++i) {
            const int n = static_cast<int>(i);
            // The linear set holds 2^i and the parallel set i + 1: index 4 must show 16 in one and
            // 5 in the other.
            EXPECT_EQ(linear[i]->rgba, game::Art::NumberGlyph(1 << n, game::GlyphStyle::Solid)->rgba) << i;
            EXPECT_EQ(parallel[i]->rgba, game::Art::NumberGlyph(n + 1, game::GlyphStyle::Dots)->rgba) << i;
        }
        // Compares the sprite references and not the pixels, since a second drawing would look the
        // same and go unnoticed.
        const engine::SpriteRef first = linear.front();
        EXPECT_EQ(t->label.linearCollection->sprites().front(), first) << "drawn again";
    }
}

TEST(Themes, RegisteringAgainKeepsTheSameCollection) {
    // Clears what may already be registered under this name, so the first registration starts from
    // nothing and the second meets an existing entry.
    engine::Resources::Remove("ThemesCollection");
    game::RegisterThemes();
    auto first = engine::Resources::Load<game::ThemesCollection>("ThemesCollection");
    game::RegisterThemes();
    auto second = engine::Resources::Load<game::ThemesCollection>("ThemesCollection");
    // Two failed loads would compare equal, so the first one must be known to exist.
    ASSERT_TRUE(first);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->themes.size(), Themes().size());
}

TEST(Themes, ClampedLookupStaysInsideTheTable) {
    const std::vector<Color> table{Color::Rgb(0x111111), Color::Rgb(0x222222), Color::Rgb(0x333333)};
    struct Case {
        int index;
        size_t expected;
    };
    // Indexes below zero take the first colour and those past the end take the last: -5 gives
    // entry 0, while 3 and 400 give entry 2.
    for (Case c : {Case{-5, 0}, Case{-1, 0}, Case{0, 0}, Case{1, 1}, Case{2, 2}, Case{3, 2}, Case{400, 2}})
        EXPECT_EQ(game::ClampedColor(table, c.index), table[c.expected]) << "index " << c.index;
}

// ---------------------------------------------------------------- glyphs

TEST(NumberGlyph, WhiteSquarePictureCentredAndWideningWithTheDigits) {
    int lastWidth = 0;
    // The order matters, as each width is compared with the one before. 111111 has as many digits
    // as 131072 and must not be narrower, even though it is made of ones.
    for (int number : {1, 16, 128, 1024, 16384, 131072, 111111}) {
        SCOPED_TRACE(number);
        for (auto style : {game::GlyphStyle::Solid, game::GlyphStyle::Dots}) {
            auto g = game::Art::NumberGlyph(number, style);
            ASSERT_EQ(g->width, game::Art::kGlyphSize);
            ASSERT_EQ(g->height, game::Art::kGlyphSize);
            // Four bytes per pixel. LitColumns indexes by width and height without a bounds check,
            // so a wrong size has to stop the test.
            ASSERT_EQ(g->rgba.size(), static_cast<size_t>(g->width * g->height * 4));
            const AlphaStats st = Stats(*g);
            EXPECT_TRUE(st.allWhite);
            EXPECT_GT(st.transparent, 0);
            const auto [lo, hi] = LitColumns(*g);
            // Compares the middle of the lit columns with the middle of the picture, allowing two
            // pixels for rounding and uneven digit shapes.
            EXPECT_NEAR((lo + hi) / 2.0, g->width / 2.0, 2.0) << "centred";
            EXPECT_GE(lo, 4) << "keeps a margin";
            // Mirrors the left margin: lo of at least 4 keeps columns 0 to 3 empty, and this keeps
            // the last four empty.
            EXPECT_LE(hi, g->width - 5);
            EXPECT_LE(hi - lo + 1, g->width * 0.84 + 2);
            // Only solid pictures update lastWidth, so widths of the two styles are never compared
            // with each other.
            if (style == game::GlyphStyle::Solid) {
                EXPECT_GE(hi - lo, lastWidth) << "more digits never make a narrower picture";
                lastWidth = hi - lo;
            }
        }
    }
}

TEST(NumberGlyph, DotsLeaveGapsThatSolidPixelsFill) {
    auto solid = game::Art::NumberGlyph(8, game::GlyphStyle::Solid);
    auto dots = game::Art::NumberGlyph(8, game::GlyphStyle::Dots);
    const AlphaStats s = Stats(*solid), d = Stats(*dots);
    EXPECT_GT(s.opaque, 0);
    // The alpha sum serves as covered area. A circle filling its square covers about 0.785 of it,
    // just under this limit; the lower bound catches dots too small to read.
    EXPECT_LT(d.sum, s.sum * 0.8) << "round dots cover clearly less than joined squares";
    EXPECT_GT(d.sum, s.sum * 0.4);
    EXPECT_GT(d.partial, 0) << "dot edges are smoothed";
}

TEST(NumberGlyph, DifferentNumbersOfTheSameLengthDiffer) {
    // Keyed by the whole pixel buffer, so each digit is compared with all the earlier ones.
    std::set<std::vector<std::uint8_t>> seen;
    for (int digit = 0; digit <= 9; ++digit)
        EXPECT_TRUE(seen.insert(game::Art::NumberGlyph(digit, game::GlyphStyle::Solid)->rgba).second)
            << "digit " << digit << " looks like another";
}

// ---------------------------------------------------------------- art

TEST(Art, IconsAreSmoothWhiteBitmapsAllDifferent) {
    const game::Art& art = game::Art::Get();
    // Comparing addresses shows that both calls return the same object.
    EXPECT_EQ(&art, &game::Art::Get()) << "built once";
    const std::vector<std::pair<const char*, engine::SpriteRef>> icons{
        {"coin", art.coin},       {"soundOn", art.soundOn},         {"soundOff", art.soundOff},
        {"restart", art.restart}, {"chevronLeft", art.chevronLeft}, {"chevronRight", art.chevronRight},
        {"lock", art.lock},       {"playAd", art.playAd},           {"palette", art.palette},
        {"trophy", art.trophy}};
    std::set<std::vector<std::uint8_t>> seen;
    for (auto& [name, icon] : icons) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(icon);
        EXPECT_EQ(icon->shape, engine::SpriteShape::Bitmap);
        ASSERT_EQ(icon->width, game::Art::kIconSize);
        ASSERT_EQ(icon->height, game::Art::kIconSize);
        ASSERT_EQ(icon->rgba.size(), static_cast<size_t>(icon->width * icon->height * 4));
        const AlphaStats st = Stats(*icon);
        EXPECT_TRUE(st.allWhite) << "tinted when drawn, so the pixels themselves are white";
        // The three pixel counts together rule out a blank picture, a completely filled one and
        // one with hard edges.
        EXPECT_GT(st.opaque, 200);
        EXPECT_GT(st.transparent, 200);
        EXPECT_GT(st.partial, 20) << "edges are antialiased";
        EXPECT_TRUE(seen.insert(icon->rgba).second) << "same picture as another icon";
    }
    for (auto& shape : {art.brick, art.hexagon, art.circle}) {
        ASSERT_TRUE(shape);
        EXPECT_NE(shape->shape, engine::SpriteShape::Bitmap);
    }
    EXPECT_EQ(art.brick->shape, engine::SpriteShape::RoundedRect);
    EXPECT_EQ(art.hexagon->shape, engine::SpriteShape::Hexagon);
    EXPECT_EQ(art.circle->shape, engine::SpriteShape::Circle);
}

TEST(Art, RightChevronMirrorsTheLeftOne) {
    const game::Art& art = game::Art::Get();
    const auto& l = *art.chevronLeft;
    const auto& r = *art.chevronRight;
    // Counted rather than checked per pixel, so a broken mirror gives one failure with a total.
    int mismatched = 0;
    for (int y = 0; y < l.height; ++y)
        for (int x = 0; x < l.width; ++x) {
            const int a = l.rgba[(static_cast<size_t>(y) * l.width + x) * 4 + 3];
            // Column x on the left is matched with width - 1 - x on the right, so column 0 meets
            // the last one. The loops use the left icon's size, which assumes that both are
            // equally large.
            const int b = r.rgba[(static_cast<size_t>(y) * r.width + (r.width - 1 - x)) * 4 + 3];
            // Smoothed edges may round differently on the two sides, so a small alpha difference
            // is tolerated.
            if (std::abs(a - b) > 16) ++mismatched;
        }
    EXPECT_EQ(mismatched, 0);
    // And the tips really point opposite ways: on the middle row the left chevron's ink sits
    // left of centre, the right one's right of it.
    auto middleInk = [](const engine::Sprite& s) {
        // The ink's centre of mass along the middle row. A row without ink gives 0 / 0, which is
        // not a number and fails both comparisons below.
        double sum = 0, weighted = 0;
        const int y = s.height / 2;
        for (int x = 0; x < s.width; ++x) {
            const int a = s.rgba[(static_cast<size_t>(y) * s.width + x) * 4 + 3];
            sum += a;
            // Adding 0.5 uses pixel centres, so evenly spread ink lands exactly on width / 2: four
            // equal pixels give 2.
            weighted += a * (x + 0.5);
        }
        return weighted / sum;
    };
    // The mirror check alone would also pass with the two icons swapped or with a symmetric shape;
    // the 4 pixels demand a clear lean to one side.
    EXPECT_LT(middleInk(l), l.width / 2.0 - 4);
    EXPECT_GT(middleInk(r), r.width / 2.0 + 4);
}
