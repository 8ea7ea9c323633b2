/*
 * Turns geometry and a small digit font into sprites whose alpha channel carries the shape. Each
 * icon is a yes-or-no test on a point, built from shared helpers for circles, rings, strokes and
 * polygons; Rasterize runs the test over a pixel grid and stores the share of hits. NumberGlyph
 * takes another path: it sizes and centres the digits, sums the coverage of each font cell in a
 * float buffer, and only then writes pixels. Art::Get builds the fixed set of icons once and hands
 * out that one instance, while NumberGlyph makes a new bitmap on each call.
 */
#include "ui/Art.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace game {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr int kSuperSamples = 4;  // per axis: 16 samples a pixel smooth the icon edges

struct P {
    float x, y;
};

// Icon geometry lives in a unit square with y pointing down, like the bitmap rows.
bool InCircle(P p, P c, float r) {
    const float dx = p.x - c.x, dy = p.y - c.y;
    // Comparing squares spares a square root on a test that runs for every sample. The rim itself
    // counts as inside.
    return dx * dx + dy * dy <= r * r;
}

// The inner rim is left out and the outer one kept, so a point belongs when r0 < distance <= r1.
bool InRing(P p, P c, float r0, float r1) { return InCircle(p, c, r1) && !InCircle(p, c, r0); }

bool InRect(P p, float x0, float y0, float x1, float y1) {
    return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1;
}

bool InRoundRect(P p, float x0, float y0, float x1, float y1, float r) {
    if (!InRect(p, x0, y0, x1, y1)) return false;
    // The nearest point of the rectangle shrunk by r decides: along the sides this passes, in a
    // corner it measures to the arc's centre. For the lock's body, (0.21, 0.45) clamps to (0.28,
    // 0.52), about 0.099 away and beyond r = 0.08, so it is cut off. Both sides must be at least
    // 2r long, as std::clamp needs its low bound not above its high one.
    const float cx = std::clamp(p.x, x0 + r, x1 - r);
    const float cy = std::clamp(p.y, y0 + r, y1 - r);
    return InCircle(p, {cx, cy}, r);
}

// The sign tells on which side of the line a-b the point lies; zero means on the line.
float Cross(P a, P b, P p) { return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x); }

bool InTriangle(P p, P a, P b, P c) {
    const float d1 = Cross(a, b, p), d2 = Cross(b, c, p), d3 = Cross(c, a, p);
    const bool neg = d1 < 0 || d2 < 0 || d3 < 0;
    const bool pos = d1 > 0 || d2 > 0 || d3 > 0;
    // Inside means that no two edges disagree in sign, so the corners may be given in either
    // winding order. A point on an edge yields zero, which is neither sign, and still counts as
    // inside.
    return !(neg && pos);
}

// A stroke with round ends: points within `halfWidth` of the segment a-b.
bool NearSegment(P p, P a, P b, float halfWidth) {
    const float vx = b.x - a.x, vy = b.y - a.y;
    const float len2 = vx * vx + vy * vy;
    // t is the place of p's projection along the segment, 0 at a and 1 at b. Clamping it makes the
    // ends round, and a segment of no length falls back to t = 0, a plain dot around a.
    float t = len2 > 0 ? ((p.x - a.x) * vx + (p.y - a.y) * vy) / len2 : 0;
    t = std::clamp(t, 0.f, 1.f);
    return InCircle(p, {a.x + t * vx, a.y + t * vy}, halfWidth);
}

// Angle of p around c in degrees, -180..180, growing clockwise on screen (y down).
float AngleAround(P p, P c) { return std::atan2(p.y - c.y, p.x - c.x) * 180.f / kPi; }

bool InPolygon(P p, const std::vector<P>& poly) {
    bool inside = false;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const P a = poly[i], b = poly[j];
        // Even-odd rule: each edge crossed by a ray towards larger x flips the answer. The first
        // test also guards the division, since it holds only when a.y and b.y differ, so
        // horizontal edges are skipped.
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
            inside = !inside;
    }
    return inside;
}

