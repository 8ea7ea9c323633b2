/*
 * Draws a clip of 84 frames at 12 per second, seven seconds in all. MakeTutorialClip hands the
 * player two callbacks: DrawBackground paints the board and the bricks that stay, DrawFrame the
 * moving bricks and the finger. Each frame follows from its number alone, with no state kept
 * between frames. The finger acts in frames 12 to 33, the brick travels from 32, the group joins
 * it from 48, and the 8 stands from 60.
 */
#include "services/TutorialClip.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "services/ClipCanvas.hpp"

namespace game {
namespace {

using clip::Canvas;
using clip::kSize;
using clip::Rgb;

constexpr int kCell = 40;
constexpr int kMargin = 20;
constexpr int kFrames = 84;

// Pixel centre of board cell (x, y), y counted from the bottom row.
float Px(float x) { return kMargin + x * kCell + kCell / 2.f; }
// Board rows count upwards but pixels downwards, hence 4 - y: row 4 is centred at pixel 40, row 0
// at 200.
float Py(float y) { return kMargin + (4 - y) * kCell + kCell / 2.f; }

Rgb BrickColor(int n) {
    switch (n) {
        case 2:
            return {238, 228, 176};
        case 4:
            return {245, 200, 120};
        default:
            return {240, 140, 80};
    }
}

void Brick(Canvas& c, float x, float y, int n, float scale = 1, float a = 1, float glow = 0) {
    const float cx = Px(x), cy = Py(y);
    c.Tile(cx, cy, (kCell - 6) * scale, BrickColor(n), a);
    // The white glow goes over the tile but under the digit, which stays readable while the brick
    // blinks.
    if (glow > 0) c.Tile(cx, cy, (kCell - 6) * scale, {255, 255, 255}, a * glow);
    const Rgb ink = n >= 8 ? Rgb{255, 255, 255} : Rgb{70, 62, 55};
    c.Digit(n, cx, cy, 5 * scale, ink, a);
}

using clip::Ease;

// What every frame shows under the moving bricks.
void DrawBackground(std::vector<std::uint8_t>& px) {
    Canvas c(px);
    c.Fill({250, 247, 240});
    c.Tile(kSize / 2.f, kSize / 2.f, 5 * kCell + 8, {190, 180, 165});
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) c.Tile(Px(x), Py(y), kCell - 6, {208, 199, 185});

    // The rest of the board stays put.
    Brick(c, 0, 4, 4);
    Brick(c, 3, 0, 8);
}

void DrawFrame(int f, std::vector<std::uint8_t>& px) {
    Canvas c(px);

    // The moving 2: picked at (4,4), sent over (3,4), (2,4), (2,3) to (2,2).
    static const float path[][2] = {{4, 4}, {3, 4}, {2, 4}, {2, 3}, {2, 2}};
    float bx = 4, by = 4;
    if (f >= 32) {
        // Each of the four steps takes 4 frames. Frame 38 gives t = 1.5, so i = 1 and the brick is
        // Ease(0.5) of the way from (3,4) to (2,4). Capping i at 3 keeps path[i + 1] inside the
        // array.
        const float t = std::min((f - 32) / 4.f, 4.f);
        const int i = std::min(static_cast<int>(t), 3);
        const float u = Ease(t - static_cast<float>(i));
        bx = path[i][0] + (path[i + 1][0] - path[i][0]) * u;
        by = path[i][1] + (path[i + 1][1] - path[i][1]) * u;
    }
    static const float group[][2] = {{1, 1}, {2, 1}, {1, 2}};
    if (f < 48) {
        for (auto& g : group) Brick(c, g[0], g[1], 2);
        // Toggles every 3 frames: lit in 12 to 14, plain in 15 to 17, and so on until the brick
        // leaves.
        const bool blink = f >= 12 && f < 32 && (f / 3) % 2 == 0;
        Brick(c, bx, by, 2, 1, 1, blink ? 0.55f : 0);
    } else if (f < 60) {
        // The group travels into the landed brick.
        const float t = Ease((f - 48) / 12.f);
        // The three bricks fade towards 0.4 opacity as they close in, and the landed 2 is drawn
        // after them to stay on top.
        for (auto& g : group) Brick(c, g[0] + (2 - g[0]) * t, g[1] + (2 - g[1]) * t, 2, 1, 1 - t * 0.6f);
        Brick(c, 2, 2, 2);
    } else {
        // Half a sine wave: scale 1 at frame 60, about 1.15 at 63, and back to 1 by 66.
        const float pulse = f < 66 ? 1 + 0.15f * std::sin((f - 60) / 6.f * 3.14159f) : 1;
        Brick(c, 2, 2, 8, pulse, 1, f < 66 ? 0.3f : 0);
    }

    // The finger: taps the 2, then the empty cell, then leaves.
    if (f >= 12 && f < 34) {
        float fx = Px(4), fy = Py(4);
        if (f >= 24) {
            const float t = Ease((f - 24) / 8.f);
            fx += (Px(2) - Px(4)) * t;
            fy += (Py(2) - Py(4)) * t;
        }
        // Pressed in frames 14 to 17 on the brick and again from 30 at the target cell.
        const bool pressing = (f >= 14 && f < 18) || (f >= 30);
        c.Finger(fx, fy, pressing);
    }
}

}  // namespace

engine::VideoClipRef MakeTutorialClip() {
    auto clip = std::make_shared<engine::VideoClip>();
    clip->name = "tutorial";
    clip->width = clip->height = kSize;
    clip->fps = 12;
    clip->frameCount = kFrames;
    clip->background = DrawBackground;
    clip->draw = DrawFrame;
    return clip;
}

}  // namespace game
