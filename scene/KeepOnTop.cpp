#include "scene/KeepOnTop.hpp"

#include <vector>

#include "engine/Engine.hpp"

namespace scene {

void KeepOnTop::Update() {
    if (engine::Engine::Current().rootsVersion() != raisedAt_) RaiseAll();
}

void KeepOnTop::RaiseAll() {
    const engine::Engine& eng = engine::Engine::Current();
    const auto& roots = eng.roots();
    // Collected before any move, since SetAsLastSibling reorders the list being walked.
    std::vector<engine::Object*> kept;
    for (auto& r : roots)
        if (r->alive() && r->GetComponent<KeepOnTop>()) kept.push_back(r.get());
    const size_t n = roots.size();
    bool inPlace = true;
    for (size_t i = 0; inPlace && i < kept.size(); ++i) inPlace = roots[n - kept.size() + i].get() == kept[i];
    if (!inPlace)
        for (auto* k : kept) k->SetAsLastSibling();
    // Read after the moves, so their own version change triggers no further raise.
    raisedAt_ = eng.rootsVersion();
}

}  // namespace scene