std::vector<P> Star(P c, float outer, float inner, int points) {
    std::vector<P> poly;
    for (int i = 0; i < points * 2; ++i) {
        const float r = i % 2 == 0 ? outer : inner;
        // Starts straight up, as y points down, and goes clockwise in steps of 180 / points
        // degrees. Five points give ten corners 36 degrees apart, alternating between the outer
        // and inner radius.
        const float a = -kPi / 2 + static_cast<float>(i) * kPi / static_cast<float>(points);
        poly.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
    }
    return poly;
}

std::shared_ptr<engine::Sprite> NewBitmap(std::string name, int width, int height) {
    auto s = std::make_shared<engine::Sprite>();
    s->name = std::move(name);
    s->shape = engine::SpriteShape::Bitmap;
    s->width = width;
    s->height = height;
    // Four bytes a pixel, all zero, so pixels that are never set stay transparent.
    s->rgba.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
    return s;
}

void SetPixel(engine::Sprite& s, int x, int y, float coverage) {
    // There is no range check here; callers keep x and y within the bitmap.
    const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(s.width) + static_cast<size_t>(x)) * 4;
    s.rgba[i] = s.rgba[i + 1] = s.rgba[i + 2] = 255;
    // Adding 0.5 rounds to the nearest step: a coverage of 0.375 gives 95.625 and is stored as 96.
    // The clamp keeps slightly oversized sums from wrapping around in the byte.
    s.rgba[i + 3] = static_cast<std::uint8_t>(std::clamp(coverage, 0.f, 1.f) * 255.f + 0.5f);
}

// White-on-transparent bitmap of the region `inside` (unit square, y down), antialiased by
// supersampling.
template <class Inside>
engine::SpriteRef Rasterize(std::string name, int size, Inside inside) {
    auto s = NewBitmap(std::move(name), size, size);
    const float step = 1.f / (static_cast<float>(size) * kSuperSamples);
    auto sample = [&](int x, int y, int sx, int sy) {
        // Samples sit in the middle of their sub-cells, which keeps the grid symmetric about the
        // centre of the icon.
        return inside(P{(static_cast<float>(x * kSuperSamples + sx) + 0.5f) * step,
                        (static_cast<float>(y * kSuperSamples + sy) + 0.5f) * step});
    };
    constexpr int kLast = kSuperSamples - 1;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Pixels whose corner samples agree lie wholly in or out (the strokes are
            // several pixels wide); only edge pixels pay for the full grid.
            const bool c = sample(x, y, 0, 0);
            // This sets the finest detail an icon may have: a line or hole that slips between four
            // agreeing corners would be dropped or filled in.
            if (c == sample(x, y, kLast, 0) && c == sample(x, y, 0, kLast) &&
                c == sample(x, y, kLast, kLast)) {
                if (c) SetPixel(*s, x, y, 1.f);
                continue;
            }
            int hits = 0;
            for (int sy = 0; sy < kSuperSamples; ++sy)
                for (int sx = 0; sx < kSuperSamples; ++sx)
                    if (sample(x, y, sx, sy)) ++hits;
            if (hits) SetPixel(*s, x, y, static_cast<float>(hits) / (kSuperSamples * kSuperSamples));
        }
    return s;
}

// ---------------------------------------------------------------- icons

bool Speaker(P p) {
    // Static because the test runs for every sample. The cone starts at x = 0.28 while the box
    // behind it ends at 0.30, and this overlap avoids a gap between them.
    static const std::vector<P> cone{{0.28f, 0.37f}, {0.50f, 0.18f}, {0.50f, 0.82f}, {0.28f, 0.63f}};
    return InRect(p, 0.12f, 0.37f, 0.30f, 0.63f) || InPolygon(p, cone);
}

bool SoundOn(P p) {
    if (Speaker(p)) return true;
    const P c{0.50f, 0.50f};
    // Angle 0 points right, so only a wedge of 50 degrees up and down remains of the full rings,
    // leaving two sound waves in front of the cone.
    if (std::abs(AngleAround(p, c)) > 50.f) return false;
    return InRing(p, c, 0.13f, 0.19f) || InRing(p, c, 0.26f, 0.32f);
}

bool SoundOff(P p) {
    return Speaker(p) || NearSegment(p, {0.62f, 0.38f}, {0.86f, 0.62f}, 0.045f) ||
           NearSegment(p, {0.62f, 0.62f}, {0.86f, 0.38f}, 0.045f);
}

