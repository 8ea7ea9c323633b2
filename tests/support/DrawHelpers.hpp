#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "engine/DisplayList.hpp"
#include "engine/raster/HeadlessRenderer.hpp"

namespace backend_test {

// Commands for small display lists; rects in logical units (origin bottom left, y up).
inline engine::DrawCommand Box(float x, float y, float w, float h, engine::Color color,
                               engine::SpriteRef sprite = nullptr) {
    engine::DrawCommand c;
    c.kind = sprite ? engine::DrawKind::Sprite : engine::DrawKind::Quad;
    c.corners = {engine::Vec2{x, y}, engine::Vec2{x, y + h}, engine::Vec2{x + w, y + h},
                 engine::Vec2{x + w, y}};
    c.color = color;
    c.sprite = std::move(sprite);
    return c;
}

inline engine::DrawCommand Label(float x, float y, float w, float h, std::string text, float fontSize,
                                 engine::TextAlign align = engine::TextAlign::Center) {
    engine::DrawCommand c = Box(x, y, w, h, engine::Color{1, 1, 1, 1});
    c.kind = engine::DrawKind::Text;
    c.text = std::move(text);
    c.fontSize = fontSize;
    c.align = align;
    return c;
}

// A 16 x 16 picture whose every pixel differs, with partly clear alpha: a stretched or
// misplaced copy shows.
inline engine::SpriteRef TestBitmap() {
    auto bitmap = std::make_shared<engine::Sprite>();
    bitmap->shape = engine::SpriteShape::Bitmap;
    bitmap->width = bitmap->height = 16;
    for (int i = 0; i < 16 * 16; ++i)
        bitmap->rgba.insert(bitmap->rgba.end(),
                            {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                             static_cast<std::uint8_t>(i * 7), static_cast<std::uint8_t>(i % 200 + 55)});
    return bitmap;
}

// Turns every corner by `degrees` about the quad's centre.
inline engine::DrawCommand Turned(engine::DrawCommand c, float degrees) {
    const engine::Vec2 centre = (c.corners[0] + c.corners[2]) * 0.5f;
    for (auto& p : c.corners) p = centre + engine::Affine::Rotate(degrees).Apply(p - centre);
    return c;
}

inline bool Near(engine::RgbaImage::Pixel p, int r, int g, int b, int tolerance = 3) {
    auto close = [&](int a, int e) { return a >= e - tolerance && a <= e + tolerance; };
    return close(p.r, r) && close(p.g, g) && close(p.b, b);
}

}  // namespace backend_test
