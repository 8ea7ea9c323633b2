#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/Math.hpp"
#include "engine/Rect.hpp"
#include "engine/Ref.hpp"
#include "engine/Routine.hpp"

namespace engine {

class Object;
class Engine;
class Graphic;

// A behaviour on an object. The engine calls Awake at creation (after the template set the
// configured fields), OnEnable on each enable, Start before the first Update, Update every
// frame, OnDisable on each disable and OnDestroy when the object or component is destroyed.
class Component : public Lifetime {
  public:
    ~Component() override = default;

    Object& object() const { return *object_; }
    Rect& rect() const;
    const std::string& name() const;
    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    bool isActiveAndEnabled() const;
    template <class T>
    T* GetComponent() const;

    // Starts a routine owned by this component's object; its first segment runs now.
    void StartRoutine(Routine r);
    // Ends every routine of this component's object silently.
    void StopRoutines();
    // This component as a drawn element, or null (a cheap test for the per-frame walks).
    const Graphic* AsGraphic() const { return graphic_; }

  protected:
    // A drawn element names itself at construction.
    void SetGraphic(const Graphic* g) { graphic_ = g; }
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

  private:
    friend class Object;
    friend class Engine;
    // Overridden by components that act every frame. Reaching this one means the component
    // has none, so the engine stops calling it (private: an override cannot call it).
    virtual void Update() { noUpdate_ = true; }

    Object* object_ = nullptr;
    const Graphic* graphic_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool live_ = false;  // OnEnable delivered and OnDisable not yet
    bool noUpdate_ = false;
};

// What a pointer handler is told.
struct PointerEventData {
    Vec2 position;       // logical screen, y up
    Vec2 pressPosition;  // where the press began
    Vec2 delta;          // movement since the last event
    int pointerId = 0;
};

class IPointerDownHandler {
  public:
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(const PointerEventData& e) = 0;
};
class IPointerUpHandler {
  public:
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(const PointerEventData& e) = 0;
};
class IPointerClickHandler {
  public:
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(const PointerEventData& e) = 0;
};
class IBeginDragHandler {
  public:
    virtual ~IBeginDragHandler() = default;
    virtual void OnBeginDrag(const PointerEventData& e) = 0;
};
class IDragHandler {
  public:
    virtual ~IDragHandler() = default;
    virtual void OnDrag(const PointerEventData& e) = 0;
};
class IEndDragHandler {
  public:
    virtual ~IEndDragHandler() = default;
    virtual void OnEndDrag(const PointerEventData& e) = 0;
};

// A scene object: name, tag, active flag, parent and ordered children, one rect and a list
// of components. The parent owns its children; the engine owns the roots.
class Object : public Lifetime {
  public:
    explicit Object(std::string name);
    ~Object() override;

    const std::string& name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }
    const std::string& tag() const { return tag_; }
    void setTag(std::string t) { tag_ = std::move(t); }

    bool activeSelf() const { return active_; }
    bool activeInHierarchy() const;
    void SetActive(bool on);

    Object* parent() const { return parent_; }
    int childCount() const { return static_cast<int>(children_.size()); }
    Object* child(int i) const { return children_[static_cast<size_t>(i)].get(); }
    const std::vector<std::unique_ptr<Object>>& children() const { return children_; }
    int siblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsLastSibling();
    void SetAsFirstSibling();
    // Moves this object under `newParent` (null: the scene root), keeping its rect values.
    void SetParent(Object* newParent);
    // Child by name, or a path of names separated by '/'.
    Object* FindChild(std::string_view path) const;

    Rect& rect() { return rect_; }
    const Rect& rect() const { return rect_; }
    // Group alpha: multiplies into everything drawn by this object and its children.
    float alpha() const { return alpha_; }
    void setAlpha(float a) { alpha_ = a; }

    template <class T, class... A>
    T* AddComponent(A&&... args) {
        auto c = std::make_unique<T>(std::forward<A>(args)...);
        T* raw = c.get();
        Attach(std::move(c));
        return raw;
    }
    template <class T>
    T* GetComponent() const {
        for (auto& c : components_)
            if (c->alive())
                if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy()) return nullptr;
        if (auto* t = GetComponent<T>()) return t;
        for (auto& ch : children_)
            if (auto* t = ch->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy()) return;
        for (auto& c : components_)
            if (c->alive())
                if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        for (auto& ch : children_) ch->GetComponentsInChildren<T>(out, includeInactive);
    }
    template <class T>
    T* GetComponentInParent() const {
        for (const Object* o = this; o; o = o->parent_)
            if (auto* t = o->GetComponent<T>()) return t;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    bool keptAlive() const { return keepAlive_; }

    // Counts changes to what decides which components are active and may start (active
    // flags, parents, enabled flags, wake-ups, new components): equal counts, same answers.
    static std::uint64_t activity() { return activity_; }
    static void ActivityChanged() { ++activity_; }

  private:
    friend class Engine;
    friend class Component;
    void Attach(std::unique_ptr<Component> c);
    void Activate();    // awake and enable what became active
    void Deactivate();  // disable what became inactive
    void MarkDead();    // OnDisable/OnDestroy for the subtree, tokens dropped

    std::string name_;
    std::string tag_;
    bool active_ = true;
    bool keepAlive_ = false;
    float alpha_ = 1;
    Object* parent_ = nullptr;
    // Whether this object and all above it are active, as of activeAt_ (the walks ask often).
    mutable std::uint64_t activeAt_ = 0;
    mutable bool activeChain_ = false;
    bool ActiveChain() const;
    static inline std::uint64_t activity_ = 1;
    std::vector<std::unique_ptr<Object>> children_;
    std::vector<std::unique_ptr<Component>> components_;
    Rect rect_{*this};
};

template <class T>
T* Component::GetComponent() const {
    return object_->GetComponent<T>();
}

}  // namespace engine
