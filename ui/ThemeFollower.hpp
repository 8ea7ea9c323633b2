#pragma once
#include "engine/Object.hpp"
#include "ui/ThemePreset.hpp"

namespace game {

// A component that dresses itself in the current theme: once at creation (so nothing is
// drawn a frame in its template colour), whenever it is shown again (a theme may have
// changed while it was hidden), when it first starts, and on every theme change from then on
// until it is destroyed.
class ThemeFollower : public engine::Component {
  public:
    virtual void UpdateColor(const ThemePreset& theme) = 0;

  protected:
    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void OnDestroy() override;

  private:
    bool subscribed = false;
    long themeHandle = 0;
};

}  // namespace game
