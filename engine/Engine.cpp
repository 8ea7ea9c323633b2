/*
 * Runs the object tree: it owns objects and components, drives their callbacks frame by frame,
 * resumes routines, routes pointer input and collects draw commands. Step fixes the order: time,
 * keys, starts, pointers, starts again, updates, routines, then the end of frame. Destruction has
 * two halves: callbacks run at once, but the memory waits in graveyard_ until EndOfFrame, so raw
 * pointers held during a step stay usable. A global activity counter tells cached active states,
 * and the search for components to start, when to look again.
 */
#include "engine/Engine.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "engine/Audio.hpp"
#include "engine/Prefs.hpp"
#include "engine/Time.hpp"
#include "engine/UI.hpp"

namespace engine {
namespace {
// Set by the constructor and cleared by the destructor; components, objects and the free functions
// reach their engine through it.
Engine* current = nullptr;
constexpr float kDragThreshold = 8.f;  // logical units before a press becomes a drag
}  // namespace

// ---------------------------------------------------------------- Component

Rect& Component::rect() const { return object_->rect(); }
const std::string& Component::name() const { return object_->name(); }

bool Component::isActiveAndEnabled() const {
    return alive() && enabled_ && awoken_ && object_->activeInHierarchy();
}

// live_ records that OnEnable was sent without its OnDisable, which keeps the two calls paired.
// Before Awake, or under an inactive object, only the flag is stored; OnEnable then comes from
// whichever of Activate, Register or EndBuild wakes the component.
void Component::setEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    Object::ActivityChanged();
    if (!alive() || !awoken_ || !object_->activeInHierarchy()) return;
    if (on && !live_) {
        live_ = true;
        OnEnable();
    } else if (!on && live_) {
        live_ = false;
        OnDisable();
    }
}

void Component::StartRoutine(Routine r) { Engine::Current().StartRoutine(*object_, std::move(r)); }
void Component::StopRoutines() { Engine::Current().StopRoutines(*object_); }

// ---------------------------------------------------------------- Object

Object::Object(std::string name) : name_(std::move(name)) {}
Object::~Object() = default;

// The cached answer holds only while activeAt_ matches the global counter. Any change to an active
// flag or a parent must therefore call ActivityChanged before this is asked again, or a stale
// answer comes back.
bool Object::ActiveChain() const {
    if (activeAt_ != activity_) {
        activeChain_ = active_ && (!parent_ || parent_->ActiveChain());
        activeAt_ = activity_;
    }
    return activeChain_;
}

bool Object::activeInHierarchy() const { return ActiveChain() && alive(); }

// object_ must be set before Register, which asks for the owner and may run Awake on the spot.
void Object::Attach(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    raw->object_ = this;
    components_.push_back(std::move(c));
    Engine::Current().Register(raw);
}

// Goes by index because Awake and OnEnable may add components or children, and a growing vector
// would invalidate iterators. Conditions are asked again after each callback, since it may have
// disabled, deactivated or destroyed what is being woken.
void Object::Activate() {
    if (!activeInHierarchy()) return;
    for (size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i].get();
        if (!c->alive() || !activeInHierarchy()) continue;
        if (!c->awoken_) {
            c->awoken_ = true;
            ActivityChanged();
            c->Awake();
        }
        if (c->alive() && c->enabled_ && !c->live_ && activeInHierarchy()) {
            c->live_ = true;
            c->OnEnable();
        }
    }
    for (size_t i = 0; i < children_.size(); ++i) children_[i]->Activate();
}

void Object::Deactivate() {
    for (auto& c : components_)
        if (c->live_) {
            c->live_ = false;
            c->OnDisable();
        }
    for (size_t i = 0; i < children_.size(); ++i) children_[i]->Deactivate();
}

// The old state is read before the flag changes, and the counter moves before the new state is
// read. Under an inactive ancestor both are false, so the flag changes and no callback runs.
void Object::SetActive(bool on) {
    if (active_ == on) return;
    const bool wasActive = activeInHierarchy();
    active_ = on;
    ActivityChanged();
    if (Engine::Current().building()) return;  // woken when the build ends
    if (!wasActive && activeInHierarchy())
        Activate();
    else if (wasActive && !activeInHierarchy())
        Deactivate();
}

