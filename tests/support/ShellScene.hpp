#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/Engine.hpp"
#include "engine/UI.hpp"
#include "records/GameState.hpp"
#include "shell/BaseGameController.hpp"
#include "shell/GamePreset.hpp"
#include "shell/GameSelector.hpp"
#include "ui/CoinsCounter.hpp"
#include "ui/MonetizeButton.hpp"
#include "ui/PriceLabel.hpp"
#include "ui/ScoreCounter.hpp"

namespace shell_test {

// A stand-in game: a 3 x 3 board that follows the controllers' start-up protocol, rebuilds
// a saved board of the right size and otherwise starts fresh. Tests end it or score in it.
class TestGame : public game::BaseGameController {
  public:
    // Names of the games whose start-up ran, in order (reset by the fixture).
    static inline std::vector<std::string> started;

    std::shared_ptr<game::GameState> state;
    bool loadedSavedBoard = false;

    void AddScore(int points);
    // Saves the board so a later start rebuilds it.
    void SaveBoard(std::vector<std::int32_t> board);
    // A full board: the saved board is emptied, then the game-over operation runs.
    void EndGame();
    const game::Grid<engine::Ref<game::NumberedBrick>>& board() const { return field; }

  protected:
    void Start() override;
};

engine::TemplateRef<game::BaseGameController> TestGameTemplate();
game::GamePresetRef Preset(std::string name, game::Price price = {});

// Every object of the shell scene, looked up by name (the scene is rebuilt on restart).
struct Shell {
    engine::Ref<game::GameSelector> selector;
    engine::Ref<engine::Object> navigation, fieldBlocker, gameOver;
    engine::Ref<engine::Button> next, previous, restart;
    std::vector<engine::Ref<engine::Toggle>> toggles;
    engine::Ref<game::PriceLabel> priceLabel;
    engine::Ref<engine::Text> priceText;
    engine::Ref<engine::Object> coinIcon, adsIcon;
    engine::Ref<game::MonetizeButton> monetize;
    engine::Ref<engine::Button> buy, watchAds, getCoins;
    engine::Ref<engine::Object> loading;
    engine::Ref<engine::Text> coins, score, topScore;

    TestGame* game() const;
    std::vector<bool> toggleStates() const;
    static Shell Find();
};

// Registers the scene "Shell" with the carousel `presets` and builds it. `builds` counts the
// times the builder ran.
Shell LoadShell(engine::Engine& eng, std::vector<game::GamePresetRef> presets, int* builds = nullptr);

// The board animator: states "Big", "Middle", "Small" entered by the triggers of those names.
engine::AnimatorControllerRef BoardStates();

}  // namespace shell_test
