#include "scene/GridLayout.hpp"

#include <algorithm>
#include <vector>

namespace scene {

void GridLayout::Arrange() {
    std::vector<engine::Object*> shown;
    for (auto& child : object().children())
        if (child->alive() && child->activeSelf()) shown.push_back(child.get());
    // A column count below 1 would break the divisions below.
    if (shown.empty() || columns < 1) return;
    const int count = static_cast<int>(shown.size());
    // Rounds up: 7 children in 3 columns take 3 rows.
    const int rows = (count + columns - 1) / columns;
    const engine::Vec2 pitch = cellSize + spacing;
    for (int i = 0; i < count; ++i) {
        const int row = i / columns, col = i % columns;
        // A short last row is centred too.
        const int inRow = std::min(columns, count - row * columns);
        // With 3 columns and a pitch of 110, a full row sits at -110, 0 and 110, a lone last child
        // at 0.
        const float x = (static_cast<float>(col) - (static_cast<float>(inRow) - 1) / 2) * pitch.x;
        const float y = ((static_cast<float>(rows) - 1) / 2 - static_cast<float>(row)) * pitch.y;
        engine::Rect& r = shown[static_cast<size_t>(i)]->rect();
        r.setAnchors({0.5f, 0.5f});
        r.setPivot({0.5f, 0.5f});
        r.setAnchoredPosition({x, y});
    }
}

}  // namespace scene
