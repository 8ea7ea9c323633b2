#pragma once
#include "engine/Math.hpp"
#include "engine/Object.hpp"
#include "engine/Routine.hpp"
#include "engine/Template.hpp"

namespace game {

// The coin award effect: a coin that rises and fades out over about a second.
class CoinVFX : public engine::Component {
  public:
    // Configured.
    float rise = 70;       // how far it climbs, in board units
    float duration = 1.f;  // seconds of game time until it has faded out

  protected:
    void Start() override;

  private:
    engine::Routine RiseAndFade();
};

// How long a shown effect lives before it is destroyed.
inline constexpr float kCoinVFXLifetime = 1.5f;

// The effect template (a coin sprite, 56 x 56).
engine::TemplateRef<CoinVFX> CoinVFXTemplate();
// Registers the template as the resource "CoinVFX", where the games look for it.
void RegisterCoinVFX();
// Loads "CoinVFX" from the resources and shows it under `parent` with its centre at
// `screenPoint`, to be destroyed kCoinVFXLifetime seconds later. Null when the resource is
// missing: the coin still counts, only the effect is skipped.
CoinVFX* ShowCoinVFX(engine::Object* parent, engine::Vec2 screenPoint);

}  // namespace game
