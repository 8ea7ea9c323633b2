#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/Audio.hpp"
#include "engine/DisplayList.hpp"
#include "engine/Event.hpp"
#include "engine/Object.hpp"
#include "engine/Sprite.hpp"

namespace engine {

// Anything drawn: emits its commands when the tree is walked.
class Graphic : public Component {
  public:
    Color color{1, 1, 1, 1};
    bool raycastTarget = true;
    virtual void Emit(DisplayList& out, float groupAlpha) const = 0;
    // Whether a screen point is on this element for taps (its rect, unless a shape says less).
    virtual bool Raycast(Vec2 screen) const;
    Graphic() { SetGraphic(this); }
};

// A sprite (or a plain quad when there is none) filling the rect.
class Image : public Graphic {
  public:
    SpriteRef sprite;
    void Emit(DisplayList& out, float groupAlpha) const override;
};

// A bitmap texture filling the rect (video frames, generated pictures).
class RawImage : public Graphic {
  public:
    SpriteRef texture;
    void Emit(DisplayList& out, float groupAlpha) const override;
};

class Text : public Graphic {
  public:
    Text() { raycastTarget = false; }
    std::string text;
    float fontSize = 32;
    TextAlign align = TextAlign::Center;
    bool bold = false;
    void Emit(DisplayList& out, float groupAlpha) const override;
};

// Raises onClick when clicked while interactable. While a pointer holds it down, it shows
// pressed: its object shrinks to `pressedScale`.
class Button : public Component,
               public IPointerClickHandler,
               public IPointerDownHandler,
               public IPointerUpHandler {
  public:
    bool interactable = true;
    float pressedScale = 0.92f;
    Event<> onClick;
    void OnPointerClick(const PointerEventData&) override {
        if (interactable) onClick.Raise();
    }
    void OnPointerDown(const PointerEventData&) override;
    void OnPointerUp(const PointerEventData&) override { Release(); }
    bool pressed() const { return pressed_; }
    // Same as a click (scripts, keyboard).
    void Click() {
        if (interactable && isActiveAndEnabled()) onClick.Raise();
    }

  protected:
    void OnDisable() override { Release(); }

  private:
    void Release();
    bool pressed_ = false;
    Vec2 releasedScale_{1, 1};
};

// An on/off switch; a click flips it. `graphic` is shown while on.
class Toggle : public Component, public IPointerClickHandler {
  public:
    bool interactable = true;
    Ref<Graphic> graphic;
    Event<bool> onValueChanged;

    bool isOn() const { return isOn_; }
    void SetIsOn(bool on) {
        if (on == isOn_) return;
        SetIsOnWithoutNotify(on);
        onValueChanged.Raise(on);
    }
    void SetIsOnWithoutNotify(bool on) {
        isOn_ = on;
        if (graphic) graphic->setEnabled(on);
    }
    void OnPointerClick(const PointerEventData&) override {
        if (interactable) SetIsOn(!isOn_);
    }

  protected:
    void Awake() override {
        if (graphic) graphic->setEnabled(isOn_);
    }

  private:
    bool isOn_ = false;
};

// The screen's clear colour.
class Camera : public Component {
  public:
    Color backgroundColor{0, 0, 0, 1};
};

// Plays one clip at a pitch.
class AudioSource : public Component {
  public:
    AudioClipRef clip;
    float pitch = 1;
    float volume = 1;
    void Play() { Audio::Play(clip, pitch, volume); }
};

// A named mixer state; switching to it sets the master volume.
struct MixerSnapshot {
    std::string name;
    float masterVolume = 1;
    void TransitionTo(float /*seconds*/) const { Audio::SetMasterVolume(masterVolume); }
};
using MixerSnapshotRef = std::shared_ptr<const MixerSnapshot>;

}  // namespace engine

#include "engine/Animator.hpp"
