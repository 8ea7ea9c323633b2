#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/Engine.hpp"
#include "engine/Prefs.hpp"
#include "shell/Runtime.hpp"

namespace testing_support {

// A fresh run of the game for one test (a game::Runtime on an empty memory store, seeded),
// with the log drained.
class TestWorld {
  public:
    explicit TestWorld(std::uint64_t seed = 1);
    explicit TestWorld(game::Runtime::Options options);

    game::Runtime& runtime() { return runtime_; }
    engine::Engine& engine() { return runtime_.engine(); }
    engine::PrefStore& prefs() { return runtime_.store(); }

    // Steps frames of `dt` seconds.
    void Step(int frames = 1, float dt = 1.f / 60.f);
    void RunFor(float seconds, float dt = 1.f / 60.f);
    // Steps until nothing animates or waits; false if still busy after `maxSeconds`.
    bool RunUntilIdle(float maxSeconds = 60.f, float dt = 1.f / 60.f);

    // Press and release at a screen point (logical, y up), then one frame.
    void Tap(engine::Vec2 screen);
    // The same at the centre of an object's rect.
    void Tap(const engine::Object& obj);
    void PressKey(engine::Key key);

    // Debug-log lines written since the last call (or since the world began).
    std::vector<std::string> Log();

  private:
    engine::Engine& eng() { return runtime_.engine(); }

    game::Runtime runtime_;
};

}  // namespace testing_support
