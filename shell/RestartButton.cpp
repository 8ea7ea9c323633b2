#include "shell/RestartButton.hpp"

#include "engine/Engine.hpp"
#include "engine/Log.hpp"
#include "engine/Prefs.hpp"
#include "engine/Time.hpp"
#include "engine/UI.hpp"
#include "records/UserProgress.hpp"
#include "shell/GameSelector.hpp"
#include "ui/LogLines.hpp"
#include "ui/SceneNames.hpp"

namespace game {
namespace {

constexpr const char* kSwipeSpeed = "game_2048_save_swipe";
constexpr const char* kTapSpeed = "game_2048_save_tap";

std::optional<float> SavedFloat(const char* key) {
    if (!engine::Prefs::HasKey(key)) return std::nullopt;
    return engine::Prefs::GetFloat(key);
}

void RestoreFloat(const char* key, const std::optional<float>& value) {
    if (value)
        engine::Prefs::SetFloat(key, *value);
    else
        engine::Prefs::DeleteKey(key);
}

// Shows game `page` again once the scene has reloaded, whose frame ends this one.
void ReloadOn(int page) {
    GameSelector::ShowAfterReload(page);
    engine::LoadScene(engine::Engine::Current().sceneName());
}

}  // namespace

void RestartButton::Start() {
    if (auto* button = GetComponent<engine::Button>()) button->onClick.Add(*this, [this] { OnClick(); });
}

void RestartButton::OnClick() {
    auto& progress = UserProgress::Current();
    const std::string id = progress.CurrentGameId().value_or("");
    auto state = progress.GetGameState<GameState>(id);
    if (!state) return;
    int page = 0;
    if (engine::Object* selectorObject = engine::Find(names::kGameSelector))
        if (auto* selector = selectorObject->GetComponent<GameSelector>())
            page = selector->CurrentGameIndex();
    wiped_ = Wiped{id,
                   state->ToJson(),
                   SavedFloat(kSwipeSpeed),
                   SavedFloat(kTapSpeed),
                   page,
                   engine::Time::frameCount(),
                   BaseGameController::KeptDeal(id)};
    // An empty board fits no board size, so the reloaded game starts a new one.
    state->SetField({});
    BaseGameController::ForgetDeal(id);
    progress.SaveGameState(id);
    progress.Save();
    // The reloaded scene shows the restarted game, not the start-up game; requested now,
    // carried out when the frame ends, so the lines below still run.
    ReloadOn(page);
    engine::Prefs::SetFloat(kSwipeSpeed, 1.0f);
    engine::Prefs::SetFloat(kTapSpeed, 1.0f);
    engine::Log::Write(logline::kRestartClick);
}

std::optional<RestartButton::Wiped> RestartButton::TakeWiped() {
    std::optional<Wiped> taken = std::move(wiped_);
    wiped_.reset();
    // Only the reload the restart asked for offers it back: a run that ended before it came
    // (its frames counted from the start again) leaves nothing to undo.
    const long since = engine::Time::frameCount() - (taken ? taken->frame : 0);
    if (taken && (since < 0 || since > kReloadFrames)) taken.reset();
    return taken;
}

void RestartButton::Undo(const Wiped& wiped) {
    auto& progress = UserProgress::Current();
    auto state = progress.GetGameState<GameState>(wiped.id);
    if (state && state->FromJson(wiped.record)) {
        progress.SaveGameState(wiped.id);
    } else {
        engine::Prefs::SetString(wiped.id, wiped.record);
    }
    progress.SetCurrentGameId(wiped.id);
    progress.Save();
    if (wiped.deal) BaseGameController::KeepDeal(wiped.id, *wiped.deal);
    RestoreFloat(kSwipeSpeed, wiped.swipeSpeed);
    RestoreFloat(kTapSpeed, wiped.tapSpeed);
    engine::Log::Write("restart undone: " + wiped.id);
    ReloadOn(wiped.page);
}

void RestartUndo::Start() {
    wiped_ = RestartButton::TakeWiped();
    if (undo)
        undo->onClick.Add(*this, [this] {
            if (!wiped_) return;
            const RestartButton::Wiped wiped = *wiped_;
            Hide();
            RestartButton::Undo(wiped);
        });
    if (!wiped_) {
        Hide();
        return;
    }
    left_ = kSeconds;
    for (auto& child : object().children()) child->SetActive(true);
    engine::Engine::Current().RequestFrames();
}

void RestartUndo::Update() {
    if (left_ <= 0) return;
    left_ -= engine::Time::unscaledDeltaTime();
    if (left_ > 0) {
        engine::Engine::Current().RequestFrames();
        return;
    }
    Hide();
}

void RestartUndo::Hide() {
    left_ = 0;
    wiped_.reset();
    for (auto& child : object().children()) child->SetActive(false);
}

}  // namespace game
