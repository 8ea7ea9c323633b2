#pragma once
// The building blocks every part of the scene is made of: one builder per kind of widget.
#include <string>

#include "engine/Engine.hpp"
#include "engine/UI.hpp"
#include "ui/MonetizeButton.hpp"
#include "ui/SetThemeColor.hpp"

namespace scene {

using ColorType = game::SetThemeColor::ColorType;

// An object placed at `at` in its parent (the screen for a root).
engine::Object* Node(std::string name, engine::Object* parent, const engine::RectLayout& at);
// An object filling its parent.
engine::Object* Stretched(std::string name, engine::Object* parent);

// Colours `o` from the theme: `index` picks a brick's colour for sprites and labels.
game::SetThemeColor* Themed(engine::Object* o, ColorType type, int index = 0);

// A sprite (a plain quad when null) on `o`, in its own colours.
engine::Image* Picture(engine::Object* o, engine::SpriteRef sprite, bool raycast = false);
// The same coloured by the theme.
engine::Image* Picture(engine::Object* o, engine::SpriteRef sprite, ColorType color, int index = 0,
                       bool raycast = false);

// Text on `o`, in its own colour.
engine::Text* Words(engine::Object* o, const std::string& text, float size, bool bold);
// The same coloured by the theme.
engine::Text* Words(engine::Object* o, const std::string& text, float size, bool bold, ColorType color,
                    int index = 0);
// Text on a child named `name` filling `parent`, coloured by the theme.
engine::Text* Label(engine::Object* parent, const std::string& name, const std::string& text, float size,
                    bool bold, ColorType color = ColorType::Text, int index = 0);
// Text on a child named `name` placed at `at` in `parent`, in the theme's text colour.
engine::Text* TextAt(engine::Object* parent, const std::string& name, const engine::RectLayout& at,
                     const std::string& text, float size, bool bold = false);

// A rounded button coloured like brick `colorIndex` of the theme, with an icon and/or a label
// in that brick's ink, which keeps them readable.
engine::Button* BrickButton(const std::string& name, engine::Object* parent, const engine::RectLayout& at,
                            const std::string& text, int colorIndex, engine::SpriteRef icon = nullptr);
// A round button on the theme's field colour, with an icon at `iconAt` in the theme's text
// colour when one is given.
engine::Button* RoundButton(const std::string& name, engine::Object* parent, const engine::RectLayout& at,
                            engine::SpriteRef icon = nullptr, const engine::RectLayout& iconAt = {});

// A purchase offer: the buy, watch-a-video and get-coins buttons and the loading mark, one
// shown at a time in the same place; `buyText` names what the buy button does.
game::MonetizeButton* PurchaseButtons(const std::string& name, engine::Object* parent,
                                      const engine::RectLayout& at, const std::string& buyText);

}  // namespace scene