// Own components are disabled first, then the children die completely, then the own OnDestroy
// calls run, so a parent's OnDestroy comes after those of its children. Components that never
// awoke get no OnDestroy. Clearing live_ before OnDisable keeps a setEnabled(false) inside the
// callback from sending it twice.
void Object::MarkDead() {
    if (!alive()) return;
    for (auto& c : components_)
        if (c->live_) {
            c->live_ = false;
            c->OnDisable();
        }
    for (size_t i = 0; i < children_.size(); ++i) children_[i]->MarkDead();
    for (auto& c : components_)
        if (c->alive()) {
            if (c->awoken_) c->OnDestroy();
            c->Kill();
        }
    Kill();
}

// The position in the parent's children, or among the roots; -1 once the object has left that
// list, as a destroyed one has.
int Object::siblingIndex() const {
    const auto& list = parent_ ? parent_->children_ : Engine::Current().roots();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == this) return static_cast<int>(i);
    return -1;
}

// The index is the final position, counted after the object is taken out. With A, B, C, moving A
// to 2 leaves B, C, and inserting at 2 gives B, C, A. Values outside the list are clamped to its
// ends.
void Object::SetSiblingIndex(int index) {
    auto& list = parent_ ? parent_->children_ : Engine::Current().roots_;
    const int from = siblingIndex();
    if (from < 0) return;
    if (!parent_) ++Engine::rootsChanges_;
    index = std::clamp(index, 0, static_cast<int>(list.size()) - 1);
    auto self = std::move(list[static_cast<size_t>(from)]);
    list.erase(list.begin() + from);
    list.insert(list.begin() + index, std::move(self));
}

// Far past any real list, so the clamp turns it into the last position.
void Object::SetAsLastSibling() { SetSiblingIndex(1 << 30); }
void Object::SetAsFirstSibling() { SetSiblingIndex(0); }

// The object becomes the last child of its new parent, or the last root for null. The active state
// is read before the move and again after parent_ and the counter have changed; only a difference
// between the two wakes or disables the subtree.
void Object::SetParent(Object* newParent) {
    if (newParent == parent_) return;
    auto& roots = Engine::Current().roots_;
    auto& from = parent_ ? parent_->children_ : roots;
    auto it = std::find_if(from.begin(), from.end(), [this](auto& p) { return p.get() == this; });
    if (it == from.end()) return;
    const bool wasActive = activeInHierarchy();
    if (!parent_ || !newParent) ++Engine::rootsChanges_;
    auto self = std::move(*it);
    from.erase(it);
    parent_ = newParent;
    Rect::Changed();
    ActivityChanged();
    (newParent ? newParent->children_ : roots).push_back(std::move(self));
    if (Engine::Current().building()) return;
    if (!wasActive && activeInHierarchy())
        Activate();
    else if (wasActive && !activeInHierarchy())
        Deactivate();
}

