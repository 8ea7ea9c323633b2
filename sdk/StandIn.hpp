#pragma once
#include <functional>
#include <string>

#include "engine/Engine.hpp"
#include "engine/Math.hpp"
#include "engine/Object.hpp"
#include "engine/UI.hpp"

namespace sdk {

// What the game does around a stand-in's own screen when it opens: keeps it drawn above the
// game, pauses the game under it and lets Escape run `close`. Installed by the app.
struct OverlayHooks {
    std::function<void(engine::Object& root, std::function<void()> close)> opened;
};
void SetOverlayHooks(OverlayHooks hooks);

// The stand-ins' own object, "sdk", kept alive across scene loads: it owns their timers and
// their state for the life of the engine (a new engine starts them afresh).
class Host : public engine::Component {
  public:
    static Host& Get();
    // Runs `fn` after `realSeconds` of real time (0: next frame), unless the engine ends first.
    void After(float realSeconds, std::function<void()> fn);

    // Slot for each stand-in's state, created with the host.
    template <class T>
    T& State() {
        for (auto* c : states_)
            if (auto* t = dynamic_cast<T*>(c)) return *t;
        T* t = object().AddComponent<T>();
        states_.push_back(t);
        return *t;
    }

  private:
    std::vector<engine::Component*> states_;
};

// Building blocks of the stand-ins' screens: plain, fixed colours, the same display lists
// as the game.
engine::Object* OpenOverlay(const std::string& name, std::function<void()> close);
engine::Object* Box(const std::string& name, engine::Object* parent, engine::Vec2 pos, engine::Vec2 size,
                    engine::Color color, bool rounded = true);
engine::Text* Caption(engine::Object* parent, const std::string& name, const std::string& text, float size,
                      engine::Vec2 pos, engine::Vec2 box, engine::Color color = {1, 1, 1, 1});
engine::Button* PlainButton(engine::Object* parent, const std::string& name, const std::string& text,
                            engine::Vec2 pos, engine::Vec2 size);

}  // namespace sdk
