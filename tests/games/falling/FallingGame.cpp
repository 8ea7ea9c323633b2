/*
 * Places a falling-brick game in a TestWorld and drives it for the tests. The starting state
 * travels through the prefs: FromAscii writes a record under kGameId, Fresh deletes it, and both
 * then call Create, which builds the controller and runs one step of zero length so that it
 * starts. The record therefore has to be in place before Create. Afterwards keys and steps go
 * through the world, and checks read either the live controller or the record saved in the prefs.
 */
#include "FallingGame.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/Engine.hpp"
#include "engine/Prefs.hpp"
#include "services/basicControl.hpp"
#include "support/AsciiBoard.hpp"

namespace falling_testing {

using testing_support::TestWorld;

// A cell measures 100 x 100 units, so a 5 x 8 board is 500 x 800 and tests can work out positions
// from cell counts. A coin probability of 0 keeps chance coins out of the results.
game::FallingSetup TestSetup(game::Cell bricksCount, Controls controls) {
    game::FallingSetup setup;
    setup.bricksCount = bricksCount;
    setup.boardSize = {100.f * static_cast<float>(bricksCount.x), 100.f * static_cast<float>(bricksCount.y)};
    setup.boardPosition = {0, 0};
    setup.previewPosition = {0, 0};
    setup.controls = controls;
    setup.fallSpeed = 10;
    setup.moveDuration = 0.1f;
    setup.coinProbability = 0;
    setup.sounds = false;
    return setup;
}

FallingGame FallingGame::FromAscii(TestWorld& world, std::string_view picture, game::Cell current, int next,
                                   game::FallingSetup setup, int score, int topScore) {
    const game::Grid<int> board = testing_support::FromAscii(picture);
    // The picture decides the board size, so the setup is rebuilt for it and just the controls and
    // the three values below are carried over. Any other field a test changes is lost unless it is
    // copied here too.
    const game::FallingSetup base = setup;
    setup = TestSetup(board.size(), base.controls);
    setup.fallSpeed = base.fallSpeed;
    setup.moveDuration = base.moveDuration;
    setup.coinProbability = base.coinProbability;
    nlohmann::ordered_json record;
    record["score"] = score;
    record["topScore"] = topScore;
    record["field"] = testing_support::ToSavedBoard(board);
    // The cell is not checked against the picture, which lets a test store a brick that is missing
    // or off the board.
    record["currentBrick"] = {{"x", current.x}, {"y", current.y}};
    record["nextBrick"] = next;
    world.prefs().SetString(kGameId, record.dump());
    return Create(world, setup);
}

FallingGame FallingGame::Fresh(TestWorld& world, game::FallingSetup setup) {
    world.prefs().DeleteKey(kGameId);
    return Create(world, setup);
}

FallingGame FallingGame::Create(TestWorld& world, game::FallingSetup setup) {
    // A second game in the same world finds the manager of the first and does not add another.
    if (!engine::Find("basicManager"))
        engine::CreateObject("basicManager")->AddComponent<game::basicControl>();
    game::BaseGameController* base = engine::Instantiate(game::FallingGameTemplate(setup));
    auto* controller = dynamic_cast<game::GameController_2048Bricks*>(base);
    if (!controller) throw std::logic_error("the falling template builds no GameController_2048Bricks");
    // Named before the step below, so the controller already carries this name when it starts.
    controller->object().setName(kGameId);
    FallingGame game(world, controller);
    world.Step(1, 0.f);  // Start, with no time passing
    return game;
}

FallingGame::FallingGame(TestWorld& world, game::GameController_2048Bricks* controller)
    : world_(&world), controller_(controller) {
    // Captures the pointer to the count and not this: Create returns the FallingGame by value, so
    // the handler must not depend on the address of one particular object.
    controller->GameOver.Add([count = gameOvers_] { ++*count; });
}

void FallingGame::Key(engine::Key key) { world_->PressKey(key); }

// A frame without animation means "still falling" before the landing and "chain done" after it,
// and landed tells the two apart. It starts from the present state, so a call in the middle of a
// chain works too. A game over also counts as done; false means that maxSeconds ran out.
bool FallingGame::RunUntilChainDone(float maxSeconds, float dt) {
    const int overs = GameOvers();
    bool landed = controller_->IsAnimating();
    for (float t = 0; t < maxSeconds; t += dt) {
        world_->Step(1, dt);
        if (GameOvers() != overs) return true;
        if (controller_->IsAnimating())
            landed = true;
        else if (landed)
            return true;
    }
    return false;
}

void FallingGame::DropAndSettle() {
    Key(engine::Key::Down);
    EXPECT_TRUE(RunUntilChainDone());
}

std::string FallingGame::Ascii() const { return testing_support::ToAscii(Numbers()); }

int FallingGame::Score() const { return controller_->State()->Score(); }
int FallingGame::TopScore() const { return controller_->State()->TopScore(); }

// Parses the stored text anew at each call, so the result is a snapshot that later saves do not
// change. Without a record it is a default-constructed state.
std::shared_ptr<game::GameState2048Bricks> FallingGame::Saved() const {
    auto stored = std::make_shared<game::GameState2048Bricks>();
    if (world_->prefs().HasKey(kGameId)) stored->FromJson(world_->prefs().GetString(kGameId));
    return stored;
}

std::vector<int> FallingGame::SavedBoard() const {
    const std::vector<std::int32_t> field = Saved()->GetField();
    return {field.begin(), field.end()};
}

engine::Vec2 FallingGame::ColumnCenter(int i) const {
    const auto columns = controller_->Columns();
    if (i < 0 || i >= static_cast<int>(columns.size())) throw std::out_of_range("no such column");
    return columns[static_cast<size_t>(i)]->rect().worldCenter();
}

// Gives the engine one frame after the request, without letting time pass. controller_ keeps its
// old value, so methods that use the controller must not be called afterwards.
void FallingGame::Destroy() {
    if (controller_) engine::Destroy(&controller_->object());
    world_->Step(1, 0.f);
}

}  // namespace falling_testing
