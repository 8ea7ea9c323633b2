#pragma once
#include <functional>
#include <vector>

#include "engine/Object.hpp"

namespace game {

// Something on screen that Escape closes. Escape closes one thing: the newest open overlay,
// else a figure held from the keyboard, else the newest open panel.
class Closable : public engine::Component {
  public:
    enum class Layer { Panel = 0, HeldFigure = 1, Overlay = 2 };

    // Configured: which layer, and what closing does (hide the panel, skip the video, ...).
    Layer layer = Layer::Panel;
    std::function<void()> close;

    // The open closable Escape reaches first, or null when nothing is open.
    static Closable* Top();
    // The newest open closable of the panel layer, or null: overlays and held figures are
    // not panels.
    static Closable* TopPanel();
    // Closes Top(); false when nothing was open.
    static bool CloseTop();

  protected:
    void OnEnable() override;
    void OnDisable() override;

  private:
    static std::vector<Closable*>& Open();
};

}  // namespace game
