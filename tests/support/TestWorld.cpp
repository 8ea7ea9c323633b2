/*
 * Drives a game run in frames of a fixed length, without a real clock. Tap and PressKey queue
 * their input and step one frame, so its effects can be checked on return.
 */
#include "support/TestWorld.hpp"

#include "engine/Log.hpp"

namespace testing_support {
namespace {
game::Runtime::Options Seeded(std::uint64_t seed) {
    game::Runtime::Options o;
    o.seed = seed;
    return o;
}
}  // namespace

TestWorld::TestWorld(std::uint64_t seed) : TestWorld(Seeded(seed)) {}

// A test reads the log of its own run only.
TestWorld::TestWorld(game::Runtime::Options options) : runtime_(std::move(options)) { engine::Log::Drain(); }

void TestWorld::Step(int frames, float dt) {
    for (int i = 0; i < frames; ++i) eng().Step(dt);
}

void TestWorld::RunFor(float seconds, float dt) {
    // The margin absorbs small rounding in the summed `t`, which could otherwise add a frame: 60
    // steps of 1/60 may add up to slightly under 1.
    for (float t = 0; t < seconds - 1e-6f; t += dt) eng().Step(dt);
}

bool TestWorld::RunUntilIdle(float maxSeconds, float dt) {
    for (float t = 0; t < maxSeconds; t += dt) {
        // Steps before asking, so an already idle world still runs one frame.
        eng().Step(dt);
        if (!eng().Busy()) return true;
    }
    return false;
}

void TestWorld::Tap(engine::Vec2 screen) {
    eng().PushPointer({engine::PointerInput::Phase::Down, screen, 0});
    eng().PushPointer({engine::PointerInput::Phase::Up, screen, 0});
    eng().Step(1.f / 60.f);
}

void TestWorld::Tap(const engine::Object& obj) { Tap(obj.rect().worldCenter()); }

void TestWorld::PressKey(engine::Key key) {
    eng().PushKey(key);
    eng().Step(1.f / 60.f);
}

std::vector<std::string> TestWorld::Log() { return engine::Log::Drain(); }

}  // namespace testing_support
