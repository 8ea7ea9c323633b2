#pragma once
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "engine/Math.hpp"
#include "engine/Sprite.hpp"
#include "ui/Price.hpp"

namespace game {

enum class LabelType { Text = 0, Sprite = 1 };

// One glyph picture per colour index (looked up clamped). A set given a builder draws its
// pictures at the first look: most themes are never shown in a run.
class SpritesCollection {
  public:
    using Builder = std::function<std::vector<engine::SpriteRef>()>;
    SpritesCollection(std::string name, std::vector<engine::SpriteRef> sprites)
        : name_(std::move(name)), sprites_(std::move(sprites)) {}
    SpritesCollection(std::string name, Builder build) : name_(std::move(name)), build_(std::move(build)) {}

    const std::string& name() const { return name_; }
    const std::vector<engine::SpriteRef>& sprites() const {
        std::call_once(built_, [this] {
            if (build_) sprites_ = build_();
            build_ = nullptr;
        });
        return sprites_;
    }

  private:
    std::string name_;
    mutable Builder build_;
    mutable std::vector<engine::SpriteRef> sprites_;
    mutable std::once_flag built_;
};
using SpritesCollectionRef = std::shared_ptr<const SpritesCollection>;

struct Label {
    LabelType labelType = LabelType::Text;
    SpritesCollectionRef linearCollection;
    SpritesCollectionRef parallelCollection;
};

// A theme; `name` is its id everywhere (saved current theme, purchases).
struct ThemePreset {
    std::string name;
    Price price;
    Label label;
    std::vector<engine::Color> labelColors;
    std::vector<engine::Color> spriteColors;
    std::vector<engine::Color> spriteNoLabelColors;
    engine::Color emptyColor;
    engine::Color fieldColor;
    engine::Color text;
    engine::Color background;
};
using ThemePresetRef = std::shared_ptr<const ThemePreset>;

// The "ThemesCollection" resource: display order of the theme panel; the first is the
// fallback theme and is free.
struct ThemesCollection {
    std::vector<ThemePresetRef> themes;
};

// Entry of a colour table at `index` clamped to the table (the table must not be empty).
inline const engine::Color& ClampedColor(const std::vector<engine::Color>& table, int index) {
    if (index < 0) index = 0;
    if (index >= static_cast<int>(table.size())) index = static_cast<int>(table.size()) - 1;
    return table[static_cast<size_t>(index)];
}

}  // namespace game
