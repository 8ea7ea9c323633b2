#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/DisplayList.hpp"
#include "engine/Input.hpp"
#include "engine/Object.hpp"
#include "engine/Routine.hpp"
#include "engine/Template.hpp"

namespace engine {

class Graphic;

// The engine: owns the scene, steps frames and hands out the display list. One exists at a
// time; game code reaches it through the free functions below. Back ends drive it from
// outside with Step(dt), so there is never a loop of its own.
class Engine {
  public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine& Current();
    static bool HasCurrent();

    // Scene
    Object* CreateObject(std::string name, Object* parent = nullptr);
    Object* Find(std::string_view nameOrPath) const;
    void Destroy(Object* obj);
    void Destroy(Object* obj, float delaySeconds);
    void DontDestroyOnLoad(Object* obj);
    const std::vector<std::unique_ptr<Object>>& roots() const { return roots_; }
    // Changes whenever a root is added, removed or moved among the roots (never repeats,
    // across engines too), so a check of the roots' order can be skipped while it holds.
    std::uint64_t rootsVersion() const { return rootsChanges_; }

    void RegisterScene(std::string name, std::function<void()> builder);
    // Builds the named scene now (start-up), replacing what is not kept alive.
    void LoadSceneNow(std::string_view name);
    // Reload requested during a frame; carried out at its end.
    void LoadScene(std::string_view name);
    const std::string& sceneName() const { return sceneName_; }

    // Frames
    void Step(float dt);
    void PushPointer(const PointerInput& p) { pointerQueue_.push_back(p); }
    void PushKey(Key k) { keyQueue_.push_back(k); }
    bool KeyDown(Key k) const;
    DisplayList Draw() const;
    // The same, each command naming the object that drew it (tests, debugging).
    DisplayList DrawNamed() const;
    Color clearColor() const;
    // The logical screen the roots fill: the window's shape decides it (LogicalScreenFor).
    // A change takes effect for the next layout read; the scene rearranges itself.
    void SetScreenSize(Vec2 size);
    Vec2 screenSize() const { return screen_; }
    // True while anything animates or waits (HasPendingWork, or a timer, routine or
    // requested frame waiting).
    bool Busy() const;
    // Work the very next frame must do: a scene to load, objects not yet started, queued
    // input, a routine waiting for the next frame, or a component (a running tween) that
    // asked for frames during the last one. The window sleeps only when this is false.
    bool HasPendingWork() const;
    // Frames of `dt` seconds until the earliest delayed destruction, waiting routine or
    // frame asked for with RequestFrameIn is due (1 = the next frame); none when nothing
    // waits, or all waits are frozen by a time scale of 0.
    std::optional<long> FramesUntilDue(float dt) const;
    // Called from an Update (or a routine) that changes things with no animator to show
    // for it, such as a timer of its own: the loop keeps stepping while it is asked for.
    void RequestFrames() { framesRequested_ = true; }
    // Called from an Update whose next visible change is `seconds` off on game time (or on
    // real time when `unscaled`): the loop may sleep until then. Asked anew each frame.
    void RequestFrameIn(double seconds, bool unscaled);
    // The topmost raycast target under a screen point (tests, the driver).
    Object* RaycastAt(Vec2 screen) const;
    // A press and release at a screen point, delivered now to what a pointer would reach
    // there, without touching the pointer's own press (keyboard play taps this way).
    void ClickAt(Vec2 screen);
    // Pointer inputs dispatched so far; ClickAt does not count.
    std::uint64_t pointerInputCount() const { return pointerInputs_; }

    // Routine scheduling (used by Component and the awaiters).
    void StartRoutine(const Lifetime& owner, Routine r);
    void StopRoutines(const Lifetime& owner);
    void WaitNextFrame(coro::coroutine_handle<> h);
    void WaitSeconds(coro::coroutine_handle<> h, double s, bool unscaled);
    size_t RoutineCount() const;

    // Building: components added inside a build are woken when the outermost build ends.
    void BeginBuild() { ++buildDepth_; }
    void EndBuild();
    bool building() const { return buildDepth_ > 0; }
    void Register(Component* c);

  private:
    Vec2 screen_{kScreenWidth, kScreenHeight};
    friend class Object;  // moves itself among the roots

    struct RoutineEntry {
        coro::coroutine_handle<> handle;
        std::weak_ptr<void> owner;
        enum class Wait { Running, Frame, Seconds, Done } wait = Wait::Running;
        long frame = 0;
        double remaining = 0;
        bool unscaled = false;
    };
    struct Timer {
        double remaining;
        Ref<Object> target;
    };
    struct PressState {
        bool pressed = false;
        Ref<Object> pressObject;  // handles down/up/click
        Ref<Object> dragObject;
        bool dragging = false;
        Vec2 pressPosition, lastPosition;
    };

    DisplayList DrawList(bool named) const;
    // Delivers one pointer input against `press`: the pointer's own press_, or one that
    // lives for a single ClickAt.
    void DispatchPointer(const PointerInput& p, PressState& press);
    void StartPending();
    void RunRoutines();
    void Resume(RoutineEntry* e);
    void EndOfFrame();
    void DestroyNow(Object* obj);
    void ClearScene(bool keepAlive);

    std::vector<std::unique_ptr<Object>> roots_;
    static inline std::uint64_t rootsChanges_ = 1;
    std::vector<std::unique_ptr<Object>> graveyard_;
    std::vector<Component*> components_;  // creation order; dead ones pruned at frame end
    std::vector<Component*> pendingBuild_;
    std::vector<Component*> unstarted_;  // registered and not started yet, creation order
    std::vector<Component*> updaters_;   // those that may have an Update, creation order
    std::vector<Component*> updating_;   // this frame's Update list (kept for its storage)
    bool updatersToDrop_ = false;        // a component found it has no Update this frame
    std::vector<Component*> starting_;   // StartPending's list (kept for its storage)
    std::uint64_t startsSeen_ = 0;       // Object::activity() when the unstarted were last looked at
    mutable size_t lastCommands_ = 0;    // the last display list's length
    int buildDepth_ = 0;
    std::vector<std::unique_ptr<RoutineEntry>> routines_;
    std::vector<RoutineEntry*> running_;
    std::vector<Timer> timers_;
    std::map<std::string, std::function<void()>, std::less<>> scenes_;
    std::string sceneName_;
    std::string pendingScene_;
    bool sceneRequested_ = false;
    std::deque<PointerInput> pointerQueue_;
    std::deque<Key> keyQueue_;
    std::vector<bool> keysDown_ = std::vector<bool>(static_cast<size_t>(Key::Count), false);
    PressState press_;
    bool framesRequested_ = false;
    std::optional<double> dueScaled_, dueUnscaled_;  // RequestFrameIn's, this frame
    float stepScale_ = 1;                            // the time scale the last frame ran at
    bool stepping_ = false;
    std::uint64_t pointerInputs_ = 0;
};

// Free functions for game code.
Object* CreateObject(std::string name, Object* parent = nullptr);
Object* Find(std::string_view nameOrPath);
void Destroy(Object* obj);
void Destroy(Object* obj, float delaySeconds);
void DontDestroyOnLoad(Object* obj);
void LoadScene(std::string_view name);

class Input {
  public:
    static bool GetKeyDown(Key k) { return Engine::Current().KeyDown(k); }
};

}  // namespace engine
