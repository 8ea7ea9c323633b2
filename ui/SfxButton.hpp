#pragma once
#include "engine/Object.hpp"
#include "engine/Ref.hpp"
#include "engine/Sprite.hpp"
#include "engine/UI.hpp"

namespace game {

// The sound on/off switch. The choice is kept in the preference "Sfx" (1 = on, the default).
class SfxButton : public engine::Component {
  public:
    struct State {
        engine::MixerSnapshotRef snapshot;
        engine::SpriteRef sprite;
    };

    // Configured.
    engine::Ref<engine::Image> icon;
    State sfxOn;
    State sfxOff;

    static bool IsOn();
    static void SetIsOn(bool on);

    // Applies the stored choice: the mixer snapshot at once and the icon.
    void UpdateState();
    void ChangeState();

  protected:
    void Start() override;
};

}  // namespace game
