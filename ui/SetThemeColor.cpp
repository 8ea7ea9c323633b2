/*
 * Pick turns the configured colour type into one colour of the theme, and UpdateColor writes it to
 * the graphic.
 */
#include "ui/SetThemeColor.hpp"

#include <stdexcept>
#include <string>

namespace game {

namespace {
const engine::Color& Pick(const ThemePreset& theme, SetThemeColor::ColorType type, int index) {
    using T = SetThemeColor::ColorType;
    switch (type) {
        case T::Text:
            return theme.text;
        case T::Background:
            return theme.background;
        case T::Field:
            return theme.fieldColor;
        case T::Label:
            return ClampedColor(theme.labelColors, index);
        case T::Sprite:
            return ClampedColor(theme.spriteColors, index);
        case T::Empty:
            return theme.emptyColor;
    }
    // Reached when colorType holds a number outside the enum, such as 6.
    throw std::out_of_range("SetThemeColor: colorType " + std::to_string(static_cast<int>(type)) +
                            " is not a colour type");
}
}  // namespace

void SetThemeColor::UpdateColor(const ThemePreset& theme) {
    // Picked before the graphic is looked up, so a bad colorType throws even on an object without
    // one.
    const engine::Color& c = Pick(theme, colorType, index);
    auto* graphic = GetComponent<engine::Graphic>();
    if (!graphic) return;
    // With setAlpha off, a graphic at alpha 0.5 takes the theme's hue and stays at 0.5.
    const float alpha = setAlpha ? c.a : graphic->color.a;
    graphic->color = {c.r, c.g, c.b, alpha};
}

}  // namespace game
