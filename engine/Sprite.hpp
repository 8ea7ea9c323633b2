#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

// How a sprite is drawn. Shapes are drawn by the back end at any scale, so generated art
// stays crisp; Bitmap sprites carry their own RGBA pixels (generated at start).
enum class SpriteShape { Rect, RoundedRect, Circle, Hexagon, Bitmap };

struct Sprite {
    std::string name;
    SpriteShape shape = SpriteShape::Rect;
    float cornerRadius = 0;  // RoundedRect: fraction of the shorter side (0..0.5)
    // Rect and RoundedRect: above 0, only a band this wide inside the edge is drawn (a ring
    // that follows the corners), as a fraction of the shorter side (0..0.5); 0 fills.
    float outline = 0;
    int width = 0, height = 0;       // Bitmap only
    std::vector<std::uint8_t> rgba;  // Bitmap only, width*height*4, rows top first
    std::uint64_t id = NextId();     // stable key for back-end texture caches

    static std::uint64_t NextId() {
        static std::uint64_t next = 1;
        return next++;
    }
};

using SpriteRef = std::shared_ptr<const Sprite>;

inline SpriteRef MakeShapeSprite(std::string name, SpriteShape shape, float cornerRadius = 0) {
    auto s = std::make_shared<Sprite>();
    s->name = std::move(name);
    s->shape = shape;
    s->cornerRadius = cornerRadius;
    return s;
}

}  // namespace engine
