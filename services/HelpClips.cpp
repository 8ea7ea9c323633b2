#include "services/HelpClips.hpp"

#include <cmath>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "games/Descriptors.hpp"
#include "services/ClipCanvas.hpp"
#include "services/TutorialClip.hpp"

namespace game {
namespace {

using clip::Canvas;
using clip::Ease;
using clip::Rgb;

constexpr int kFrames = 84;  // 7 s at 12 frames a second, like the tutorial
// Whose help an unknown id gets: the game every start shows.
constexpr const char* kFallbackGame = "path";

// Where a number of a power-of-two game or of the counting game sits in its colour run.
Rgb PowerColor(int n) {
    switch (n) {
        case 2:
            return {238, 228, 176};
        case 4:
            return {245, 200, 120};
        case 8:
            return {240, 140, 80};
        default:
            return {193, 41, 27};
    }
}
Rgb CountColor(int n) {
    static const Rgb colors[] = {{246, 237, 216}, {239, 228, 169}, {244, 201, 131}, {247, 169, 90}};
    return colors[std::clamp(n, 1, 4) - 1];
}
Rgb Ink(Rgb body) {
    return body.r * 0.3 + body.g * 0.59 + body.b * 0.11 > 150 ? Rgb{70, 62, 55} : Rgb{255, 255, 255};
}

// A finger moving from `from` to `to` over frames [start, end) (ease in and out).
std::pair<float, float> Along(float f, float start, float end, std::pair<float, float> from,
                              std::pair<float, float> to) {
    const float t = Ease((f - start) / (end - start));
    return {from.first + (to.first - from.first) * t, from.second + (to.second - from.second) * t};
}

// `background` draws what every frame shows under the moving parts; `draw` draws a frame
// over it.
engine::VideoClipRef Make(std::string name, void (*background)(std::vector<std::uint8_t>&),
                          void (*draw)(int, std::vector<std::uint8_t>&)) {
    auto c = std::make_shared<engine::VideoClip>();
    c->name = std::move(name);
    c->width = c->height = clip::kSize;
    c->fps = 12;
    c->frameCount = kFrames;
    c->background = background;
    c->draw = draw;
    return c;
}

// ---------------------------------------------------------------- hex path

// Flat-topped cells in five columns of four, odd columns raised half a cell, as the game's.
constexpr float kHexR = 26, kHexStepX = kHexR * 1.5f, kHexStepY = kHexR * 1.7320508f;
float HexX(float x) { return 42 + x * kHexStepX; }
float HexY(float x, float y) {
    const float raise = std::lround(x) % 2 == 1 ? 0.5f : 0;
    return 240 - 19 - kHexStepY / 2 - (y + raise) * kHexStepY;
}

void HexBrick(Canvas& c, float cx, float cy, int n, float scale = 1, float a = 1, float glow = 0) {
    c.Hexagon(cx, cy, (kHexR - 3) * scale, PowerColor(n), a);
    if (glow > 0) c.Hexagon(cx, cy, (kHexR - 3) * scale, {255, 255, 255}, a * glow);
    c.Number(n, cx, cy, 4 * scale, Ink(PowerColor(n)), a);
}

// The lone 2 travels over free cells next to three 2s that touch the cell it lands on; the
// four merge into an 8.
void HexBackground(std::vector<std::uint8_t>& px) {
    Canvas c(px);
    c.Fill(clip::kScreen);
    c.Box(120, 120, 4 * kHexStepX + 2 * kHexR + 6, 4.5f * kHexStepY + 6, clip::kBoard);
    for (int x = 0; x < 5; ++x)
        for (int y = 0; y < 4; ++y) c.Hexagon(HexX(x), HexY(x, y), kHexR - 3, clip::kEmpty);
    HexBrick(c, HexX(0), HexY(0, 3), 4);
    HexBrick(c, HexX(0), HexY(0, 0), 8);
}

void DrawHex(int f, std::vector<std::uint8_t>& px) {
    Canvas c(px);

    static const float path[][2] = {{4, 3}, {4, 2}, {4, 1}, {3, 0}, {2, 1}};
    auto at = [](float x, float y) { return std::pair<float, float>{HexX(x), HexY(x, y)}; };
    std::pair<float, float> brick = at(4, 3);
    if (f >= 32) {
        const float t = std::min((f - 32) / 4.f, 4.f);
        const int i = std::min(static_cast<int>(t), 3);
        brick = Along(t - static_cast<float>(i), 0, 1, at(path[i][0], path[i][1]),
                      at(path[i + 1][0], path[i + 1][1]));
    }
    static const float group[][2] = {{1, 1}, {2, 2}, {3, 1}};
    const auto target = at(2, 1);
    if (f < 48) {
        for (auto& g : group) HexBrick(c, at(g[0], g[1]).first, at(g[0], g[1]).second, 2);
        const bool blink = f >= 12 && f < 32 && (f / 3) % 2 == 0;
        HexBrick(c, brick.first, brick.second, 2, 1, 1, blink ? 0.55f : 0);
    } else if (f < 60) {
        for (auto& g : group) {
            const auto p = Along(static_cast<float>(f), 48, 60, at(g[0], g[1]), target);
            HexBrick(c, p.first, p.second, 2, 1, 1 - Ease((f - 48) / 12.f) * 0.6f);
        }
        HexBrick(c, target.first, target.second, 2);
    } else {
        const float pulse = f < 66 ? 1 + 0.15f * std::sin((f - 60) / 6.f * 3.14159f) : 1;
        HexBrick(c, target.first, target.second, 8, pulse, 1, f < 66 ? 0.3f : 0);
    }
    if (f >= 12 && f < 34) {
        const auto p = f < 24 ? at(4, 3) : Along(static_cast<float>(f), 24, 32, at(4, 3), target);
        c.Finger(p.first, p.second, (f >= 14 && f < 18) || f >= 30);
    }
}

// ---------------------------------------------------------------- group tap

constexpr float kTapCell = 40, kTapMargin = 20;
float TapX(float x) { return kTapMargin + x * kTapCell + kTapCell / 2; }
float TapY(float y) { return kTapMargin + (4 - y) * kTapCell + kTapCell / 2; }

void TapBrick(Canvas& c, float x, float y, int n, float scale = 1, float a = 1, float glow = 0) {
    c.Tile(TapX(x), TapY(y), (kTapCell - 6) * scale, CountColor(n), a);
    if (glow > 0) c.Tile(TapX(x), TapY(y), (kTapCell - 6) * scale, {255, 255, 255}, a * glow);
    c.Digit(n, TapX(x), TapY(y), 5 * scale, Ink(CountColor(n)), a);
}

// A tap on a 2 of a group of three: the group merges into the tapped brick, now a 3; the
// bricks above fall into the gaps and new ones come in from the top.
void TapBackground(std::vector<std::uint8_t>& px) {
    Canvas c(px);
    c.Fill(clip::kScreen);
    c.Tile(120, 120, 5 * kTapCell + 8, clip::kBoard);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) c.Tile(TapX(x), TapY(y), kTapCell - 6, clip::kEmpty);
}

void DrawTap(int f, std::vector<std::uint8_t>& px) {
    Canvas c(px);
    // Top row last; column by column from the bottom.
    static const int board[5][5] = {
        {4, 1, 3, 4, 1}, {2, 3, 4, 1, 3}, {2, 2, 1, 3, 1}, {1, 4, 3, 2, 4}, {3, 4, 1, 3, 2}};
    static const int incoming[5] = {0, 2, 4, 0, 0};  // the new brick of each emptied column
    const float fall = Ease((f - 38) / 12.f);
    for (int x = 0; x < 5; ++x) {
        // The cell of this column that the merge empties, if any.
        const int gone = x == 1 ? 0 : x == 2 ? 1 : -1;
        for (int y = 0; y < 5; ++y) {
            const bool grouped = (x == 1 && y == 0) || (x == 2 && y == 1);
            if (x == 2 && y == 0) continue;  // the tapped brick, drawn below
            if (grouped) {
                if (f < 20)
                    TapBrick(c, x, y, 2);
                else if (f < 32) {
                    const float t = Ease((f - 20) / 12.f);
                    TapBrick(c, x + (2 - x) * t, y * (1 - t), 2, 1, 1 - t * 0.6f);
                }
                continue;
            }
            const float drop = gone >= 0 && y > gone && f >= 38 ? fall : 0;
            TapBrick(c, x, y - drop, board[x][y]);
        }
        if (gone >= 0 && f >= 38) TapBrick(c, x, 5 - fall, incoming[x]);
    }
    if (f < 32) {
        TapBrick(c, 2, 0, 2, 1, 1, f >= 16 && f < 20 ? 0.4f : 0);
    } else {
        const float pulse = f < 38 ? 1 + 0.15f * std::sin((f - 32) / 6.f * 3.14159f) : 1;
        TapBrick(c, 2, 0, 3, pulse, 1, f < 38 ? 0.3f : 0);
    }
    // New bricks come in over the board's top edge: keep the screen above it clear.
    for (int y = 0; y < static_cast<int>(kTapMargin) - 4; ++y)
        for (int x = 0; x < clip::kSize; ++x) c.Blend(x, y, clip::kScreen, 1);
    if (f >= 8 && f < 24) {
        const auto p = Along(static_cast<float>(f), 8, 16, {TapX(3.5f), TapY(1.5f)}, {TapX(2), TapY(0)});
        c.Finger(p.first, p.second, f >= 16 && f < 20);
    }
}

// ---------------------------------------------------------------- falling bricks

constexpr float kFallCell = 34, kFallLeft = 35, kFallTop = 18;
float FallX(float x) { return kFallLeft + x * kFallCell + kFallCell / 2; }
float FallY(float y) { return kFallTop + (5 - y) * kFallCell + kFallCell / 2; }

void FallBrick(Canvas& c, float x, float y, int n, float scale = 1, float a = 1, float glow = 0) {
    c.Tile(FallX(x), FallY(y), (kFallCell - 5) * scale, PowerColor(n), a);
    if (glow > 0) c.Tile(FallX(x), FallY(y), (kFallCell - 5) * scale, {255, 255, 255}, a * glow);
    c.Number(n, FallX(x), FallY(y), 4 * scale, Ink(PowerColor(n)), a);
}

// A 4 enters at the top, is swiped one column left and dropped by a tap onto a 4: the two
// become an 8, which falls onto the 8 below, and those two become a 16.
void FallingBackground(std::vector<std::uint8_t>& px) {
    Canvas c(px);
    c.Fill(clip::kScreen);
    c.Box(120, kFallTop + 3 * kFallCell, 5 * kFallCell + 8, 6 * kFallCell + 8, clip::kBoard);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 5; ++x) c.Tile(FallX(x), FallY(y), kFallCell - 5, clip::kEmpty);
    FallBrick(c, 0, 0, 2);
    FallBrick(c, 2, 0, 4);
    FallBrick(c, 3, 0, 2);
    FallBrick(c, 3, 1, 8);
    FallBrick(c, 4, 0, 8);
}

