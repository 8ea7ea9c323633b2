#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "board/Cell.hpp"
#include "board/Grid.hpp"
#include "engine/Ref.hpp"
#include "games/grouptap/rules/Rules.hpp"
#include "records/GameState.hpp"
#include "rules/GameLog.hpp"
#include "shell/BaseGameController.hpp"
#include "shell/NumberedBrick.hpp"

namespace game {

class PlaySfx;

// The group-tap merge game: a tap on a brick with an equal neighbour merges its whole group
// into the tapped brick, which grows by one; the bricks above fall, new bricks fall in from
// above, and the game ends when no two equal bricks touch. The rules' state is the truth:
// each tap is played by the rules at once, and the bricks then show the turn stage by stage.
class GameController_Get11 : public BaseGameController {
  public:
    // Configured by the game template.
    engine::Ref<PlaySfx> mergingSfx;

    // Read-only views for tests and the driver.
    // True while a turn runs, and for good once the game is over: taps are ignored then.
    bool IsAnimating() const { return isAnimating; }
    NumberedBrick* BrickAt(Cell c) const;
    const std::shared_ptr<GameState>& State() const { return gameState; }
    // The game as its rules hold it (already at the end of a turn that is still showing), and
    // its log: the seed and every tap since the board was dealt.
    const rules::grouptap::State& RulesState() const { return state; }
    const rules::GameLog& Log() const { return log; }
    // The rules' board, flattened like a saved board.
    std::vector<int> FieldNumbers() const override;
    // For the driver's state: "isAnimating" as [0] or [1]; it stays [1] once the game is over.
    std::vector<Extra> Extras() const override;
    std::string GameOverReason() const override { return "No two equal bricks touch"; }
    bool TakesBoardCursor() const override { return true; }

    // For tests: the numbers of the next new bricks (a fresh board's too, when set before the
    // controller starts), in the order they are drawn, instead of the game's own draws.
    void ScriptNumbers(std::deque<int> numbers) { script = std::move(numbers); }

  protected:
    void Start() override;

  private:
    using Completion = std::function<void()>;
    using TurnRef = std::shared_ptr<const rules::grouptap::Turn>;

    static int GetColorIndex(int number) { return number - 1; }
    rules::grouptap::Config GameConfig() const;
    // A seed for a new board, from the process's generator, so one seed reproduces a run.
    static std::uint64_t FreshSeed();
    rules::grouptap::NumberScript* Script() { return script.empty() ? nullptr : &script; }

    void DealGame();
    void SpawnStartingBricks();
    NumberedBrick* Spawn(Cell cell, int number);
    bool LoadGame();
    bool ResumeLog();
    void StartLogFromRecord();
    void SaveGame();
    void OnClick(Brick& brick);

    // The turn's stages, each started by the one before.
    void Merge(TurnRef turn, Completion done);
    void AnimateMerge(std::shared_ptr<std::vector<BrickPath>> paths, Completion done);
    void OnGroupArrived(TurnRef turn, Completion done);
    void OnMergeAnimated(engine::Ref<NumberedBrick> survivor, TurnRef turn, Completion done);
    void AwardCoin(const NumberedBrick* at);
    void Normalize(const std::vector<rules::grouptap::Fall>& falls, Completion done);
    void SpawnNewBricks(TurnRef turn, Completion done);
    void CheckGameOver(bool over);

    bool isAnimating = false;
    std::shared_ptr<GameState> gameState;
    rules::grouptap::State state;
    rules::GameLog log;
    rules::grouptap::NumberScript script;
};

}  // namespace game
