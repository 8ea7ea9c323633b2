#pragma once
#include <vector>

#include "engine/Animator.hpp"
#include "engine/Object.hpp"
#include "engine/Ref.hpp"
#include "engine/UI.hpp"
#include "shell/BaseGameController.hpp"
#include "shell/GamePreset.hpp"
#include "ui/MonetizeButton.hpp"
#include "ui/PriceLabel.hpp"

namespace game {

// The carousel of games. Keeps exactly one game controller alive, created from the shown
// preset and named after it, and shows around it the paging controls, the restart button,
// the game-over panel and, for a game not yet bought, its price and purchase buttons. Sets
// the global time scale: game time is frozen while the shown game is locked or minimized.
// Lives on the scene object "GameSelector".
class GameSelector : public engine::Component {
  public:
    // Board size triggers of the controller's fieldAnimator.
    static const int BigField;
    static const int MiddleField;
    static const int SmallField;

    // Configured by the scene.
    std::vector<GamePresetRef> gamePresets;
    engine::Ref<engine::Object> navigation;
    engine::Ref<engine::Object> fieldBlocker;
    engine::Ref<engine::Button> next;
    engine::Ref<engine::Button> previous;
    std::vector<engine::Ref<engine::Toggle>> toggles;
    engine::Ref<engine::Object> restartButton;
    engine::Ref<PriceLabel> priceLabel;
    engine::Ref<MonetizeButton> monetizeButton;
    engine::Ref<engine::Object> gameOver;

    // Whether the shown game is free or bought.
    bool isGameAvailable = false;

    // Shows game 1: every start of the scene ends there.
    void startGame_();
    void OnNextClick();
    void OnPreviousClick();
    // Records the shown game as bought and shows it again, unlocked.
    void OnGamePurchased();
    void reward_purchaseGame();
    void OnGameOver();
    // true: shrinks the board and freezes game time; false: MaximizeCurrentGame.
    void MinimizeCurrentGame(bool minimize);
    void MaximizeCurrentGame();
    // Sets the time scale the shown game's state calls for: frozen while it is locked or
    // minimized, running otherwise. For screens that froze time and now close.
    void ApplyTimeScale();
    bool IsMinimized() const { return isMinimized; }

    int CurrentGameIndex() const { return currentGameIndex; }
    // A restart reloads the scene: the next first enable shows game `index` instead of
    // game 1, once. A new run still starts at game 1.
    static void ShowAfterReload(int index);
    BaseGameController* CurrentGame() const { return currentGame.get(); }

  protected:
    void Awake() override;
    void OnEnable() override;
    void Update() override;

  private:
    void UpdateCurrentGame();
    void ResetTriggers();
    void SetFieldTrigger(int id);
    const GamePreset* CurrentPreset() const;
    bool IsLocked(const GamePreset& preset) const;

    int currentGameIndex = 0;
    engine::Ref<BaseGameController> currentGame;
    bool firstEnableDone = false;
    bool isMinimized = false;
};

}  // namespace game
