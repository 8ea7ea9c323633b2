#pragma once
#include "games/path/GameController.hpp"

namespace game {

// The path-moving merge game on hexagons: upright columns side by side, every odd column
// raised by half a cell. Only neighbours and cell positions differ from the square board.
class GameControllerHexagonal : public GameController {
  protected:
    // The square neighbours, then the two diagonals of the column's parity.
    rules::path::Shape BoardShape() const override { return rules::path::Shape::Hexagonal; }
    // Cells are w / W wide and h / (H + 0.5) high; odd columns sit half a cell higher.
    engine::Vec2 GetBrickPosition(engine::Vec2 cell) const override;
};

}  // namespace game
