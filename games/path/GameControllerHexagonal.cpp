/*
 * Places cells in upright columns, with odd columns raised by half a cell.
 */
#include "games/path/GameControllerHexagonal.hpp"

#include <cmath>

namespace game {

engine::Vec2 GameControllerHexagonal::GetBrickPosition(engine::Vec2 cell) const {
    if (!fieldTransform || bricksCount.x <= 0 || bricksCount.y <= 0) return {};
    const engine::Vec2 size = fieldTransform->rect().size();
    const float cw = size.x / static_cast<float>(bricksCount.x);
    // The extra half cell makes room for the raised odd columns.
    const float ch = size.y / (static_cast<float>(bricksCount.y) + 0.5f);
    float y = cell.y;
    // On a 9 by 8 board of 483 by 527, cells are 62 high, so with a centred pivot cell (1, 0) sits
    // at (80.5, 62).
    if (std::lround(cell.x) % 2 == 1) y += 0.5f;
    const engine::Vec2 pivot = brickPrefab ? brickPrefab->layout.pivot : engine::Vec2{0.5f, 0.5f};
    return {cell.x * cw + pivot.x * cw, y * ch + pivot.y * ch};
}

}  // namespace game
