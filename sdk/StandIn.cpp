#include "sdk/StandIn.hpp"

#include <memory>

#include "engine/Routine.hpp"
#include "engine/Sprite.hpp"

namespace sdk {
namespace {

OverlayHooks& Hooks() {
    static OverlayHooks hooks;
    return hooks;
}

engine::Ref<Host>& TheHost() {
    static engine::Ref<Host> host;
    return host;
}

// `fn` is taken by value so that it lives in the coroutine's frame across the wait. Zero or less
// still waits for the next frame, so `fn` never runs inside the caller's own call to After.
engine::Routine Later(float seconds, std::function<void()> fn) {
    if (seconds > 0)
        co_await engine::RealSeconds{seconds};
    else
        co_await engine::NextFrame{};
    fn();
}

const engine::SpriteRef& Rounded() {
    static const engine::SpriteRef s =
        engine::MakeShapeSprite("sdk.rounded", engine::SpriteShape::RoundedRect, 0.18f);
    return s;
}

}  // namespace

void SetOverlayHooks(OverlayHooks hooks) { Hooks() = std::move(hooks); }

Host& Host::Get() {
    auto& host = TheHost();
    // Empty on first use and again under a new engine; the object built then is marked to outlive
    // scene loads.
    if (!host) {
        engine::Object* o = engine::CreateObject("sdk");
        engine::DontDestroyOnLoad(o);
        host = o->AddComponent<Host>();
    }
    return *host;
}

void Host::After(float realSeconds, std::function<void()> fn) {
    StartRoutine(Later(realSeconds, std::move(fn)));
}

engine::Object* Box(const std::string& name, engine::Object* parent, engine::Vec2 pos, engine::Vec2 size,
                    engine::Color color, bool rounded) {
    engine::Object* o = engine::CreateObject(name, parent);
    o->rect().setAnchors({0.5f, 0.5f});
    o->rect().setAnchoredPosition(pos);
    o->rect().setSizeDelta(size);
    auto* img = o->AddComponent<engine::Image>();
    img->color = color;
    if (rounded) img->sprite = Rounded();
    return o;
}

engine::Text* Caption(engine::Object* parent, const std::string& name, const std::string& text, float size,
                      engine::Vec2 pos, engine::Vec2 box, engine::Color color) {
    engine::Object* o = engine::CreateObject(name, parent);
    o->rect().setAnchors({0.5f, 0.5f});
    o->rect().setAnchoredPosition(pos);
    o->rect().setSizeDelta(box);
    auto* t = o->AddComponent<engine::Text>();
    t->text = text;
    t->fontSize = size;
    t->color = color;
    return t;
}

engine::Button* PlainButton(engine::Object* parent, const std::string& name, const std::string& text,
                            engine::Vec2 pos, engine::Vec2 size) {
    engine::Object* o = Box(name, parent, pos, size, {0.95f, 0.95f, 0.97f, 1});
    // The label scales with the button: a height of 68 gives a font size of 27.2.
    Caption(o, "Text", text, size.y * 0.4f, {0, 0}, size, {0.1f, 0.1f, 0.14f, 1})->bold = true;
    return o->AddComponent<engine::Button>();
}

engine::Object* OpenOverlay(const std::string& name, std::function<void()> close) {
    engine::Object* root = engine::CreateObject(name);
    root->rect().Apply(engine::RectLayout::Stretch());
    auto* shade = root->AddComponent<engine::Image>();
    shade->color = {0.05f, 0.05f, 0.08f, 0.94f};  // takes every tap meant for the game under it
    // Without a hook the overlay still opens but `close` is dropped, so a caller must also wire it
    // to a button of its own.
    if (Hooks().opened) Hooks().opened(*root, std::move(close));
    return root;
}

}  // namespace sdk
