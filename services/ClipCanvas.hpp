#pragma once
// Drawing for the clips made by code: antialiased tiles, discs and hexagons and a small
// pixel font on one square frame of RGBA pixels.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace game::clip {

// Side of every clip frame, in pixels.
inline constexpr int kSize = 240;

struct Rgb {
    std::uint8_t r, g, b;
};

class Canvas {
  public:
    explicit Canvas(std::vector<std::uint8_t>& px) : px_(px) {}

    void Blend(int x, int y, Rgb c, float a) {
        if (x < 0 || y < 0 || x >= kSize || y >= kSize || a <= 0) return;
        std::uint8_t* p = &px_[static_cast<size_t>((y * kSize + x) * 4)];
        a = std::min(a, 1.f);
        p[0] = static_cast<std::uint8_t>(p[0] + (c.r - p[0]) * a);
        p[1] = static_cast<std::uint8_t>(p[1] + (c.g - p[1]) * a);
        p[2] = static_cast<std::uint8_t>(p[2] + (c.b - p[2]) * a);
        p[3] = 255;
    }
    void Fill(Rgb c) {
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) Blend(x, y, c, 1);
    }
    // Rounded square centred at (cx, cy), side `s`.
    void Tile(float cx, float cy, float s, Rgb c, float a = 1) { Box(cx, cy, s, s, c, a); }
    // Rounded rect centred at (cx, cy), `w` by `h`, corners of 0.18 of the shorter side.
    // Drawn in place wherever it is called: the page's build makes a call that ends a
    // function a tail call, and such a call of this one came out wrong there.
    [[gnu::always_inline]] void Box(float cx, float cy, float w, float h, Rgb c, float a = 1) {
        const float hw = w / 2, hh = h / 2, r = std::min(w, h) * 0.18f;
        for (int y = static_cast<int>(cy - hh); y <= static_cast<int>(cy + hh); ++y)
            for (int x = static_cast<int>(cx - hw); x <= static_cast<int>(cx + hw); ++x) {
                const float dx = std::max(std::abs(x + 0.5f - cx) - (hw - r), 0.f);
                const float dy = std::max(std::abs(y + 0.5f - cy) - (hh - r), 0.f);
                const float d = std::sqrt(dx * dx + dy * dy);
                Blend(x, y, c, a * std::clamp(r - d + 0.5f, 0.f, 1.f));
            }
    }
    void Disc(float cx, float cy, float r, Rgb c, float a) {
        for (int y = static_cast<int>(cy - r - 1); y <= static_cast<int>(cy + r + 1); ++y)
            for (int x = static_cast<int>(cx - r - 1); x <= static_cast<int>(cx + r + 1); ++x) {
                const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
                Blend(x, y, c, a * std::clamp(r - d + 0.5f, 0.f, 1.f));
            }
    }
    // A regular hexagon with flat top and bottom, centred at (cx, cy), `r` centre to corner.
    void Hexagon(float cx, float cy, float r, Rgb c, float a = 1) {
        const float inner = r * std::sqrt(3.f) / 2;
        for (int y = static_cast<int>(cy - inner - 1); y <= static_cast<int>(cy + inner + 1); ++y)
            for (int x = static_cast<int>(cx - r - 1); x <= static_cast<int>(cx + r + 1); ++x) {
                const float dx = std::abs(x + 0.5f - cx), dy = std::abs(y + 0.5f - cy);
                // Distance inside the nearest side: the flat top, or a slanted one.
                const float side = std::min(inner - dy, (inner * 2 - dy - dx * std::sqrt(3.f)) / 2);
                Blend(x, y, c, a * std::clamp(side + 0.5f, 0.f, 1.f));
            }
    }
    // A digit of a 3 x 5 pixel font, centred.
    void Digit(int d, float cx, float cy, float scale, Rgb c, float a) {
        static const std::array<std::array<const char*, 5>, 10> font = {{
            {"111", "101", "101", "101", "111"},
            {"010", "110", "010", "010", "111"},
            {"111", "001", "111", "100", "111"},
            {"111", "001", "111", "001", "111"},
            {"101", "101", "111", "001", "001"},
            {"111", "100", "111", "001", "111"},
            {"111", "100", "111", "101", "111"},
            {"111", "001", "001", "001", "001"},
            {"111", "101", "111", "101", "111"},
            {"111", "101", "111", "001", "111"},
        }};
        const float x0 = cx - 1.5f * scale, y0 = cy - 2.5f * scale;
        for (int row = 0; row < 5; ++row)
            for (int col = 0; col < 3; ++col)
                if (font[static_cast<size_t>(d)][static_cast<size_t>(row)][col] == '1')
                    for (int y = 0; y < static_cast<int>(scale); ++y)
                        for (int x = 0; x < static_cast<int>(scale); ++x)
                            Blend(static_cast<int>(x0 + col * scale) + x,
                                  static_cast<int>(y0 + row * scale) + y, c, a);
    }
    // A number of one or two digits, centred.
    void Number(int n, float cx, float cy, float scale, Rgb c, float a) {
        if (n < 10) {
            Digit(n, cx, cy, scale, c, a);
            return;
        }
        Digit(n / 10 % 10, cx - 2 * scale, cy, scale, c, a);
        Digit(n % 10, cx + 2 * scale, cy, scale, c, a);
    }
    // The finger of the clips: a shaded disc, smaller while it presses.
    void Finger(float x, float y, bool pressing) {
        Disc(x + 8, y + 10, pressing ? 10.f : 13.f, {40, 40, 48}, 0.55f);
        Disc(x + 8, y + 10, pressing ? 6.f : 9.f, {255, 255, 255}, 0.9f);
    }

  private:
    std::vector<std::uint8_t>& px_;
};

inline float Ease(float t) {
    t = std::clamp(t, 0.f, 1.f);
    return t * t * (3 - 2 * t);
}

// The colours the clips share: the light screen, the board and its empty cells.
inline constexpr Rgb kScreen{250, 247, 240};
inline constexpr Rgb kBoard{190, 180, 165};
inline constexpr Rgb kEmpty{208, 199, 185};

}  // namespace game::clip
