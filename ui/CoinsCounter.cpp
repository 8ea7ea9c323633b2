#include "ui/CoinsCounter.hpp"

#include <string>

#include "records/UserProgress.hpp"

namespace game {

void CoinsCounter::Start() {
    label = GetComponent<engine::Text>();
    OnProgressUpdate();
    progressHandle = UserProgress::Current().ProgressUpdate.Add(*this, [this] { OnProgressUpdate(); });
    subscribed = true;
}

void CoinsCounter::OnDestroy() {
    // The handle is valid only once Start has subscribed.
    if (subscribed) UserProgress::Current().ProgressUpdate.Remove(progressHandle);
}

void CoinsCounter::OnProgressUpdate() {
    if (label) label->text = std::to_string(UserProgress::Current().Coins());
}

}  // namespace game
