#pragma once
#include "engine/Object.hpp"
#include "engine/UI.hpp"
#include "ui/ThemeFollower.hpp"
#include "ui/ThemePreset.hpp"

namespace game {

// Colours the graphic (image or text) on its object from the current theme and follows
// every theme change.
class SetThemeColor : public ThemeFollower {
  public:
    enum class ColorType { Text = 0, Background = 1, Field = 2, Label = 3, Sprite = 4, Empty = 5 };

    // Configured.
    ColorType colorType = ColorType::Text;
    int index = 0;  // into labelColors or spriteColors, clamped
    bool setAlpha = true;

    // Applies `theme`; a colorType outside the list throws std::out_of_range (a scene error).
    void UpdateColor(const ThemePreset& theme) override;
};

}  // namespace game
