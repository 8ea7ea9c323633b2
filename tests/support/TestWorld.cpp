#include "support/TestWorld.hpp"

#include "core/records/UserProgressForTests.hpp"
#include "engine/Log.hpp"
#include "engine/MemoryPrefStore.hpp"
#include "engine/Random.hpp"
#include "engine/Resources.hpp"
#include "engine/Time.hpp"
#include "sdk/Vibration.hpp"
#include "ui/ThemeController.hpp"
#if __has_include("ui/Themes.hpp")
#include "ui/Themes.hpp"
#define NUMBRICK_HAVE_THEMES 1
#endif

namespace testing_support {

TestWorld::TestWorld(std::uint64_t seed) {
    engine::Prefs::Install(std::make_unique<engine::MemoryPrefStore>());
    game::ResetUserProgressForTests();
#ifdef NUMBRICK_HAVE_THEMES
    game::RegisterThemes();
#endif
    game::ThemeController::ResetInstance();
    engine::Random::Seed(seed);
    engine::Time::setTimeScale(1);
    sdk::Vibration::ResetCount();
    engine::Log::Drain();
}

TestWorld::~TestWorld() {
    engine::Time::setTimeScale(1);
    engine::Random::ClearScript();
}

void TestWorld::Step(int frames, float dt) {
    for (int i = 0; i < frames; ++i) eng_.Step(dt);
}

void TestWorld::RunFor(float seconds, float dt) {
    for (float t = 0; t < seconds - 1e-6f; t += dt) eng_.Step(dt);
}

bool TestWorld::RunUntilIdle(float maxSeconds, float dt) {
    for (float t = 0; t < maxSeconds; t += dt) {
        eng_.Step(dt);
        if (!eng_.Busy()) return true;
    }
    return false;
}

void TestWorld::Tap(engine::Vec2 screen) {
    eng_.PushPointer({engine::PointerInput::Phase::Down, screen, 0});
    eng_.PushPointer({engine::PointerInput::Phase::Up, screen, 0});
    eng_.Step(1.f / 60.f);
}

void TestWorld::Tap(const engine::Object& obj) { Tap(obj.rect().worldCenter()); }

void TestWorld::PressKey(engine::Key key) {
    eng_.PushKey(key);
    eng_.Step(1.f / 60.f);
}

std::vector<std::string> TestWorld::Log() { return engine::Log::Drain(); }

}  // namespace testing_support