// A clockwise circular arrow: an open ring whose end carries the arrowhead.
bool Restart(P p) {
    const P c{0.50f, 0.52f};
    const float r0 = 0.23f, r1 = 0.32f;
    const float a = AngleAround(p, c);
    // With y down, -90 degrees is the top, so the 60 degree opening lies just right of it.
    const bool inGap = a > -80.f && a < -20.f;
    if (!inGap && InRing(p, c, r0, r1)) return true;
    const float end = -80.f * kPi / 180.f;
    const float rm = (r0 + r1) / 2;
    const P at{c.x + rm * std::cos(end), c.y + rm * std::sin(end)};
    const P radial{std::cos(end), std::sin(end)};
    // The radial direction turned a quarter clockwise. At -80 degrees it is about (0.98, 0.17), so
    // the head points right and slightly down, into the gap. Its tip covers about 30 of the 60
    // degrees, which keeps the ring visibly open.
    const P tangent{-std::sin(end), std::cos(end)};
    const P tip{at.x + tangent.x * 0.16f, at.y + tangent.y * 0.16f};
    const P outer{at.x + radial.x * 0.13f, at.y + radial.y * 0.13f};
    const P inner{at.x - radial.x * 0.13f, at.y - radial.y * 0.13f};
    return InTriangle(p, tip, outer, inner);
}

bool ChevronLeft(P p) {
    // Both strokes end in the same point, where their round ends merge into a smooth corner.
    return NearSegment(p, {0.62f, 0.20f}, {0.36f, 0.50f}, 0.07f) ||
           NearSegment(p, {0.36f, 0.50f}, {0.62f, 0.80f}, 0.07f);
}

bool Lock(P p) {
    const bool body = InRoundRect(p, 0.20f, 0.44f, 0.80f, 0.90f, 0.08f);
    const bool keyhole = InCircle(p, {0.50f, 0.62f}, 0.07f) || InRect(p, 0.47f, 0.62f, 0.53f, 0.78f);
    // The body must be settled first, so that the keyhole stays a hole whatever the shackle tests
    // would say.
    if (body) return !keyhole;
    const P c{0.50f, 0.40f};
    // The upper half ring spans x from 0.28 to 0.36 and from 0.64 to 0.72, the same as the legs
    // below it. The legs run to y = 0.46, past the body's top at 0.44, so the parts join; moving
    // one means moving the others.
    const bool shackleTop = p.y <= c.y && InRing(p, c, 0.14f, 0.22f);
    const bool legs =
        p.y >= c.y && p.y <= 0.46f && (InRect(p, 0.28f, 0, 0.36f, 1) || InRect(p, 0.64f, 0, 0.72f, 1));
    return shackleTop || legs;
}

bool PlayAd(P p) {
    return InRoundRect(p, 0.10f, 0.22f, 0.90f, 0.78f, 0.12f) &&
           !InTriangle(p, {0.42f, 0.36f}, {0.42f, 0.64f}, {0.65f, 0.50f});
}

bool Palette(P p) {
    if (!InCircle(p, {0.50f, 0.50f}, 0.41f)) return false;
    // The bite's centre is about 0.36 from the middle, and 0.36 + 0.15 goes beyond the radius of
    // 0.41, so it opens the rim instead of making a sixth hole.
    if (InCircle(p, {0.80f, 0.70f}, 0.15f)) return false;  // the thumb's bite out of the rim
    for (P dot : {P{0.30f, 0.44f}, P{0.40f, 0.27f}, P{0.60f, 0.25f}, P{0.36f, 0.65f}, P{0.53f, 0.76f}})
        if (InCircle(p, dot, 0.065f)) return false;
    return true;
}

bool Trophy(P p) {
    // The half disc has radius 0.20 around x = 0.50, matching the box above it from 0.30 to 0.70.
    // Handles, stem and base each overlap their neighbour slightly so that no seam shows.
    const bool cup =
        InRect(p, 0.30f, 0.16f, 0.70f, 0.36f) || (p.y >= 0.36f && InCircle(p, {0.50f, 0.36f}, 0.20f));
    const bool handles = (p.x <= 0.31f && InRing(p, {0.31f, 0.31f}, 0.07f, 0.12f)) ||
                         (p.x >= 0.69f && InRing(p, {0.69f, 0.31f}, 0.07f, 0.12f));
    const bool stem = InRect(p, 0.45f, 0.54f, 0.55f, 0.73f);
    const bool base = InRoundRect(p, 0.28f, 0.72f, 0.72f, 0.85f, 0.03f);
    return cup || handles || stem || base;
}

