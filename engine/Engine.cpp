#include "engine/Engine.hpp"

#include <algorithm>
#include <cassert>

#include "engine/Time.hpp"

// The engine's own state: which engine is current, its scenes and its screen. Objects,
// the frame's scheduling, pointer input and the draw walk each have a file of their own.
namespace engine {
namespace {
Engine* current = nullptr;
}  // namespace

Engine::Engine() {
    assert(!current && "one engine at a time");
    current = this;
    Time::Reset();
    Rect::Changed();  // roots measure against this engine's screen
}

// The scene is cleared while current is still set, because the OnDisable and OnDestroy callbacks
// may ask for the engine. Routine frames go before the graveyard frees the objects they may refer
// to.
Engine::~Engine() {
    ClearScene(false);
    for (auto& r : routines_)
        if (r->handle) r->handle.destroy();
    routines_.clear();
    graveyard_.clear();
    current = nullptr;
    Rect::Changed();
}

Engine& Engine::Current() {
    assert(current && "no engine");
    return *current;
}
bool Engine::HasCurrent() { return current != nullptr; }

void Engine::RegisterScene(std::string name, std::function<void()> builder) {
    scenes_[std::move(name)] = std::move(builder);
}

void Engine::ClearScene(bool keepAlive) {
    // Destroy roots one by one: a destruction callback may create or destroy others.
    for (;;) {
        // Searched from the start on each pass, because Destroy changes roots_ and leaves old
        // iterators useless.
        auto it = std::find_if(roots_.begin(), roots_.end(),
                               [keepAlive](auto& o) { return !(keepAlive && o->keepAlive_); });
        if (it == roots_.end()) break;
        Destroy(it->get());
    }
}

// An unknown name still clears the old scene and becomes the current scene name, but nothing is
// built. The builder runs between BeginBuild and EndBuild, so no Awake sees a half-built scene.
void Engine::LoadSceneNow(std::string_view name) {
    ClearScene(true);
    sceneName_ = std::string(name);
    auto it = scenes_.find(name);
    if (it == scenes_.end()) return;
    BeginBuild();
    it->second();
    EndBuild();
}

// During a step the change waits for EndOfFrame, so the loops of the frame finish with the scene
// they began with. Several requests in one frame overwrite each other and the last name wins.
void Engine::LoadScene(std::string_view name) {
    if (!stepping_) {
        LoadSceneNow(name);
        return;
    }
    pendingScene_ = std::string(name);
    sceneRequested_ = true;
}

void Engine::SetScreenSize(Vec2 size) {
    // Written as a negated test so that NaN is refused along with zero and negative sizes.
    if (!(size.x > 0 && size.y > 0) || (size.x == screen_.x && size.y == screen_.y)) return;
    screen_ = size;
    Rect::Changed();
}

Vec2 ScreenSize() {
    return Engine::HasCurrent() ? Engine::Current().screenSize() : Vec2{kScreenWidth, kScreenHeight};
}

// ---------------------------------------------------------------- free functions

Object* CreateObject(std::string name, Object* parent) {
    return Engine::Current().CreateObject(std::move(name), parent);
}
// Needs a living engine, as the other free functions here do, since they all go through
// Engine::Current().
Object* Find(std::string_view nameOrPath) { return Engine::Current().Find(nameOrPath); }
void Destroy(Object* obj) { Engine::Current().Destroy(obj); }
void Destroy(Object* obj, float delaySeconds) { Engine::Current().Destroy(obj, delaySeconds); }
void DontDestroyOnLoad(Object* obj) { Engine::Current().DontDestroyOnLoad(obj); }
void LoadScene(std::string_view name) { Engine::Current().LoadScene(name); }

}  // namespace engine
