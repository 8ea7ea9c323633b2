#pragma once
#include <functional>
#include <vector>

#include "engine/Routine.hpp"
#include "engine/UI.hpp"
#include "shell/Brick.hpp"
#include "ui/ThemePreset.hpp"

namespace game {

enum class CollectionType { Linear = 0, Parallel = 1 };

// A brick with a number, theme colours and timed animations (moves, land, merge, blink).
class NumberedBrick : public Brick {
  public:
    using Completion = std::function<void()>;

    // Configured by the brick template.
    engine::Ref<engine::Text> label;
    engine::Ref<engine::Image> labelImage;
    float moveDuration = 0.1f;
    CollectionType sritesCollection = CollectionType::Linear;

    int Number() const { return number; }
    void SetNumber(int value);
    int ColorIndex() const { return colorIndex; }
    void SetColorIndex(int value);

    void DoLocalMove(engine::Vec2 target, Completion done);
    void DoLocalPath(std::vector<engine::Vec2> path, Completion done);
    // A fall of kFullLandingCells or more lands with the template's whole squash; a shorter
    // one with a shallower squash, and a brick that did not move shows no change at all.
    static constexpr int kFullLandingCells = 3;
    void DoLandingAnimation(Completion done, int cellsFallen = kFullLandingCells);
    void DoMergingAnimation(Completion done);
    void DoBlinkingAnimation();
    void DoStopBlinking();

    // Applies a theme's colours and number look (also the ThemeChanged listener).
    void UpdateColors(const ThemePreset& theme);

  protected:
    void Awake() override;
    void OnEnable() override;
    void OnDestroy() override;

  private:
    engine::Routine LocalMove(engine::Vec2 target, Completion done);
    engine::Routine DelayedCall(Completion done, float delay);
    void SetTrigger(int id);

    int number = 0;
    int colorIndex = 0;
    engine::Rect* rectTransform = nullptr;
    bool subscribed = false;
    long themeHandle = 0;
};

}  // namespace game
