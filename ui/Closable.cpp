/*
 * Keeps one shared list of the enabled closables and closes the one on the highest layer, the
 * newest among equals.
 */
#include "ui/Closable.hpp"

#include <algorithm>

namespace game {

std::vector<Closable*>& Closable::Open() {
    static std::vector<Closable*> open;  // in order of opening
    return open;
}

void Closable::OnEnable() { Open().push_back(this); }

void Closable::OnDisable() { std::erase(Open(), this); }

Closable* Closable::Top() {
    Closable* top = nullptr;
    // The >= lets a later entry win a tie, so the newest of two overlays is picked.
    for (Closable* c : Open())
        if (!top || c->layer >= top->layer) top = c;
    return top;
}

Closable* Closable::TopPanel() {
    Closable* top = nullptr;
    for (Closable* c : Open())
        if (c->layer == Layer::Panel) top = c;
    return top;
}

bool Closable::CloseTop() {
    Closable* top = Top();
    if (!top) return false;
    // Without a configured action, closing means deactivating the object.
    if (top->close)
        top->close();
    else
        top->object().SetActive(false);
    return true;
}

}  // namespace game