void DrawFalling(int f, std::vector<std::uint8_t>& px) {
    Canvas c(px);

    const float fx = 2 - Ease((f - 14) / 4.f);
    if (f < 28) {
        const float fy = f < 24 ? 5 - f / 12.f : 3 - Ease((f - 24) / 4.f);
        FallBrick(c, fx, fy, 4);
        FallBrick(c, 1, 1, 4);
        FallBrick(c, 1, 0, 8);
    } else if (f < 34) {
        const float t = Ease((f - 28) / 6.f);
        FallBrick(c, 1, 1 + t, 4, 1, 1 - t * 0.6f);
        FallBrick(c, 1, 2, 4);
        FallBrick(c, 1, 0, 8);
    } else if (f < 38) {
        FallBrick(c, 1, 2 - Ease((f - 34) / 4.f), 8, f < 36 ? 1.12f : 1, 1, f < 36 ? 0.3f : 0);
        FallBrick(c, 1, 0, 8);
    } else if (f < 44) {
        const float t = Ease((f - 38) / 6.f);
        FallBrick(c, 1, t, 8, 1, 1 - t * 0.6f);
        FallBrick(c, 1, 1, 8);
    } else {
        const bool fresh = f < 50;
        FallBrick(c, 1, 1 - Ease((f - 44) / 4.f), 16, fresh ? 1.12f : 1, 1, fresh ? 0.3f : 0);
    }
    // A short flick left, then a tap to drop.
    if (f >= 10 && f < 20) {
        const auto p = Along(static_cast<float>(f), 12, 18, {FallX(3), FallY(4)}, {FallX(1.6f), FallY(4)});
        c.Finger(p.first, p.second, f >= 12 && f < 18);
    } else if (f >= 21 && f < 28) {
        c.Finger(FallX(2.5f), FallY(4), f >= 23 && f < 26);
    }
}

