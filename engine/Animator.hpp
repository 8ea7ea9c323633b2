#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/Object.hpp"

namespace engine {

// One key of a state's tween. Properties left empty are not driven by that key.
struct AnimKey {
    float time = 0;
    std::optional<Vec2> scale;
    std::optional<float> alpha;
    std::optional<Vec2> position;
};

// A state tweens from the values in force when it is entered through its keys. A looping
// state repeats; a finished state moves on to `next` when that is set. A state with
// `stepsPerSecond` shows its tween in that many steps a second instead of every frame, so
// the frames between steps change nothing and the window may sleep through them.
struct AnimState {
    std::string name;
    std::vector<AnimKey> keys;
    bool loop = false;
    std::string next;
    float stepsPerSecond = 0;
};

struct AnimTransition {
    std::string from;  // empty: from any state
    std::string trigger;
    std::string to;
};

struct AnimatorController {
    std::string entry;
    std::vector<AnimState> states;
    std::vector<AnimTransition> transitions;
    bool unscaledTime = false;  // board animations keep running while game time is frozen
};
using AnimatorControllerRef = std::shared_ptr<const AnimatorController>;

// A small state machine driven by named triggers (hashed once to ids). A set trigger stays
// set until a transition takes it or it is reset.
class Animator : public Component {
  public:
    AnimatorControllerRef controller;

    static int StringToHash(std::string_view name);
    void SetTrigger(int id);
    void SetTrigger(std::string_view name) { SetTrigger(StringToHash(name)); }
    // The same, and the state the trigger leads to plays only `scaleWeight` of its keys'
    // departure from scale 1 (0: no change of scale, 1: the whole tween).
    void SetTrigger(int id, float scaleWeight);
    void ResetTrigger(int id);
    void ResetTrigger(std::string_view name) { ResetTrigger(StringToHash(name)); }
    bool IsTriggerSet(int id) const;
    const std::string& currentState() const { return state_; }
    bool IsAnimating() const;
    // Enters a state now, as if a transition had led there.
    void Play(std::string_view state);
    // Advances by `dt` seconds (the engine calls this every frame with the right clock).
    void Advance(float dt);

  protected:
    void Awake() override;
    void OnEnable() override;
    void Update() override;

  private:
    const AnimState* Find(std::string_view name) const;
    // Asks the engine for the frame of the next visible change, if one is coming.
    void Schedule() const;
    float Shown(float t) const;
    void Enter(const AnimState* s, float scaleWeight = 1);
    void ApplyAt(float t);
    bool TakeTransition();

    std::vector<int> triggers_;
    std::vector<std::pair<int, float>> triggerWeights_;  // triggers set with a scale weight
    float scaleWeight_ = 1;
    std::string state_;
    const AnimState* current_ = nullptr;
    float time_ = 0;
    bool finished_ = true;
    Vec2 startScale_{1, 1}, startPosition_{};
    float startAlpha_ = 1;
};

}  // namespace engine
