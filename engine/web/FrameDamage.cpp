#include "engine/web/FrameDamage.hpp"

namespace engine::web {

bool SameDrawing(const DrawCommand& a, const DrawCommand& b) {
    return a.kind == b.kind && a.corners == b.corners && a.color == b.color && a.sprite == b.sprite &&
           a.text == b.text && a.fontSize == b.fontSize && a.textScale == b.textScale && a.align == b.align &&
           a.bold == b.bold;
}

std::vector<DamageRect> FrameDamage(const DisplayList* previous, const DisplayList& next) {
    const DamageRect screen{0, 0, kScreenWidth, kScreenHeight};
    if (!previous || !(previous->clear == next.clear) || previous->commands.size() != next.commands.size())
        return {screen};
    for (size_t i = 0; i < next.commands.size(); ++i)
        if (!SameDrawing(previous->commands[i], next.commands[i])) return {screen};
    return {};
}

}  // namespace engine::web
