#pragma once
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

// Moves the scene's parts to where the screen's shape wants them, live: when the logical
// screen changes (a resize, a turned phone), another game is shown or a part is built later
// (the help screen). Only places change: the game, its selection, a held figure and running
// animations go on (animated scales are left alone).
class Arranger : public engine::Component {
  public:
    Arrangement arrangement() const { return applied_; }
    // Places everything now for the engine's present screen.
    void Arrange();

  protected:
    void Start() override { Arrange(); }
    void Update() override;

  private:
    game::BaseGameController* ShownGame();
    // The upright layout of `o` as built, kept the first time it is seen; `key` names it
    // across instances (a game's pieces by the game's name).
    const engine::RectLayout& Upright(const std::string& key, engine::Object& o);
    void Place(const std::string& key, engine::Object* o, const engine::RectLayout* wide, bool withScale);

    std::map<std::string, engine::RectLayout> upright_;
    Arrangement applied_ = Arrangement::Tall;
    engine::Vec2 screen_{};
    engine::Ref<engine::Object> game_;
    engine::Ref<game::GameSelector> selector_;
    std::size_t roots_ = 0;
};

}  // namespace scene