bool Coin(P p) {
    // Corners are computed once, on the first sample. The groove and the star are holes, so
    // whatever lies behind the coin shows through them.
    static const std::vector<P> star = Star({0.50f, 0.51f}, 0.22f, 0.09f, 5);
    if (!InCircle(p, {0.50f, 0.50f}, 0.46f)) return false;
    if (InRing(p, {0.50f, 0.50f}, 0.34f, 0.39f)) return false;
    return !InPolygon(p, star);
}

// ---------------------------------------------------------------- digit font

// 5 x 7 digits, top row first.
constexpr std::array<std::array<const char*, 7>, 10> kDigits{{
    {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."},
    {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."},
    {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"},
    {".###.", "#...#", "....#", "..##.", "....#", "#...#", ".###."},
    {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."},
    {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."},
    {"..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."},
    {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."},
    {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."},
    {".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."},
}};
constexpr int kFontW = 5, kFontH = 7, kFontGap = 1;

// Share of the pixel [px, px+1] x [py, py+1] covered by an axis-aligned box.
float BoxCoverage(int px, int py, float x0, float y0, float x1, float y1) {
    const float w = std::min(x1, static_cast<float>(px + 1)) - std::max(x0, static_cast<float>(px));
    const float h = std::min(y1, static_cast<float>(py + 1)) - std::max(y0, static_cast<float>(py));
    // Both lengths must be tested, as two negative ones would multiply to a positive area. A pixel
    // has area 1, so the overlap is already the share.
    return w > 0 && h > 0 ? w * h : 0;
}

}  // namespace

engine::SpriteRef Art::NumberGlyph(int number, GlyphStyle style, int size) {
    const std::string digits = std::to_string(number);
    const int n = static_cast<int>(digits.size());
    // Tells whether column c of character d has ink in some row; a minus sign has none.
    auto lit = [&](int d, int c) {
        const char ch = digits[static_cast<size_t>(d)];
        if (ch < '0' || ch > '9') return false;
        for (const char* row : kDigits[static_cast<size_t>(ch - '0')])
            if (row[c] == '#') return true;
        return false;
    };
    // Centre the ink, not the cells: a leading or trailing 1 would otherwise sit off-centre.
    int first = n * (kFontW + kFontGap), last = -1;
    // Columns count across the whole number, six to a digit with the gap. For "1" the ink is
    // columns 1 to 3; for "128" it is 1 to 16.
    for (int d = 0; d < n; ++d)
        for (int c = 0; c < kFontW; ++c)
            if (lit(d, c)) {
                first = std::min(first, d * (kFontW + kFontGap) + c);
                last = std::max(last, d * (kFontW + kFontGap) + c);
            }
    const int cols = last >= first ? last - first + 1 : 1;
    // The height limit rules up to 12 ink columns, the width limit from 13. At size 100, "1" gets
    // cells of 46 / 7, about 6.6 pixels, and "128" gets 84 / 16 = 5.25.
    const float fsize = static_cast<float>(size);
    // Wide numbers fill the width; short ones stop at a height that leaves the brick a margin.
    const float cell = std::min(fsize * 0.84f / static_cast<float>(cols), fsize * 0.46f / kFontH);
    // Moves the origin left by the blank leading columns, so that the first inked column, not
    // column 0, starts at the margin.
    const float ox =
        (fsize - cell * static_cast<float>(cols)) / 2 - cell * static_cast<float>(std::max(first, 0));
    const float oy = (fsize - cell * kFontH) / 2;

    // Several cells can share a pixel, and SetPixel overwrites, so coverage is gathered here
    // before it is rounded to bytes.
    std::vector<float> alpha(static_cast<size_t>(size) * static_cast<size_t>(size), 0.f);
    auto add = [&](int x, int y, float a) {
        if (x >= 0 && y >= 0 && x < size && y < size)
            alpha[static_cast<size_t>(y) * static_cast<size_t>(size) + static_cast<size_t>(x)] += a;
    };
    for (int d = 0; d < n; ++d) {
        const char ch = digits[static_cast<size_t>(d)];
        // A minus sign is not drawn, but the digits after it keep their places because the offset
        // comes from d.
        if (ch < '0' || ch > '9') continue;
        const auto& rows = kDigits[static_cast<size_t>(ch - '0')];
        for (int r = 0; r < kFontH; ++r)
            for (int c = 0; c < kFontW; ++c) {
                if (rows[static_cast<size_t>(r)][c] != '#') continue;
                const float x0 = ox + static_cast<float>(d * (kFontW + kFontGap) + c) * cell;
                const float y0 = oy + static_cast<float>(r) * cell;
                // The range of pixels the cell touches, even in part: from 33.2 to 39.7 it covers
                // pixels 33 to 39.
                const int px0 = static_cast<int>(std::floor(x0)), py0 = static_cast<int>(std::floor(y0));
                const int px1 = static_cast<int>(std::ceil(x0 + cell)),
                          py1 = static_cast<int>(std::ceil(y0 + cell));
                if (style == GlyphStyle::Solid) {
                    // Boxes tile without overlap, so summed coverage leaves no seams.
                    for (int py = py0; py < py1; ++py)
                        for (int px = px0; px < px1; ++px)
                            add(px, py, BoxCoverage(px, py, x0, y0, x0 + cell, y0 + cell));
                } else {
                    // A radius of 0.44 cells leaves a gap of 0.12 cells between neighbouring dots.
                    // The edge fades over one pixel, from full at radius - 0.5 to none at radius +
                    // 0.5.
                    const float cx = x0 + cell / 2, cy = y0 + cell / 2, radius = cell * 0.44f;
                    for (int py = py0; py < py1; ++py)
                        for (int px = px0; px < px1; ++px) {
                            const float dx = static_cast<float>(px) + 0.5f - cx,
                                        dy = static_cast<float>(py) + 0.5f - cy;
                            const float dist = std::sqrt(dx * dx + dy * dy);
                            add(px, py, std::clamp(radius - dist + 0.5f, 0.f, 1.f));
                        }
                }
            }
    }

    // The name holds the style and the number but not the size, so glyphs of different sizes share
    // a name.
    auto s = NewBitmap((style == GlyphStyle::Solid ? "GlyphSolid" : "GlyphDots") + digits, size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float a =
                alpha[static_cast<size_t>(y) * static_cast<size_t>(size) + static_cast<size_t>(x)];
            if (a > 0) SetPixel(*s, x, y, a);
        }
    return s;
}

const Art& Art::Get() {
    // Built on the first call; the language makes this initialization happen once even when
    // threads race for it.
    static const Art art = Build();
    return art;
}

Art Art::Build() {
    Art a;
    a.brick = engine::MakeShapeSprite("Brick", engine::SpriteShape::RoundedRect, 0.16f);
    a.hexagon = engine::MakeShapeSprite("Hexagon", engine::SpriteShape::Hexagon);
    a.circle = engine::MakeShapeSprite("Circle", engine::SpriteShape::Circle);
    a.coin = Rasterize("Coin", kIconSize, Coin);
    a.soundOn = Rasterize("SoundOn", kIconSize, SoundOn);
    a.soundOff = Rasterize("SoundOff", kIconSize, SoundOff);
    a.restart = Rasterize("Restart", kIconSize, Restart);
    a.chevronLeft = Rasterize("ChevronLeft", kIconSize, ChevronLeft);
    // Mirrors the left chevron by flipping x, so a change to that shape carries over to both.
    a.chevronRight = Rasterize("ChevronRight", kIconSize, [](P p) { return ChevronLeft({1 - p.x, p.y}); });
    a.lock = Rasterize("Lock", kIconSize, Lock);
    a.playAd = Rasterize("PlayAd", kIconSize, PlayAd);
    a.palette = Rasterize("Palette", kIconSize, Palette);
    a.trophy = Rasterize("Trophy", kIconSize, Trophy);
    return a;
}

}  // namespace game
