#pragma once
#include "engine/Math.hpp"
#include "engine/Object.hpp"

namespace scene {

// Lays its shown children out in rows of `columns` cells, centred in its rect, in child
// order. Children added at run time (the theme previews) find their place before they are
// first drawn.
class GridLayout : public engine::Component {
  public:
    int columns = 3;
    engine::Vec2 cellSize{100, 100};
    engine::Vec2 spacing{10, 10};

    void Arrange();

  protected:
    // Shown from inside a frame's updates (the theme panel by its key), it starts only in the
    // next frame: arranging on enable keeps the first picture right.
    void OnEnable() override { Arrange(); }
    void Start() override { Arrange(); }
    void Update() override { Arrange(); }
};

}  // namespace scene
