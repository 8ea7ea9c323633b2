#pragma once
#include <array>
#include <string>
#include <vector>

#include "engine/Math.hpp"
#include "engine/Sprite.hpp"

namespace engine {

// Logical screen: 540 x 960 units, origin at the bottom left, y up. Back ends flip y.
inline constexpr float kScreenWidth = 540.f;
inline constexpr float kScreenHeight = 960.f;

enum class TextAlign { Left, Center, Right };

enum class DrawKind { Quad, Sprite, Text };

// One thing to draw. `corners` are the element's world corners in logical screen space,
// in the order bottom-left, top-left, top-right, bottom-right (a turned rect stays a quad).
struct DrawCommand {
    DrawKind kind = DrawKind::Quad;
    std::array<Vec2, 4> corners{};
    Color color{};        // alpha already multiplied by the element's group alpha
    SpriteRef sprite;     // Sprite: what to draw (a shape or a bitmap)
    std::string text;     // Text: UTF-8
    float fontSize = 0;   // Text: in logical units, before the element's world scale
    float textScale = 1;  // Text: the element's world scale (glyphs are fontSize * textScale)
    TextAlign align = TextAlign::Center;
    bool bold = false;
    std::string objectName;  // for tests and debugging
};

struct DisplayList {
    Color clear{};
    std::vector<DrawCommand> commands;
};

}  // namespace engine