// ---------------------------------------------------------------- figures

constexpr float kFigCell = 28, kFigLeft = 36, kFigTop = 10;
float FigX(float x) { return kFigLeft + x * kFigCell + kFigCell / 2; }
float FigY(float y) { return kFigTop + (5 - y) * kFigCell + kFigCell / 2; }

constexpr Rgb kOrange{247, 137, 85}, kTeal{4, 111, 135}, kGreen{11, 118, 67}, kRed{193, 41, 27},
    kPurple{133, 35, 129};

// A bar of two is dragged from the tray into the gap of a row; the full row lights up and
// clears.
void FiguresBackground(std::vector<std::uint8_t>& px) {
    Canvas c(px);
    c.Fill(clip::kScreen);
    c.Box(120, kFigTop + 3 * kFigCell, 6 * kFigCell + 8, 6 * kFigCell + 8, clip::kBoard);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) c.Tile(FigX(x), FigY(y), kFigCell - 4, clip::kEmpty);
    struct Cell {
        int x, y;
        Rgb color;
    };
    static const Cell fixed[] = {{0, 0, kTeal}, {1, 0, kTeal}, {0, 1, kTeal}, {5, 0, kGreen},
                                 {2, 3, kRed},  {3, 3, kRed},  {3, 4, kRed},  {5, 4, kOrange}};
    for (const Cell& k : fixed) c.Tile(FigX(k.x), FigY(k.y), kFigCell - 4, k.color);
}

