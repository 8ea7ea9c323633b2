#include "shell/GameSelector.hpp"

#include <optional>
#include <string>

#include "board/Saturate.hpp"
#include "engine/Engine.hpp"
#include "engine/Log.hpp"
#include "engine/Time.hpp"
#include "records/FinishedGames.hpp"
#include "records/UserProgress.hpp"
#include "shell/Runtime.hpp"
#include "ui/LogLines.hpp"
#include "ui/SceneNames.hpp"

namespace game {

const int GameSelector::BigField = engine::Animator::StringToHash("Big");
const int GameSelector::MiddleField = engine::Animator::StringToHash("Middle");
const int GameSelector::SmallField = engine::Animator::StringToHash("Small");

namespace {
// Set by a restart, taken by the reloaded scene's selector; never stored.
std::optional<int> afterReload;

bool HasMoves(const GameState& state) {
    const auto& log = state.GetLog();
    if (!log.is_object()) return false;
    auto moves = log.find("moves");
    return moves != log.end() && moves->is_array() && !moves->empty();
}

void Show(const engine::Ref<engine::Object>& obj, bool on) {
    if (obj) obj->SetActive(on);
}
template <class T>
void ShowObjectOf(const engine::Ref<T>& component, bool on) {
    if (component) component->object().SetActive(on);
}
}  // namespace

void GameSelector::Awake() {
    const auto& savedId = UserProgress::Current().CurrentGameId();
    currentGameIndex = 0;
    if (savedId && !savedId->empty())
        for (size_t i = 0; i < gamePresets.size(); ++i)
            if (gamePresets[i] && gamePresets[i]->name == *savedId) {
                currentGameIndex = static_cast<int>(i);
                break;
            }
    UpdateCurrentGame();
    if (next) next->onClick.Add(*this, [this] { OnNextClick(); });
    if (previous) previous->onClick.Add(*this, [this] { OnPreviousClick(); });
    if (monetizeButton) monetizeButton->PurchaseComplete.Add(*this, [this] { OnGamePurchased(); });
}

void GameSelector::OnEnable() {
    if (firstEnableDone) return;
    firstEnableDone = true;
    startGame_();
}

void GameSelector::startGame_() {
    engine::Log::Write(logline::kCurrent + std::to_string(currentGameIndex));
    // Game 1; a one-game carousel has only game 0 to show. A restart stays in its game.
    const int count = static_cast<int>(gamePresets.size());
    currentGameIndex = count > 1 ? 1 : 0;
    if (afterReload && *afterReload >= 0 && *afterReload < count) currentGameIndex = *afterReload;
    afterReload.reset();
    UpdateCurrentGame();
}

void GameSelector::ShowAfterReload(int index) { afterReload = index; }

const GamePreset* GameSelector::CurrentPreset() const {
    if (currentGameIndex < 0 || currentGameIndex >= static_cast<int>(gamePresets.size())) return nullptr;
    return gamePresets[static_cast<size_t>(currentGameIndex)].get();
}

void GameSelector::UpdateCurrentGame() {
    const GamePreset* preset = CurrentPreset();
    if (!preset) return;

    if (currentGame) {
        // A game played on, or over, deals anew when it is back; one only dealt comes back.
        const std::string& id = currentGame->name();
        auto state = UserProgress::Current().GetGameState<GameState>(id);
        const bool over = gameOver && gameOver->activeSelf();
        if (over || (state && (!state->GetField().empty() || HasMoves(*state))))
            BaseGameController::ForgetDeal(id);
        engine::Destroy(&currentGame->object());
    }
    currentGame = engine::Instantiate(preset->gamePrefab, nullptr);
    if (currentGame) currentGame->object().setName(preset->name);

    for (size_t i = 0; i < toggles.size(); ++i)
        if (toggles[i]) toggles[i]->SetIsOn(static_cast<int>(i) == currentGameIndex);

    Show(gameOver, false);

    const bool available = preset->price.value < 1 || UserProgress::Current().IsItemPurchased(preset->name);
    isGameAvailable = available;

    engine::Time::setTimeScale(available ? 1.f : 0.f);

    ShowObjectOf(priceLabel, !available);
    ShowObjectOf(monetizeButton, !available);
    Show(restartButton, available);
    Show(fieldBlocker, !available);

    if (available) {
        if (currentGame) currentGame->GameOver.Add(*this, [this] { OnGameOver(); });
        return;
    }

    // Copies: a completed purchase below re-enters this function and may change the carousel.
    const std::string item = preset->name;
    const Price price = preset->price;
    if (priceLabel) priceLabel->SetPrice(item, price);
    ResetTriggers();
    SetFieldTrigger(MiddleField);
    // May complete the purchase at once, which shows the game again, unlocked, from inside
    // this call; nothing but the log line below runs after it.
    if (monetizeButton) monetizeButton->SetPrice(item, price);
    engine::Log::Write(std::string("isGameAvailable : ") + (isGameAvailable ? "true" : "false"));
}

void GameSelector::OnNextClick() {
    engine::Log::Write(logline::kCurrent + std::to_string(currentGameIndex));
    const int count = static_cast<int>(gamePresets.size());
    if (count == 0) return;
    currentGameIndex = (currentGameIndex + 1) % count;
    UpdateCurrentGame();
}

void GameSelector::OnPreviousClick() {
    const int count = static_cast<int>(gamePresets.size());
    if (count == 0) return;
    currentGameIndex -= 1;
    if (currentGameIndex < 0) currentGameIndex += count;
    UpdateCurrentGame();
}

void GameSelector::OnGamePurchased() {
    const GamePreset* preset = CurrentPreset();
    if (!preset) return;
    UserProgress::Current().OnItemPurchased(preset->name);
    UpdateCurrentGame();
}

void GameSelector::reward_purchaseGame() { OnGamePurchased(); }

void GameSelector::OnGameOver() {
    if (currentGame)
        if (auto state = UserProgress::Current().GetGameState<GameState>(currentGame->name()))
            FinishedGames::Record(
                currentGame->name(), state->Score(),
                Runtime::Running() ? Runtime::Current().Today() : FinishedGames::LocalDate());
    ResetTriggers();
    SetFieldTrigger(MiddleField);
    Show(fieldBlocker, true);
    Show(restartButton, false);
    Show(gameOver, true);
}

void GameSelector::MinimizeCurrentGame(bool minimize) {
    if (!minimize) {
        MaximizeCurrentGame();
        return;
    }
    isMinimized = true;
    engine::Time::setTimeScale(0);
    ResetTriggers();
    SetFieldTrigger(SmallField);
    Show(navigation, false);
    Show(restartButton, false);
}

bool GameSelector::IsLocked(const GamePreset& preset) const {
    const std::string& id = currentGame ? currentGame->name() : preset.name;
    return preset.price.value >= 1 && !UserProgress::Current().IsItemPurchased(id);
}

void GameSelector::MaximizeCurrentGame() {
    isMinimized = false;
    const GamePreset* preset = CurrentPreset();
    const bool locked = preset && IsLocked(*preset);
    const bool over = gameOver && gameOver->activeSelf();
    if (locked || over) {
        // The time scale stays as it is: frozen while locked, running after a game over.
        ResetTriggers();
        SetFieldTrigger(MiddleField);
        Show(navigation, true);
        Show(fieldBlocker, true);
        return;
    }
    engine::Time::setTimeScale(1);
    ResetTriggers();
    SetFieldTrigger(BigField);
    Show(navigation, true);
    Show(restartButton, true);
}

void GameSelector::ApplyTimeScale() {
    const GamePreset* preset = CurrentPreset();
    const bool locked = preset && IsLocked(*preset);
    engine::Time::setTimeScale(locked || isMinimized ? 0.f : 1.f);
}

void GameSelector::ResetTriggers() {
    if (!currentGame || !currentGame->fieldAnimator) return;
    currentGame->fieldAnimator->ResetTrigger(BigField);
    currentGame->fieldAnimator->ResetTrigger(MiddleField);
    currentGame->fieldAnimator->ResetTrigger(SmallField);
}

void GameSelector::SetFieldTrigger(int id) {
    if (currentGame && currentGame->fieldAnimator) currentGame->fieldAnimator->SetTrigger(id);
}

void GameSelector::Update() {
    // At most one shortcut per frame, in this order.
    if (engine::Input::GetKeyDown(engine::Key::A)) {
        OnGamePurchased();
    } else if (engine::Input::GetKeyDown(engine::Key::C)) {
        auto& progress = UserProgress::Current();
        progress.SetCoins(SaturatingAdd(progress.Coins(), 500));
    } else if (engine::Input::GetKeyDown(engine::Key::F)) {
        if (engine::Object* obj = engine::Find(names::kThemeOffer))
            if (auto* button = obj->GetComponent<MonetizeButton>()) button->reward_themePurchase();
    }
}

}  // namespace game
