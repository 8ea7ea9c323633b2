#pragma once
#include <memory>
#include <string>
#include <vector>

#include "ui/Art.hpp"
#include "ui/ThemePreset.hpp"

namespace game {

// Registers the built-in themes as the "ThemesCollection" resource. The collection is built
// on the first call (its glyph sets at their first look); every call registers that same collection,
// so calling it again changes nothing.
void RegisterThemes();

// The built-in collection, in theme-panel order; the first theme is free and is the
// fallback. Built once and shared.
std::shared_ptr<const ThemesCollection> BuiltInThemes();

// One glyph per colour index: entry i shows numbers[i] in the given style, drawn at the
// set's first look.
SpritesCollectionRef MakeGlyphCollection(std::string name, GlyphStyle style, const std::vector<int>& numbers);

}  // namespace game
