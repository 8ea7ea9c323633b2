#include "ui/Themes.hpp"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>

#include "engine/Resources.hpp"

namespace game {

namespace {

using engine::Color;

std::vector<Color> Hex(std::initializer_list<unsigned> values) {
    std::vector<Color> out;
    out.reserve(values.size());
    for (unsigned v : values) out.push_back(Color::Rgb(v));
    return out;
}

float Linear(float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); }

float Luminance(const Color& c) {
    return 0.2126f * Linear(c.r) + 0.7152f * Linear(c.g) + 0.0722f * Linear(c.b);
}

float Contrast(const Color& a, const Color& b) {
    const float la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

// Each number takes whichever of the theme's two inks reads better on its brick; the body
// tables are chosen so that the better ink always clears 4.5:1.
std::vector<Color> Inks(const std::vector<Color>& bodies, Color dark, Color light) {
    std::vector<Color> out;
    out.reserve(bodies.size());
    for (const Color& body : bodies)
        out.push_back(Contrast(body, dark) >= Contrast(body, light) ? dark : light);
    return out;
}

struct Look {
    std::vector<Color> bodies;
    Color darkInk, lightInk;
    std::vector<Color> noLabel;
    Color background, field, empty, text;
};

std::shared_ptr<ThemePreset> Make(std::string name, Price price, Look look) {
    auto t = std::make_shared<ThemePreset>();
    t->name = std::move(name);
    t->price = price;
    t->labelColors = Inks(look.bodies, look.darkInk, look.lightInk);
    t->spriteColors = std::move(look.bodies);
    t->spriteNoLabelColors = std::move(look.noLabel);
    t->emptyColor = look.empty;
    t->fieldColor = look.field;
    t->text = look.text;
    t->background = look.background;
    return t;
}

// Colour tables hold 18 entries: index 0..17 covers powers of two up to 2^17 (index =
// exponent) and group-tap numbers up to 18 (index = number - 1). Figure bricks cycle six.
// Neighbouring entries are consecutive numbers on the board, so each differs clearly from
// the next (a CIEDE2000 distance of 10 or more); the first eight share a board most of the
// time, so each of them differs so from every other.

// Light and warm: sand and apricot for the small values, then deep saturated hues.
std::shared_ptr<ThemePreset> Daylight() {
    return Make(
        "Daylight", {PriceType::Coins, 0},
        {Hex({0xF6EDD8, 0xEFE4A9, 0xF4C983, 0xF7A95A, 0xF78955, 0xC1291B, 0xB9003D, 0xA40360, 0x88237F,
              0x632B99, 0x3F46AC, 0x0060A6, 0x036F87, 0x03736E, 0x0A7643, 0x4A710A, 0x6B5E05, 0x633502}),
         Color::Rgb(0x3A3430), Color::Rgb(0xFFFFFF),
         Hex({0xF78955, 0xC1291B, 0x852381, 0x0060A6, 0x0B7643, 0xF4CA84}), Color::Rgb(0xFAF7F0),
         Color::Rgb(0xBDB2A0), Color::Rgb(0xD3C9B8), Color::Rgb(0x3A3430)});
}

// For colour-blind players: the bricks run from navy to yellow, as the cividis map does, and
// rise steadily in lightness, so neighbouring values differ in lightness and not only in hue;
// on top, neighbours lean alternately bluer and yellower, the contrast red-green deficiencies
// keep, so that each step is a clear one. Figures use six colours of the Okabe-Ito palette.
// Pure black and white inks: the mid greys need them.
std::shared_ptr<ThemePreset> ClearSight() {
    return Make(
        "Clear Sight", {PriceType::Coins, 0},
        {Hex({0x141D41, 0x02197D, 0x003B5F, 0x373B7E, 0x265163, 0x4C566B, 0x5C6161, 0x6D677E, 0x797473,
              0x7B8378, 0x968A7B, 0x9D9974, 0xBF9F69, 0xB5B277, 0xD9B85E, 0xD3CF4B, 0xFED24C, 0xF7EC1F}),
         Color::Rgb(0x000000), Color::Rgb(0xFFFFFF),
         Hex({0xE69F00, 0x56B4E9, 0x009E73, 0xF0E442, 0x0072B2, 0xCC79A7}), Color::Rgb(0xF3F4F6),
         Color::Rgb(0xC4C8CF), Color::Rgb(0xDADDE2), Color::Rgb(0x1C2330)});
}

// Dark: jewel tones of even depth with light numbers, a gold top value.
std::shared_ptr<ThemePreset> Midnight() {
    return Make(
        "Midnight", {PriceType::Coins, 100},
        {Hex({0x3C4E66, 0x055A79, 0x04646D, 0x046A5C, 0x02703F, 0x40731A, 0x6D6E04, 0x906606, 0xA75605,
              0xB63613, 0xB8132D, 0xB10C4C, 0xA8026F, 0x7F3A80, 0x8510AF, 0x563EA5, 0x184AA9, 0xEABF3A}),
         Color::Rgb(0x14161C), Color::Rgb(0xF2F4F8),
         Hex({0xB63613, 0x906606, 0x02703F, 0x02646D, 0x3246A9, 0x8E2589}), Color::Rgb(0x0F1115),
         Color::Rgb(0x1A1D24), Color::Rgb(0x262A33), Color::Rgb(0xE6E8EE)});
}

// From sunlight yellow through orange and crimson to a night-blue top.
std::shared_ptr<ThemePreset> Sunset() {
    return Make(
        "Sunset", {PriceType::Ads, 1},
        {Hex({0xF6F0C8, 0xEDE58A, 0xF8D049, 0xFEB951, 0xFF9C46, 0xFF8755, 0xBF4A02, 0xC7190D, 0xC20233,
              0xB2004F, 0x9B1A6D, 0x8D0096, 0x66326C, 0x56228F, 0x3F3163, 0x301D86, 0x002761, 0x151F31}),
         Color::Rgb(0x3B1F1A), Color::Rgb(0xFFF7F0),
         Hex({0xFECD5C, 0xFE8A48, 0xC51F1C, 0xB2014F, 0x712087, 0x242976}), Color::Rgb(0xFFF1E6),
         Color::Rgb(0xE3BFA8), Color::Rgb(0xF2D8C6), Color::Rgb(0x3B1F1A)});
}

// Neon bricks on a night-blue board with pixel-font numbers. One glyph set per numbering:
// the linear (solid) set shows 2^i at colour index i, the numbering of the power-of-two
// games; the parallel (dot-matrix) set shows i + 1, the numbering of the group-tap game.
std::shared_ptr<ThemePreset> Arcade() {
    auto t =
        Make("Arcade", {PriceType::Coins, 250},
             {Hex({0x02F6F6, 0x61F38B, 0xDBEC36, 0xFCCA21, 0xFEA92F, 0xFF8432, 0xFF645F, 0xFF54A5, 0xE068D8,
                   0xB97DF7, 0x8D90FF, 0x65A7FA, 0x4BC6FA, 0x30EAC5, 0xAFF586, 0xF6EA4D, 0xF9F3CD, 0xFCFCFC}),
              Color::Rgb(0x10132A), Color::Rgb(0xFFFFFF),
              Hex({0x02F6F6, 0x61F38B, 0xFCCA21, 0xFF645F, 0xFF54A5, 0x8D90FF}), Color::Rgb(0x0B0E1F),
              Color::Rgb(0x151A33), Color::Rgb(0x222845), Color::Rgb(0xF2F4FF)});
    std::vector<int> powers, counting;
    for (int i = 0; i < static_cast<int>(t->spriteColors.size()); ++i) {
        powers.push_back(1 << i);
        counting.push_back(i + 1);
    }
    t->label.labelType = LabelType::Sprite;
    t->label.linearCollection = MakeGlyphCollection("ArcadeLinear", GlyphStyle::Solid, powers);
    t->label.parallelCollection = MakeGlyphCollection("ArcadeParallel", GlyphStyle::Dots, counting);
    return t;
}

}  // namespace

SpritesCollectionRef MakeGlyphCollection(std::string name, GlyphStyle style,
                                         const std::vector<int>& numbers) {
    return std::make_shared<SpritesCollection>(std::move(name), [style, numbers] {
        std::vector<engine::SpriteRef> sprites;
        sprites.reserve(numbers.size());
        for (int n : numbers) sprites.push_back(Art::NumberGlyph(n, style));
        return sprites;
    });
}

std::shared_ptr<const ThemesCollection> BuiltInThemes() {
    static const std::shared_ptr<const ThemesCollection> themes = [] {
        auto c = std::make_shared<ThemesCollection>();
        c->themes = {Daylight(), ClearSight(), Midnight(), Sunset(), Arcade()};
        return c;
    }();
    return themes;
}

void RegisterThemes() {
    engine::Resources::Register<const ThemesCollection>("ThemesCollection", BuiltInThemes());
}

}  // namespace game
