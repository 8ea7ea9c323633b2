#pragma once
#include <string>

#include "engine/Sprite.hpp"

namespace game {

// How a number glyph is drawn: joined square pixels, or separate round dots.
enum class GlyphStyle { Solid = 0, Dots = 1 };

// The pictures the scene shares, generated at start so the repository holds no binary art.
// Bitmaps are white on transparent and take their colour from the element that draws them.
struct Art {
    static constexpr int kIconSize = 64;
    static constexpr int kGlyphSize = 128;

    // Shapes, drawn crisp by the back end at any size.
    engine::SpriteRef brick;  // rounded square
    engine::SpriteRef hexagon;
    engine::SpriteRef circle;

    // Bitmaps, kIconSize square.
    engine::SpriteRef coin;
    engine::SpriteRef soundOn;
    engine::SpriteRef soundOff;
    engine::SpriteRef restart;
    engine::SpriteRef chevronLeft;
    engine::SpriteRef chevronRight;
    engine::SpriteRef lock;
    engine::SpriteRef playAd;
    engine::SpriteRef palette;
    engine::SpriteRef trophy;

    // Built on first call, shared afterwards.
    static const Art& Get();
    // A fresh set of everything above (Get() keeps the first one built).
    static Art Build();

    // A square picture of `number` in a 5 x 7 pixel digit font, centred and scaled to fit
    // `size` (up to six digits stay legible at the default size).
    static engine::SpriteRef NumberGlyph(int number, GlyphStyle style, int size = kGlyphSize);
};

}  // namespace game
