#pragma once
#include <functional>
#include <memory>
#include <string>

#include "engine/Object.hpp"
#include "engine/Rect.hpp"

namespace engine {

// A named builder: the root rect layout (readable without building) and a function that
// adds the components and children and sets their configured fields. Awake and OnEnable of
// everything it adds run when the outermost build finishes, so fields are set by then.
template <class T>
struct Template {
    std::string name;
    RectLayout layout;
    std::function<T*(Object& root)> build;
};

template <class T>
using TemplateRef = std::shared_ptr<const Template<T>>;

template <class T>
TemplateRef<T> MakeTemplate(std::string name, RectLayout layout, std::function<T*(Object&)> build) {
    return std::make_shared<const Template<T>>(Template<T>{std::move(name), layout, std::move(build)});
}

namespace detail {
void BeginBuild();
void EndBuild();
Object* NewObject(std::string name, Object* parent);
}  // namespace detail

// Creates a copy of the template under `parent` (null: the scene root), named after it.
template <class T>
T* Instantiate(const Template<T>& t, Object* parent = nullptr) {
    detail::BeginBuild();
    Object* root = detail::NewObject(t.name, parent);
    root->rect().Apply(t.layout);
    T* result = t.build ? t.build(*root) : nullptr;
    detail::EndBuild();
    return result;
}

template <class T>
T* Instantiate(const TemplateRef<T>& t, Object* parent = nullptr) {
    return t ? Instantiate(*t, parent) : nullptr;
}

}  // namespace engine
