#pragma once
#include <array>
#include <string>
#include <vector>

#include "engine/Math.hpp"
#include "engine/Sprite.hpp"

namespace engine {

// Logical screen: origin at the bottom left, y up; back ends flip y. 540 x 960 units is the
// upright design size; the engine's screen follows the window's shape (LogicalScreenFor).
inline constexpr float kScreenWidth = 540.f;
inline constexpr float kScreenHeight = 960.f;
// The current engine's logical screen (the design size while there is none).
Vec2 ScreenSize();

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
    std::string objectName;  // for tests and debugging: only Engine::DrawNamed fills it in
};

struct DisplayList {
    Color clear{};
    Vec2 screen{kScreenWidth, kScreenHeight};  // the logical screen the corners are in
    std::vector<DrawCommand> commands;
};

// A list done with hands its storage back; the next list drawn reuses it, so a frame does not
// allocate its commands anew.
void RecycleDisplayList(DisplayList&& list);
std::vector<DrawCommand> RecycledCommands();

}  // namespace engine