// Each path part names a direct child of the one before, so "a/b" is b directly under a. The first
// living match is taken with no going back to a later sibling of the same name. Inactive children
// are found too, and an empty path gives this object.
Object* Object::FindChild(std::string_view path) const {
    const Object* at = this;
    while (!path.empty()) {
        const size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        const Object* next = nullptr;
        for (auto& c : at->children_)
            if (c->alive() && c->name_ == part) {
                next = c.get();
                break;
            }
        if (!next) return nullptr;
        at = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<Object*>(at);
}

// ---------------------------------------------------------------- Engine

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

// The tree owns the object, through its parent's children or roots_; the returned pointer does
// not.
Object* Engine::CreateObject(std::string name, Object* parent) {
    auto obj = std::make_unique<Object>(std::move(name));
    Object* raw = obj.get();
    raw->parent_ = parent;
    if (!parent) ++rootsChanges_;
    (parent ? parent->children_ : roots_).push_back(std::move(obj));
    return raw;
}

namespace {
// Depth first, a parent before its children. A dead object hides its whole subtree, an inactive
// one does not.
Object* FindIn(const std::vector<std::unique_ptr<Object>>& list, std::string_view name) {
    for (auto& o : list) {
        if (!o->alive()) continue;
        if (o->name() == name) return o.get();
        if (Object* f = FindIn(o->children(), name)) return f;
    }
    return nullptr;
}
}  // namespace

// Only the first part is searched for in the whole tree; the rest must follow as direct children.
// "Panel/Title" takes the first Panel found anywhere and looks for Title right below it.
Object* Engine::Find(std::string_view nameOrPath) const {
    const size_t slash = nameOrPath.find('/');
    if (slash == std::string_view::npos) return FindIn(roots_, nameOrPath);
    Object* first = FindIn(roots_, nameOrPath.substr(0, slash));
    return first ? first->FindChild(nameOrPath.substr(slash + 1)) : nullptr;
}

// Outside a build an active object's component gets Awake and OnEnable before this returns, while
// Start waits for StartPending. Inside a build both wait for EndBuild, so Awake can find objects
// built later.
void Engine::Register(Component* c) {
    components_.push_back(c);
    unstarted_.push_back(c);
    updaters_.push_back(c);
    Object::ActivityChanged();
    if (buildDepth_ > 0) {
        pendingBuild_.push_back(c);
        return;
    }
    Object& o = c->object();
    if (o.activeInHierarchy()) {
        c->awoken_ = true;
        Object::ActivityChanged();
        c->Awake();
        if (c->alive() && c->enabled_ && o.activeInHierarchy()) {
            c->live_ = true;
            c->OnEnable();
        }
    }
}

// Only the end of the outermost build wakes anything. The list is moved out first, since an Awake
// may run a build of its own and fill pendingBuild_ again. awoken_ and live_ are checked because
// an earlier callback in this loop may already have activated a later component's object.
void Engine::EndBuild() {
    if (--buildDepth_ > 0) return;
    auto pending = std::move(pendingBuild_);
    pendingBuild_.clear();
    for (Component* c : pending) {
        if (!c->alive()) continue;
        Object& o = c->object();
        if (!o.activeInHierarchy()) continue;
        if (!c->awoken_) {
            c->awoken_ = true;
            Object::ActivityChanged();
            c->Awake();
        }
        if (c->alive() && c->enabled_ && !c->live_ && o.activeInHierarchy()) {
            c->live_ = true;
            c->OnEnable();
        }
    }
}

// OnDisable and OnDestroy have run by the time this returns. A null or already dead object is
// ignored, so destroying twice does nothing.
void Engine::Destroy(Object* obj) {
    if (!obj || !obj->alive()) return;
    obj->MarkDead();
    DestroyNow(obj);
}

// Ownership moves to graveyard_ instead of ending here: the loops of Step and callers further up
// the stack may still hold raw pointers and ask them alive().
void Engine::DestroyNow(Object* obj) {
    auto& list = obj->parent_ ? obj->parent_->children_ : roots_;
    auto it = std::find_if(list.begin(), list.end(), [obj](auto& p) { return p.get() == obj; });
    if (it != list.end()) {
        if (!obj->parent_) ++rootsChanges_;
        graveyard_.push_back(std::move(*it));
        list.erase(it);
    }
}

// The timer holds a Ref, so an object destroyed earlier by other means just lets its timer drop
// out.
void Engine::Destroy(Object* obj, float delaySeconds) {
    if (!obj || !obj->alive()) return;
    timers_.push_back({delaySeconds, Ref<Object>(obj)});
}

// ClearScene looks at the flag on roots only, so a child has to become a root to survive.
void Engine::DontDestroyOnLoad(Object* obj) {
    if (!obj) return;
    if (obj->parent_) obj->SetParent(nullptr);
    obj->keepAlive_ = true;
}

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

bool Engine::KeyDown(Key k) const { return keysDown_[static_cast<size_t>(k)]; }

void Engine::Step(float dt) {
    stepping_ = true;
    framesRequested_ = false;
    // Requests made through RequestFrameIn last until the next step; whoever still needs a frame
    // asks again during this one.
    dueScaled_.reset();
    dueUnscaled_.reset();
    stepScale_ = Time::timeScale();
    Time::BeginFrame(dt);

    // A key counts as down for the one step that takes it from the queue.
    std::fill(keysDown_.begin(), keysDown_.end(), false);
    while (!keyQueue_.empty()) {
        keysDown_[static_cast<size_t>(keyQueue_.front())] = true;
        keyQueue_.pop_front();
    }
    // Components enabled since the last frame start before this frame's pointers arrive, so
    // a button that just appeared takes a click at once; those the pointers create start below.
    StartPending();
    while (!pointerQueue_.empty()) {
        PointerInput p = pointerQueue_.front();
        pointerQueue_.pop_front();
        DispatchPointer(p);
    }

    StartPending();
    // Those a frame's Updates create wait for the next frame; the copy keeps its storage.
    updating_.assign(updaters_.begin(), updaters_.end());
    // A component destroyed by an earlier Update is still in memory here, which is why alive() can
    // be asked. One that has noUpdate_ set after its call is noted, and EndOfFrame takes it out of
    // updaters_.
    for (Component* c : updating_)
        if (!c->noUpdate_ && c->alive() && c->started_ && c->isActiveAndEnabled()) {
            c->Update();
            updatersToDrop_ = updatersToDrop_ || c->noUpdate_;
        }
    updating_.clear();

    RunRoutines();
    EndOfFrame();
    // Writes a busy store could not take wait for a later frame.
    if (Prefs::HasStore()) Prefs::Store().RetryPending();
    Audio::Sink().Tick();
    stepping_ = false;
}

void Engine::StartPending() {
    // Only those never started are looked at (most of a scene started long ago); those a
    // Start creates wait for the next call, as they would in a copy of the whole list.
    // Nor are they when nothing that decides who may start changed since the last look.
    if (unstarted_.empty() || startsSeen_ == Object::activity()) return;
    startsSeen_ = Object::activity();  // what the Starts below change is looked at next time
    starting_.assign(unstarted_.begin(), unstarted_.end());
    bool started = false;
    for (Component* c : starting_)
        if (c->alive() && !c->started_ && c->isActiveAndEnabled()) {
            c->started_ = true;
            started = true;
            c->Start();
        }
    starting_.clear();
    // Those still disabled or inactive stay in the list and are looked at again after the next
    // activity change.
    if (started) std::erase_if(unstarted_, [](Component* c) { return c->started_; });
}

// The order matters: timers and the scene change fill the graveyard, routines of dead owners are
// destroyed next, then the raw component pointers are purged, and only then is the memory freed.
void Engine::EndOfFrame() {
    // Delayed destructions run on game time.
    for (size_t i = 0; i < timers_.size(); ++i) timers_[i].remaining -= Time::deltaTime();
    // Gathered first and destroyed afterwards, because an OnDestroy may add timers while erase_if
    // is still walking the list.
    std::vector<Ref<Object>> due;
    std::erase_if(timers_, [&due](Timer& t) {
        if (!t.target) return true;
        // Repeated subtraction can leave a sliver of time; with 0.0000005 s left the object goes
        // now instead of a frame later.
        if (t.remaining > 1e-6) return false;
        due.push_back(t.target);
        return true;
    });
    // Checked again because destroying one due object also destroys its children, which may be due
    // as well.
    for (auto& r : due)
        if (r) Destroy(r.get());

    if (sceneRequested_) {
        // Cleared before loading, so a scene requested by the load's own callbacks is kept for the
        // next frame.
        sceneRequested_ = false;
        LoadSceneNow(pendingScene_);
    }

    // Routines whose owner died end silently; their frames go before the owners' memory.
    std::erase_if(routines_, [this](std::unique_ptr<RoutineEntry>& e) {
        // An entry in running_ is executing further up the call stack, and a coroutine may be
        // destroyed only while suspended. It is left for a later frame.
        const bool running = std::find(running_.begin(), running_.end(), e.get()) != running_.end();
        if (running) return false;
        if (e->wait == RoutineEntry::Wait::Done || e->owner.expired()) {
            if (e->handle) e->handle.destroy();
            return true;
        }
        return false;
    });
    // Components die only with their objects, which wait in the graveyard until now.
    if (!graveyard_.empty()) {
        std::erase_if(components_, [](Component* c) { return !c->alive(); });
        std::erase_if(unstarted_, [](Component* c) { return !c->alive(); });
    }
    if (!graveyard_.empty() || updatersToDrop_) {
        std::erase_if(updaters_, [](Component* c) { return !c->alive() || c->noUpdate_; });
        updatersToDrop_ = false;
    }
    graveyard_.clear();
}

// ---------------------------------------------------------------- routines

void Engine::StartRoutine(const Lifetime& owner, Routine r) {
    // The engine owns the frame from here on. With a dead owner it is destroyed without running;
    // otherwise the routine runs at once, inside this call, up to its first wait or its end.
    auto h = r.Release();
    if (!h) return;
    if (!owner.alive()) {
        h.destroy();
        return;
    }
    auto e = std::make_unique<RoutineEntry>();
    e->handle = h;
    e->owner = owner.token();
    RoutineEntry* raw = e.get();
    routines_.push_back(std::move(e));
    Resume(raw);
}

// Routines can start others, so running_ is a stack. When A starts B it holds A, B, and a wait
// made by B lands on B's entry at the back; after the pop A is the back again. Running is set
// first, and the wait calls replace it if the routine suspends through them.
void Engine::Resume(RoutineEntry* e) {
    e->wait = RoutineEntry::Wait::Running;
    running_.push_back(e);
    e->handle.resume();
    running_.pop_back();
    if (e->handle.done()) e->wait = RoutineEntry::Wait::Done;
}

// The two owner_before tests compare identity without locking, which works for expired owners too.
// Stopping only marks the entry Done, and EndOfFrame destroys the frame. A routine that is running
// now is passed over, so one that stops its owner's routines carries on itself.
void Engine::StopRoutines(const Lifetime& owner) {
    auto token = owner.token();
    for (auto& e : routines_) {
        const bool sameOwner = !e->owner.owner_before(token) && !token.owner_before(e->owner);
        if (sameOwner && e->wait != RoutineEntry::Wait::Running) e->wait = RoutineEntry::Wait::Done;
    }
}

void Engine::WaitNextFrame(coro::coroutine_handle<> h) {
    assert(!running_.empty() && running_.back()->handle == h);
    (void)h;
    // The entry at the back of the stack is the routine suspending now. The frame number keeps
    // RunRoutines from resuming it in the same frame.
    running_.back()->wait = RoutineEntry::Wait::Frame;
    running_.back()->frame = Time::frameCount();
}

void Engine::WaitSeconds(coro::coroutine_handle<> h, double s, bool unscaled) {
    assert(!running_.empty() && running_.back()->handle == h);
    (void)h;
    RoutineEntry* e = running_.back();
    e->wait = RoutineEntry::Wait::Seconds;
    // Waiting starts to count in the next frame, so the current frame's time is not taken off the
    // wait.
    e->frame = Time::frameCount();
    e->remaining = s;
    e->unscaled = unscaled;
}

// Goes by index since Resume may add entries; e stays valid when the vector grows because each
// entry has its own allocation. A wait of 0.05 s at 0.02 s a frame goes to 0.03, 0.01, then -0.01,
// and resumes on the third frame.
void Engine::RunRoutines() {
    const long frame = Time::frameCount();
    const size_t count = routines_.size();  // routines started now wait for the next frame
    for (size_t i = 0; i < count && i < routines_.size(); ++i) {
        RoutineEntry* e = routines_[i].get();
        if (e->owner.expired() || e->frame >= frame) continue;
        if (e->wait == RoutineEntry::Wait::Frame) {
            Resume(e);
        } else if (e->wait == RoutineEntry::Wait::Seconds) {
            e->remaining -= e->unscaled ? Time::unscaledDeltaTime() : Time::deltaTime();
            if (e->remaining <= 1e-6) Resume(e);
        }
    }
}

size_t Engine::RoutineCount() const {
    return static_cast<size_t>(std::count_if(routines_.begin(), routines_.end(), [](auto& e) {
        return e->wait != RoutineEntry::Wait::Done && !e->owner.expired();
    }));
}

namespace detail {
void WaitNextFrame(coro::coroutine_handle<> h) { Engine::Current().WaitNextFrame(h); }
void WaitSeconds(coro::coroutine_handle<> h, double seconds, bool unscaled) {
    Engine::Current().WaitSeconds(h, seconds, unscaled);
}
void BeginBuild() { Engine::Current().BeginBuild(); }
void EndBuild() { Engine::Current().EndBuild(); }
Object* NewObject(std::string name, Object* parent) {
    return Engine::Current().CreateObject(std::move(name), parent);
}
}  // namespace detail

// ---------------------------------------------------------------- drawing and pointers

namespace {
// Draws an object before its children and earlier siblings before later ones, so later ones end up
// on top. Alpha multiplies down the tree: 0.5 inside 0.5 gives 0.25. activeSelf is enough, since
// the walk never gets below an inactive ancestor.
void Walk(const Object& o, float alpha, DisplayList& out, bool named) {
    if (!o.alive() || !o.activeSelf()) return;
    alpha *= o.alpha();
    for (auto& c : o.components())
        if (auto* g = c->AsGraphic(); g && g->isActiveAndEnabled()) {
            const size_t from = out.commands.size();
            g->Emit(out, alpha);
            if (named)
                for (size_t i = from; i < out.commands.size(); ++i) out.commands[i].objectName = o.name();
        }
    for (auto& ch : o.children()) Walk(*ch, alpha, out, named);
}

// One spare buffer for each thread, which needs no lock; storage recycled on one thread is reused
// only there.
thread_local std::vector<DrawCommand> spareCommands;

// Visits objects in the same order as Walk and overwrites top at each hit, so the one drawn last
// wins.
void Hits(const Object& o, Vec2 p, Object*& top) {
    if (!o.alive() || !o.activeSelf()) return;
    for (auto& c : o.components())
        if (auto* g = c->AsGraphic(); g && g->raycastTarget && g->isActiveAndEnabled() && g->Raycast(p))
            top = const_cast<Object*>(&o);
    for (auto& ch : o.children()) Hits(*ch, p, top);
}

// The nearest object from o upward with an active component that implements H, so a press on a
// label reaches the button holding it. Null when there is none.
template <class H>
Object* HandlerUp(Object* o) {
    for (; o; o = o->parent())
        for (auto& c : o->components())
            if (dynamic_cast<H*>(c.get()) && c->isActiveAndEnabled()) return o;
    return nullptr;
}

// The targets are gathered as Refs before the first call, because a handler may add components or
// destroy the object. Each is checked again just before its turn.
template <class H, class F>
void Send(Object* o, F&& f) {
    if (!o || !o->alive()) return;
    std::vector<Ref<Component>> targets;
    for (auto& c : o->components())
        if (dynamic_cast<H*>(c.get()) && c->isActiveAndEnabled()) targets.emplace_back(c.get());
    for (auto& t : targets)
        if (t && t->isActiveAndEnabled()) f(*dynamic_cast<H*>(t.get()));
}

}  // namespace

void RecycleDisplayList(DisplayList&& list) {
    // Only the larger buffer is worth keeping; a smaller list keeps its storage.
    if (list.commands.capacity() <= spareCommands.capacity()) return;
    spareCommands = std::move(list.commands);
    spareCommands.clear();  // lets go of the sprites now
}

std::vector<DrawCommand> RecycledCommands() {
    std::vector<DrawCommand> out = std::move(spareCommands);
    spareCommands = {};
    out.clear();
    return out;
}

DisplayList Engine::Draw() const { return DrawList(false); }
DisplayList Engine::DrawNamed() const { return DrawList(true); }

DisplayList Engine::DrawList(bool named) const {
    DisplayList out;
    out.clear = clearColor();
    out.screen = screen_;
    out.commands = RecycledCommands();
    // About as many commands as the last frame's: no regrowing on the way.
    out.commands.reserve(lastCommands_);
    for (auto& r : roots_) Walk(*r, 1.f, out, named);
    lastCommands_ = out.commands.size();
    return out;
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

// The first camera found in root order decides; without one the background is opaque black.
Color Engine::clearColor() const {
    for (auto& r : roots_)
        if (auto* cam = r->GetComponentInChildren<Camera>()) return cam->backgroundColor;
    return Color{0, 0, 0, 1};
}

Object* Engine::RaycastAt(Vec2 screen) const {
    Object* top = nullptr;
    for (auto& r : roots_) Hits(*r, screen, top);
    return top;
}

// A whole press and release at one point, run at once and without touching the queue or press_.
// The ray is cast again after the up handlers, so a click is sent only if the point still leads to
// the object that was pressed.
void Engine::ClickAt(Vec2 screen) {
    PointerEventData e;
    e.position = e.pressPosition = screen;
    Object* hit = RaycastAt(screen);
    Object* down = HandlerUp<IPointerDownHandler>(hit);
    Object* click = HandlerUp<IPointerClickHandler>(hit);
    Object* up = HandlerUp<IPointerUpHandler>(hit);
    // An object with only a click handler must still count as pressed, hence the fallback. If the
    // nearest down handler and the nearest click handler are on different objects, the down one is
    // recorded and no click follows.
    Ref<Object> pressed(down ? down : click ? click : up);
    Send<IPointerDownHandler>(down, [&](IPointerDownHandler& h) { h.OnPointerDown(e); });
    Send<IPointerUpHandler>(pressed.get(), [&](IPointerUpHandler& h) { h.OnPointerUp(e); });
    Object* releasedOn = HandlerUp<IPointerClickHandler>(RaycastAt(screen));
    if (pressed && releasedOn == pressed.get())
        Send<IPointerClickHandler>(pressed.get(), [&](IPointerClickHandler& h) { h.OnPointerClick(e); });
}

// press_ carries the gesture between calls: Down starts it, Move may turn it into a drag, Up ends
// it. A Move or Up without a press is ignored.
void Engine::DispatchPointer(const PointerInput& p) {
    ++pointerInputs_;
    PointerEventData e;
    e.position = p.position;
    e.pointerId = p.pointerId;
    switch (p.phase) {
        case PointerInput::Phase::Down: {
            Object* hit = RaycastAt(p.position);
            press_ = PressState{};
            press_.pressed = true;
            press_.pressPosition = press_.lastPosition = p.position;
            e.pressPosition = p.position;
            Object* down = HandlerUp<IPointerDownHandler>(hit);
            Object* click = HandlerUp<IPointerClickHandler>(hit);
            Object* up = HandlerUp<IPointerUpHandler>(hit);
            press_.pressObject = Ref<Object>(down ? down : click ? click : up);
            // The drag target is fixed at the press and does not change when the pointer moves
            // over other objects.
            press_.dragObject = Ref<Object>(HandlerUp<IDragHandler>(hit));
            Send<IPointerDownHandler>(down, [&](IPointerDownHandler& h) { h.OnPointerDown(e); });
            break;
        }
        case PointerInput::Phase::Move: {
            if (!press_.pressed) break;
            e.pressPosition = press_.pressPosition;
            e.delta = p.position - press_.lastPosition;
            press_.lastPosition = p.position;
            Object* drag = press_.dragObject.get();
            if (!drag) break;
            if (!press_.dragging) {
                const Vec2 d = p.position - press_.pressPosition;
                // Compared squared to spare a root: a move of (5, 6) gives 61, under 64, and stays
                // a press, while (6, 6) gives 72 and starts the drag.
                if (d.x * d.x + d.y * d.y < kDragThreshold * kDragThreshold) break;
                press_.dragging = true;
                Send<IBeginDragHandler>(drag, [&](IBeginDragHandler& h) { h.OnBeginDrag(e); });
            }
            // Fetched again from the Ref, since OnBeginDrag may have destroyed the object.
            Send<IDragHandler>(press_.dragObject.get(), [&](IDragHandler& h) { h.OnDrag(e); });
            break;
        }
        case PointerInput::Phase::Up: {
            if (!press_.pressed) break;
            e.pressPosition = press_.pressPosition;
            e.delta = p.position - press_.lastPosition;
            // The release works on a copy, with press_ already cleared before the first handler
            // runs.
            PressState was = press_;
            press_ = PressState{};
            Object* pressed = was.pressObject.get();
            Send<IPointerUpHandler>(pressed, [&](IPointerUpHandler& h) { h.OnPointerUp(e); });
            if (was.dragging)
                Send<IEndDragHandler>(was.dragObject.get(), [&](IEndDragHandler& h) { h.OnEndDrag(e); });
            Object* releasedOn = HandlerUp<IPointerClickHandler>(RaycastAt(p.position));
            // A pressed object destroyed by its up handler cannot match, as the ray skips dead
            // objects and the memory is not yet reused. A drag does not rule out a click:
            // releasing over the pressed object still sends one.
            if (pressed && releasedOn == pressed)
                Send<IPointerClickHandler>(pressed, [&](IPointerClickHandler& h) { h.OnPointerClick(e); });
            break;
        }
    }
}

// True when another step has something to do right away, as opposed to something that falls due
// later, which FramesUntilDue measures.
bool Engine::HasPendingWork() const {
    if (sceneRequested_ || framesRequested_ || !pointerQueue_.empty() || !keyQueue_.empty()) return true;
    // Time started or stopped since the frame began: what runs on game time looks again.
    if (Time::timeScale() != stepScale_) return true;
    for (auto& e : routines_)
        if (e->wait == RoutineEntry::Wait::Frame && !e->owner.expired()) return true;
    if (startsSeen_ == Object::activity()) return false;  // looked at since the last change
    for (Component* c : unstarted_)
        if (c->alive() && !c->started_ && c->isActiveAndEnabled()) return true;
    return false;
}

void Engine::RequestFrameIn(double seconds, bool unscaled) {
    std::optional<double>& due = unscaled ? dueUnscaled_ : dueScaled_;
    // The earliest request wins, kept apart for game time and real time because the two advance
    // differently.
    if (!due || seconds < *due) due = seconds;
}

// Counts the steps of dt until the first timer, wait or request falls due; empty when none can.
// With 0.05 s left and dt 0.02, 0.049999 / 0.02 is just under 2.5, so 3 frames. At half time scale
// the step is 0.01 and it takes 5. With game time stopped, scaled waits are left out.
std::optional<long> Engine::FramesUntilDue(float dt) const {
    std::optional<long> best;
    auto consider = [&](double remaining, bool unscaled) {
        const double step = static_cast<double>(dt) * (unscaled ? 1.0 : Time::timeScale());
        if (!(step > 0)) return;
        // The same test the step makes: due once at most 1e-6 s remain.
        const double frames = std::ceil((remaining - 1e-6) / step - 1e-9);
        // Clamped before anything uses it: at least one step is needed, and a huge wait must not
        // overflow the cast to long.
        const long n = static_cast<long>(std::clamp(frames, 1.0, 1e9));
        if (!best || n < *best) best = n;
    };
    for (const Timer& t : timers_)
        if (t.target) consider(t.remaining, false);
    for (auto& e : routines_)
        if (e->wait == RoutineEntry::Wait::Seconds && !e->owner.expired())
            consider(e->remaining, e->unscaled);
    if (dueScaled_) consider(*dueScaled_, false);
    if (dueUnscaled_) consider(*dueUnscaled_, true);
    // A sound device to let go after a silence.
    if (auto audio = Audio::Sink().SecondsUntilTick()) consider(*audio, true);
    return best;
}

// Wider than HasPendingWork: timers and waiting routines count even when they are far from due. A
// game-time request counts only while time moves.
bool Engine::Busy() const {
    if (HasPendingWork() || !timers_.empty()) return true;
    if (dueScaled_ && Time::timeScale() > 0) return true;
    if (dueUnscaled_) return true;
    return RoutineCount() > 0;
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
