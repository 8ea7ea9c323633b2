#include "GroupTapGame.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <utility>

#include "engine/Engine.hpp"
#include "engine/Prefs.hpp"
#include "records/GameState.hpp"
#include "services/basicControl.hpp"
#include "support/AsciiBoard.hpp"

namespace grouptap_testing {

using testing_support::TestWorld;

game::GroupTapSetup TestSetup(game::Cell bricksCount) {
    game::GroupTapSetup setup;
    setup.bricksCount = bricksCount;
    setup.boardSize = {100.f * static_cast<float>(bricksCount.x), 100.f * static_cast<float>(bricksCount.y)};
    setup.boardPosition = {0, 0};
    // At 60 frames per second 0.1 s is about six frames.
    setup.moveDuration = 0.1f;
    setup.coinProbability = 0;
    return setup;
}

GroupTapGame GroupTapGame::FromAscii(TestWorld& world, std::string_view picture, game::GroupTapSetup setup,
                                     int score, int topScore) {
    const game::Grid<int> board = testing_support::FromAscii(picture);
    // The picture decides the cell count and board size; of the caller's setup only the move
    // duration and coin probability survive.
    const game::GroupTapSetup sized = [&] {
        game::GroupTapSetup s = TestSetup(board.size());
        s.moveDuration = setup.moveDuration;
        s.coinProbability = setup.coinProbability;
        return s;
    }();
    nlohmann::ordered_json record;
    record["score"] = score;
    record["topScore"] = topScore;
    record["field"] = testing_support::ToSavedBoard(board);
    world.prefs().SetString(kGameId, record.dump());
    return Create(world, sized);
}

GroupTapGame GroupTapGame::Fresh(TestWorld& world, game::GroupTapSetup setup, std::deque<int> scripted) {
    world.prefs().DeleteKey(kGameId);
    return Create(world, setup, std::move(scripted));
}

GroupTapGame GroupTapGame::Create(TestWorld& world, game::GroupTapSetup setup, std::deque<int> scripted) {
    if (!engine::Find("basicManager"))
        engine::CreateObject("basicManager")->AddComponent<game::basicControl>();
    game::BaseGameController* base = engine::Instantiate(game::GroupTapGameTemplate(setup));
    auto* controller = dynamic_cast<game::GameController_Get11*>(base);
    if (!controller) throw std::logic_error("the group-tap template builds no GameController_Get11");
    // The selector names a game after its preset before it starts; the name keys its state.
    controller->object().setName(kGameId);
    if (!scripted.empty()) controller->ScriptNumbers(std::move(scripted));
    GroupTapGame game(world, controller);
    world.Step();  // Start
    return game;
}

GroupTapGame::GroupTapGame(TestWorld& world, game::GameController_Get11* controller)
    : world_(&world), controller_(controller) {
    // The handler holds the shared counter rather than this, so the count stays right when the
    // wrapper is returned or moved.
    controller->GameOver.Add([count = gameOvers_] { ++*count; });
}

void GroupTapGame::Tap(int x, int y) {
    game::NumberedBrick* brick = controller_->BrickAt({x, y});
    // A failed assert leaves only this function; the calling test runs on unless it checks for
    // failures itself.
    ASSERT_NE(brick, nullptr) << "no brick at (" << x << ", " << y << ")";
    world_->Tap(brick->object());
}

void GroupTapGame::RunUntilIdle(float dt) { EXPECT_TRUE(world_->RunUntilIdle(60.f, dt)); }

std::string GroupTapGame::Ascii() const { return testing_support::ToAscii(Numbers()); }

int GroupTapGame::Score() const { return controller_->State()->Score(); }
int GroupTapGame::TopScore() const { return controller_->State()->TopScore(); }

bool GroupTapGame::HasSavedRecord() const { return world_->prefs().HasKey(kGameId); }

std::vector<int> GroupTapGame::SavedBoard() const {
    game::GameState stored;
    stored.FromJson(world_->prefs().GetString(kGameId));
    const std::vector<std::int32_t> field = stored.GetField();
    return {field.begin(), field.end()};
}

std::string GroupTapGame::SavedLog() const {
    game::GameState stored;
    stored.FromJson(world_->prefs().GetString(kGameId));
    return stored.GetLog().dump();
}

void GroupTapGame::Destroy() {
    if (controller_) engine::Destroy(&controller_->object());
    world_->Step();
}

}  // namespace grouptap_testing
