#pragma once
#include <functional>
#include <map>
#include <string>

#include "engine/Object.hpp"
#include "engine/Rect.hpp"
#include "engine/Ref.hpp"

namespace game {
class BaseGameController;
class GameSelector;
}  // namespace game

namespace scene {

// The two ways the scene is laid out: upright (the design of Layout.hpp) and wide (the
// board beside a column of the rest, layout::wide).
enum class Arrangement { Tall, Wide };
Arrangement ArrangementFor(engine::Vec2 screen);

// Where a part of the scene stands in each arrangement, handed over by the builder that
// makes the part. The arranger moves every part that carries one.
class Placed : public engine::Component {
  public:
    using Wide = std::function<engine::RectLayout(engine::Vec2 screen, const engine::RectLayout& upright)>;
    engine::RectLayout upright;
    Wide wide;
    // Runs after the part took its place (a grid lays its cells out for the arrangement).
    std::function<void(Arrangement)> arranged;
};

// Hands `o` to the arranger: upright at `upright`, wide at `wide` (or where `wide` works out
// from the screen and the upright place).
Placed& Register(engine::Object& o, const engine::RectLayout& upright, const engine::RectLayout& wide);
Placed& Register(engine::Object& o, const engine::RectLayout& upright, Placed::Wide wide);
// Its upright place moved by `by` (the banner strip pushes the paging row up).
void MoveUpright(engine::Object& o, engine::Vec2 by);

// Moves the scene's parts to where the screen's shape wants them, live: when the logical
// screen changes (a resize, a turned phone), another game is shown or a part is built later
// (the help screen). Only places change: the game, its selection, a held figure and running
// animations go on (animated scales are left alone). The scene's parts come registered
// (Placed); a game's come from its descriptor.
class Arranger : public engine::Component {
  public:
    Arrangement arrangement() const { return applied_; }
    // Places everything now for the engine's present screen.
    void Arrange();
    // The game selector whose shown game this arranges.
    engine::Ref<game::GameSelector> selector;

  protected:
    void Start() override { Arrange(); }
    void Update() override;

  private:
    game::BaseGameController* ShownGame();
    void ArrangeGame(engine::Vec2 screen);
    // The upright layout of a game's piece as built, kept the first time it is seen; `key`
    // names it across instances (the game's id and the piece's place in its list).
    const engine::RectLayout& Upright(const std::string& key, engine::Object& o);

    // The extent of a column-wide piece's children as built (the tray's slots), by key.
    engine::Vec2 Content(const std::string& key, engine::Object& o);

    std::map<std::string, engine::RectLayout> upright_;
    std::map<std::string, engine::Vec2> content_;
    Arrangement applied_ = Arrangement::Tall;
    engine::Vec2 screen_{};
    engine::Ref<engine::Object> game_;
    std::size_t roots_ = 0;
};

}  // namespace scene
