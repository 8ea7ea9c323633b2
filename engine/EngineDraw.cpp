#include <vector>

#include "engine/Engine.hpp"
#include "engine/UI.hpp"

// The draw walk: the scene into a display list, in tree order, with group alpha.
namespace engine {
namespace {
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

thread_local std::vector<DrawCommand> spareCommands;

}  // namespace

void RecycleDisplayList(DisplayList&& list) {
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

Color Engine::clearColor() const {
    for (auto& r : roots_)
        if (auto* cam = r->GetComponentInChildren<Camera>()) return cam->backgroundColor;
    return Color{0, 0, 0, 1};
}

}  // namespace engine