void DrawFigures(int f, std::vector<std::uint8_t>& px) {
    Canvas c(px);

    // Row 2: four cells of an earlier figure and the gap the bar fills.
    const bool placed = f >= 32;
    const float flash = f >= 34 ? std::min((f - 34) / 6.f, 1.f) : 0;
    const float shrink = f >= 40 ? 1 - Ease((f - 40) / 8.f) : 1;
    if (shrink > 0)
        for (int x = 0; x < 6; ++x) {
            if (x >= 4 && !placed) continue;
            const Rgb color = x < 4 ? kOrange : kPurple;
            c.Tile(FigX(x), FigY(2), (kFigCell - 4) * shrink, color);
            if (flash > 0) c.Tile(FigX(x), FigY(2), (kFigCell - 4) * shrink, {255, 255, 255}, 0.6f * flash);
        }
    if (placed) return;

    // The bar: in the tray, then held above the finger at board size, then over its cells.
    const std::pair<float, float> tray{120, 214}, target{(FigX(4) + FigX(5)) / 2, FigY(2)};
    float scale = 0.6f;
    std::pair<float, float> centre = tray;
    if (f >= 14) {
        scale = 0.6f + 0.4f * Ease((f - 14) / 4.f);
        centre = Along(static_cast<float>(f), 18, 30, {tray.first, tray.second - 20}, target);
        if (f < 18) centre = {tray.first, tray.second - 20 * Ease((f - 14) / 4.f)};
    }
    if (f >= 28) {  // over the board where it fits: its cells show in its colour
        c.Tile(FigX(4), FigY(2), kFigCell - 4, kPurple, 0.45f);
        c.Tile(FigX(5), FigY(2), kFigCell - 4, kPurple, 0.45f);
    }
    const float s = kFigCell * scale;
    c.Tile(centre.first - s / 2, centre.second, s - 4 * scale, kPurple);
    c.Tile(centre.first + s / 2, centre.second, s - 4 * scale, kPurple);
    if (f >= 10) {
        const auto finger = f < 14
                                ? Along(static_cast<float>(f), 10, 14, {190, 236}, tray)
                                : std::pair<float, float>{centre.first, centre.second + (f >= 14 ? 20.f : 0)};
        c.Finger(finger.first, finger.second, f >= 13);
    }
}

}  // namespace

const HelpClip& HelpFor(const std::string& gameId) {
    // The clips by name, each drawn once; the game's descriptor names its clip and its rule.
    static const std::map<std::string, HelpClip> help = [] {
        std::map<std::string, engine::VideoClipRef> clips;
        clips["tutorial"] = MakeTutorialClip();
        clips["help hex"] = Make("help hex", HexBackground, DrawHex);
        clips["help tap"] = Make("help tap", TapBackground, DrawTap);
        clips["help falling"] = Make("help falling", FallingBackground, DrawFalling);
        clips["help figures"] = Make("help figures", FiguresBackground, DrawFigures);
        std::map<std::string, HelpClip> m;
        for (const GameDescriptor& g : Games()) {
            const auto clip = clips.find(g.helpClip);
            m[g.id] = {clip != clips.end() ? clip->second : clips.at("tutorial"), g.helpCaption};
        }
        return m;
    }();
    const auto it = help.find(gameId);
    return it != help.end() ? it->second : help.at(kFallbackGame);
}

std::vector<std::string> HelpKeys(const std::string& gameId) {
    std::vector<std::string> lines = {
        "PageUp / PageDown: other game   R: restart",
        "T: themes   M: sound   L: leaderboard   F1 or H: help",
        "Tab, Enter: the buttons   Esc: close or pause",
        "F11: full screen   Ctrl+Q: quit",
    };
    if (gameId == "falling")
        lines.emplace_back("Left / Right: move the brick   Down: drop it");
    else if (gameId == "figures")
        lines.emplace_back("1, 2, 3: pick a figure   arrows: move it   Enter: place");
    else
        lines.emplace_back("Arrows: move the cursor   Enter: tap its cell");
    return lines;
}

}  // namespace game
