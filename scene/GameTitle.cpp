#include "scene/GameTitle.hpp"

#include "records/UserProgress.hpp"

namespace scene {

void GameTitle::Start() {
    Refresh();
    handle_ = game::UserProgress::Current().ProgressUpdate.Add(*this, [this] { Refresh(); });
}

void GameTitle::OnDestroy() { game::UserProgress::Current().ProgressUpdate.Remove(handle_); }

void GameTitle::Refresh() {
    auto* text = GetComponent<engine::Text>();
    if (!text) return;
    const auto id = game::UserProgress::Current().CurrentGameId().value_or("");
    auto it = titles.find(id);
    // An id without an entry in titles is shown as it is.
    text->text = it != titles.end() ? it->second : id;
}

}  // namespace scene
