#include "games/path/GameControllerHexagonal.hpp"

#include <cmath>

namespace game {

std::vector<Cell> GameControllerHexagonal::GetAdjacentCoords(Cell c) const {
    std::vector<Cell> result = GameController::GetAdjacentCoords(c);
    const int W = field.dimension(0);
    const int H = field.dimension(1);
    // Odd columns are raised, so their diagonal neighbours are a row up, even ones a row down.
    const int dy = (c.x & 1) ? 1 : -1;
    const int y = c.y + dy;
    if (y >= 0 && y < H) {
        if (c.x - 1 >= 0) result.push_back({c.x - 1, y});
        if (c.x + 1 < W) result.push_back({c.x + 1, y});
    }
    return result;
}

engine::Vec2 GameControllerHexagonal::GetBrickPosition(engine::Vec2 cell) const {
    if (!fieldTransform || bricksCount.x <= 0 || bricksCount.y <= 0) return {};
    const engine::Vec2 size = fieldTransform->rect().size();
    const float cw = size.x / static_cast<float>(bricksCount.x);
    // The extra half cell makes room for the raised odd columns.
    const float ch = size.y / (static_cast<float>(bricksCount.y) + 0.5f);
    float y = cell.y;
    if (std::lround(cell.x) % 2 == 1) y += 0.5f;
    const engine::Vec2 pivot = brickPrefab ? brickPrefab->layout.pivot : engine::Vec2{0.5f, 0.5f};
    return {cell.x * cw + pivot.x * cw, y * ch + pivot.y * ch};
}

}  // namespace game
