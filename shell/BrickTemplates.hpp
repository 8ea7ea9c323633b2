#pragma once
#include <string>

#include "engine/Animator.hpp"
#include "engine/Audio.hpp"
#include "engine/Sprite.hpp"
#include "engine/Template.hpp"
#include "shell/Brick.hpp"
#include "shell/NumberedBrick.hpp"
#include "ui/PlaySfx.hpp"

namespace game {

// How a game's bricks look. The same look serves the numbered bricks and the empty cells of
// one board, so both line up cell for cell.
struct BrickLook {
    std::string name = "Brick";
    engine::Vec2 cellSize{100, 100};                               // one cell of the board
    engine::Vec2 pivot{0.5f, 0.5f};                                // enters the position formula of the board
    engine::SpriteShape shape = engine::SpriteShape::RoundedRect;  // RoundedRect or Hexagon
    float cornerRadius = 0.2f;   // RoundedRect: fraction of the shorter side
    float gap = 0.06f;           // fraction of the cell left free around the brick
    float moveDuration = 0.08f;  // seconds per cell of a move
    CollectionType collection = CollectionType::Linear;
    float fontSize = 0;  // 0: sized from the cell
};

// Brick states "Default", "Land", "Merge", "Blink", entered by the triggers of the same names
// from any state; game time, so they freeze with the game.
engine::AnimatorControllerRef BrickAnimatorController();

// Board states "Big", "Middle", "Small" (scale 1, 0.82, 0.6), entered by the triggers of the
// same names; real time, so the board still shrinks while the game is frozen.
engine::AnimatorControllerRef BoardAnimatorController();

// A numbered brick: the body image on the root (the brick's `sprite`, the tap target), a bold
// text label stretched over it, a picture label hidden unless the theme draws numbers as
// pictures, and an animator with BrickAnimatorController.
engine::TemplateRef<NumberedBrick> NumberedBrickTemplate(const BrickLook& look);

// A clickable empty cell in the theme's empty colour, following theme changes.
engine::TemplateRef<Brick> EmptyBrickTemplate(const BrickLook& look);

// A sound effect on a new child `name` of `root`: `clip` at a random pitch in
// [minPitch, maxPitch], silent until played.
engine::Ref<PlaySfx> AddSoundEffect(engine::Object& root, const char* name, engine::AudioClipRef clip,
                                    float minPitch, float maxPitch);

// A new child `name` of `parent`, `size` large, its anchored position at `position`.
engine::Object* SizedChild(const char* name, engine::Object* parent, engine::Vec2 position,
                           engine::Vec2 size);

}  // namespace game
