#pragma once
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "engine/Ref.hpp"

namespace engine {

// An ordered list of listeners. Raising is safe while listeners are added or removed: a
// listener added during a raise is first called by the next raise, a removed one at once
// stops being called. Listeners added with an owner are dropped when the owner dies.
template <class... Args>
class Event {
  public:
    using Handle = long;
    using Fn = std::function<void(Args...)>;

    Handle Add(Fn fn) { return Push(std::move(fn), {}, false); }
    Handle Add(const Lifetime& owner, Fn fn) { return Push(std::move(fn), owner.token(), true); }

    void Remove(Handle h) {
        for (auto& l : listeners_)
            if (l->id == h) l->removed = true;
        Prune();
    }
    void RemoveAll() {
        for (auto& l : listeners_) l->removed = true;
        listeners_.clear();
    }

    bool HasListeners() const {
        return std::any_of(listeners_.begin(), listeners_.end(), [](auto& l) { return Live(*l); });
    }
    int Count() const {
        return static_cast<int>(
            std::count_if(listeners_.begin(), listeners_.end(), [](auto& l) { return Live(*l); }));
    }

    void Raise(Args... args) {
        auto snapshot = listeners_;
        for (auto& l : snapshot)
            if (Live(*l)) l->fn(args...);
        Prune();
    }

  private:
    struct Listener {
        Handle id;
        Fn fn;
        std::weak_ptr<void> owner;
        bool owned;
        bool removed = false;
    };
    static bool Live(const Listener& l) { return !l.removed && (!l.owned || !l.owner.expired()); }
    static Handle NextId() {
        static Handle next = 1;
        return next++;
    }
    Handle Push(Fn fn, std::weak_ptr<void> owner, bool owned) {
        Prune();
        Handle id = NextId();
        listeners_.push_back(
            std::make_shared<Listener>(Listener{id, std::move(fn), std::move(owner), owned}));
        return id;
    }
    void Prune() {
        std::erase_if(listeners_, [](auto& l) { return !Live(*l); });
    }

    std::vector<std::shared_ptr<Listener>> listeners_;
};

}  // namespace engine
