#include <algorithm>

#include "engine/Engine.hpp"

// Objects and components: creation, waking, the tree, finding and destroying.
namespace engine {

// ---------------------------------------------------------------- Component

Rect& Component::rect() const { return object_->rect(); }
const std::string& Component::name() const { return object_->name(); }

bool Component::isActiveAndEnabled() const {
    return alive() && enabled_ && awoken_ && object_->activeInHierarchy();
}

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

bool Object::ActiveChain() const {
    if (activeAt_ != activity_) {
        activeChain_ = active_ && (!parent_ || parent_->ActiveChain());
        activeAt_ = activity_;
    }
    return activeChain_;
}

bool Object::activeInHierarchy() const { return ActiveChain() && alive(); }

void Object::Attach(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    raw->object_ = this;
    components_.push_back(std::move(c));
    Engine::Current().Register(raw);
}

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

int Object::siblingIndex() const {
    const auto& list = parent_ ? parent_->children_ : Engine::Current().roots();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == this) return static_cast<int>(i);
    return -1;
}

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

void Object::SetAsLastSibling() { SetSiblingIndex(1 << 30); }
void Object::SetAsFirstSibling() { SetSiblingIndex(0); }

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

Object* Engine::CreateObject(std::string name, Object* parent) {
    auto obj = std::make_unique<Object>(std::move(name));
    Object* raw = obj.get();
    raw->parent_ = parent;
    if (!parent) ++rootsChanges_;
    (parent ? parent->children_ : roots_).push_back(std::move(obj));
    return raw;
}

namespace {
Object* FindIn(const std::vector<std::unique_ptr<Object>>& list, std::string_view name) {
    for (auto& o : list) {
        if (!o->alive()) continue;
        if (o->name() == name) return o.get();
        if (Object* f = FindIn(o->children(), name)) return f;
    }
    return nullptr;
}
}  // namespace

Object* Engine::Find(std::string_view nameOrPath) const {
    const size_t slash = nameOrPath.find('/');
    if (slash == std::string_view::npos) return FindIn(roots_, nameOrPath);
    Object* first = FindIn(roots_, nameOrPath.substr(0, slash));
    return first ? first->FindChild(nameOrPath.substr(slash + 1)) : nullptr;
}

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

void Engine::Destroy(Object* obj) {
    if (!obj || !obj->alive()) return;
    obj->MarkDead();
    DestroyNow(obj);
}

void Engine::DestroyNow(Object* obj) {
    auto& list = obj->parent_ ? obj->parent_->children_ : roots_;
    auto it = std::find_if(list.begin(), list.end(), [obj](auto& p) { return p.get() == obj; });
    if (it != list.end()) {
        if (!obj->parent_) ++rootsChanges_;
        graveyard_.push_back(std::move(*it));
        list.erase(it);
    }
}

void Engine::Destroy(Object* obj, float delaySeconds) {
    if (!obj || !obj->alive()) return;
    timers_.push_back({delaySeconds, Ref<Object>(obj)});
}

void Engine::DontDestroyOnLoad(Object* obj) {
    if (!obj) return;
    if (obj->parent_) obj->SetParent(nullptr);
    obj->keepAlive_ = true;
}

namespace detail {
void BeginBuild() { Engine::Current().BeginBuild(); }
void EndBuild() { Engine::Current().EndBuild(); }
Object* NewObject(std::string name, Object* parent) {
    return Engine::Current().CreateObject(std::move(name), parent);
}
}  // namespace detail

}  // namespace engine
