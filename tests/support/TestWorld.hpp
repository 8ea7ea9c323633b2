#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/Engine.hpp"
#include "engine/Prefs.hpp"

namespace testing_support {

// A fresh run of the game for one test: an engine, an empty memory preference store, a
// new saved-progress record and theme controller, the real themes registered, the log
// drained, the random generator seeded and the time scale at 1.
class TestWorld {
  public:
    explicit TestWorld(std::uint64_t seed = 1);
    ~TestWorld();

    engine::Engine& engine() { return eng_; }
    engine::PrefStore& prefs() { return engine::Prefs::Store(); }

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
    engine::Engine eng_;
};

}  // namespace testing_support
