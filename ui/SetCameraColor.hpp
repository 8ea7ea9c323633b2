#pragma once
#include "engine/Object.hpp"
#include "engine/UI.hpp"
#include "ui/ThemePreset.hpp"

namespace game {

// Sets the camera on its object to clear the screen with the theme's background.
class SetCameraColor : public engine::Component {
public:
    void UpdateColor(const ThemePreset& theme);

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    bool subscribed = false;
    long themeHandle = 0;
};

}  // namespace game
