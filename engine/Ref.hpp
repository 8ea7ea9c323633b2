#pragma once
#include <cstddef>
#include <memory>
#include <type_traits>

namespace engine {

// Something that can die: objects and components. A destroyed thing drops its token at
// once, so every Ref to it reads null from then on, although its memory lives to the end
// of the frame.
class Lifetime {
  public:
    Lifetime() : token_(std::make_shared<char>(0)) {}
    Lifetime(const Lifetime&) = delete;
    Lifetime& operator=(const Lifetime&) = delete;
    virtual ~Lifetime() = default;
    bool alive() const { return token_ != nullptr; }
    std::weak_ptr<void> token() const { return token_; }

  protected:
    void Kill() { token_.reset(); }

  private:
    std::shared_ptr<char> token_;
};

// Weak handle to an object or component. Every reference kept across frames is a Ref.
template <class T>
class Ref {
  public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : ptr_(p) {
        if (p) token_ = static_cast<const Lifetime*>(p)->token();
    }
    template <class U>
    requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& o) : Ref(static_cast<T*>(o.get())) {}

    T* get() const { return (ptr_ && !token_.expired()) ? ptr_ : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    template <class U>
    bool operator==(const Ref<U>& o) const {
        return get() == o.get();
    }
    bool operator==(const T* p) const { return get() == p; }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }

    template <class U>
    Ref<U> As() const {
        return Ref<U>(dynamic_cast<U*>(get()));
    }

  private:
    std::weak_ptr<void> token_;
    T* ptr_ = nullptr;
};

}  // namespace engine
