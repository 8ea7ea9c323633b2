/*
 * The preference is the only record of the choice, so ChangeState stores the flipped value first
 * and UpdateState reads it back.
 */
#include "ui/SfxButton.hpp"

#include "engine/Prefs.hpp"

namespace game {

namespace {
constexpr const char* kSfxKey = "Sfx";
}  // namespace

// Any stored number but 1, such as 2, reads as off.
bool SfxButton::IsOn() { return engine::Prefs::GetInt(kSfxKey, 1) == 1; }

void SfxButton::SetIsOn(bool on) { engine::Prefs::SetInt(kSfxKey, on ? 1 : 0); }

void SfxButton::Start() { UpdateState(); }

void SfxButton::UpdateState() {
    const State& state = IsOn() ? sfxOn : sfxOff;
    if (state.snapshot) state.snapshot->TransitionTo(0);
    if (icon) icon->sprite = state.sprite;
}

void SfxButton::ChangeState() {
    SetIsOn(!IsOn());
    UpdateState();
}

}  // namespace game
