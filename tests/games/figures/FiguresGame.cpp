#include "FiguresGame.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <utility>

#include "engine/Engine.hpp"
#include "services/basicControl.hpp"
#include "support/AsciiBoard.hpp"

namespace figures_testing {

using testing_support::TestWorld;

game::FiguresSetup TestSetup(game::Cell bricksCount) {
    game::FiguresSetup setup;
    // The carousel's cell size, whatever the board's count.
    const float cell = setup.boardSize.x / static_cast<float>(setup.bricksCount.x);
    // The cell size above must be taken before this overwrites the default count. A 5 by 5 board
    // then comes out half as wide as a 10 by 10 one, with cells of the same size.
    setup.bricksCount = bricksCount;
    setup.boardSize = {cell * static_cast<float>(bricksCount.x), cell * static_cast<float>(bricksCount.y)};
    setup.coinProbability = 0;
    setup.sounds = false;
    return setup;
}

game::FiguresSetup StandardSetup() {
    game::FiguresSetup setup = TestSetup();
    setup.coinProbability = game::rules::figures::Config{}.coinProbability;
    return setup;
}

FiguresGame FiguresGame::FromAscii(TestWorld& world, std::string_view picture, Waiting waiting, int score,
                                   int topScore, double coinProbability) {
    const game::Grid<int> board = testing_support::FromAscii(picture);
    nlohmann::ordered_json record;
    record["score"] = score;
    record["topScore"] = topScore;
    record["field"] = testing_support::ToSavedBoard(board);
    record["figures"] = waiting.figures;
    record["figureRotations"] = waiting.figureRotations;
    world.prefs().SetString(kGameId, record.dump());
    // The picture sets the board size, so a 5 by 5 picture gives a 5 by 5 game.
    game::FiguresSetup setup = TestSetup(board.size());
    setup.coinProbability = static_cast<float>(coinProbability);
    return Create(world, setup);
}

FiguresGame FiguresGame::Fresh(TestWorld& world, game::FiguresSetup setup) {
    // Drops any record left by an earlier game in the same world, which would otherwise be
    // restored.
    world.prefs().DeleteKey(kGameId);
    return Create(world, setup);
}

FiguresGame FiguresGame::Create(TestWorld& world, game::FiguresSetup setup) {
    if (!engine::Find("basicManager"))
        engine::CreateObject("basicManager")->AddComponent<game::basicControl>();
    game::BaseGameController* base = engine::Instantiate(game::FiguresGameTemplate(setup));
    auto* controller = dynamic_cast<game::GameController1010*>(base);
    if (!controller) throw std::logic_error("the figures template builds no GameController1010");
    // The selector names a game after its preset before it starts; the name keys its state.
    controller->object().setName(kGameId);
    // Constructed before the first step, so its handlers are already attached when Start runs.
    FiguresGame game(world, controller);
    world.Step();  // Start
    return game;
}

FiguresGame::FiguresGame(TestWorld& world, game::GameController1010* controller)
    : world_(&world),
      controller_(controller),
      pointerUps_(std::make_shared<std::vector<int>>(controller->figureControllers.size(), 0)) {
    // The handlers capture the shared counters, not `this`, because a FiguresGame can be moved or
    // assigned over while the controller keeps the handlers.
    controller->GameOver.Add([count = gameOvers_] { ++*count; });
    for (size_t i = 0; i < controller->figureControllers.size(); ++i)
        controller->figureControllers[i]->PointerUp.Add(
            [ups = pointerUps_, i](game::FigureController&) { ++(*ups)[i]; });
}

void FiguresGame::Press(int i, float frame) {
    pointer_ = controller_->PressPoint(slot(i));
    world_->engine().PushPointer({engine::PointerInput::Phase::Down, pointer_, 0});
    world_->Step(1, frame);
    // Ends early once the glide is over; the limit of 60 frames keeps a glide that never finishes
    // from hanging the test.
    for (int frames = 0; slot(i).IsGliding() && frames < 60; ++frames) world_->Step();
}

void FiguresGame::DragToScreen(engine::Vec2 screen) {
    pointer_ = screen;
    world_->engine().PushPointer({engine::PointerInput::Phase::Move, pointer_, 0});
    world_->Step();
}

void FiguresGame::DragTo(int i, int x, int y) { DragToScreen(controller_->ReleasePoint(slot(i), {x, y})); }

void FiguresGame::Release() {
    // Releases at the last pointer position, so without a drag after Press that is still the press
    // point.
    world_->engine().PushPointer({engine::PointerInput::Phase::Up, pointer_, 0});
    world_->Step();
}

void FiguresGame::Drop(int i, int x, int y, float pressFrame) {
    Press(i, pressFrame);
    DragTo(i, x, y);
    Release();
}

bool FiguresGame::DropAnywhere(size_t pick) {
    const game::rules::figures::State& s = controller_->RulesState();
    std::vector<std::pair<int, game::Cell>> fits;
    for (int slot = 0; slot < s.Slots(); ++slot)
        for (game::Cell c : s.board.cells())
            if (game::rules::figures::IsLegal(s, {slot, c})) fits.push_back({slot, c});
    if (fits.empty()) return false;
    const auto [slot, at] = fits[pick % fits.size()];
    Drop(slot, at.x, at.y, game::FigureController::kGlideDuration);
    return true;
}

std::string FiguresGame::Ascii() const {
    const game::Cell size = controller_->BoardSize();
    // The field is stored column by column: on a board 10 high, cell (4, 5) is at index 4 * 10 + 5
    // = 45.
    return testing_support::ToAscii(
        testing_support::FromSavedBoard(controller_->FieldNumbers(), size.x, size.y));
}

int FiguresGame::Score() const { return controller_->State()->Score(); }
int FiguresGame::TopScore() const { return controller_->State()->TopScore(); }

std::string FiguresGame::SavedText() const { return world_->prefs().GetString(kGameId); }

std::unique_ptr<game::GameState1010> FiguresGame::Saved() const {
    // Parsed into a separate state, so tests can compare what was stored with the controller's
    // live one.
    auto stored = std::make_unique<game::GameState1010>();
    if (world_->prefs().HasKey(kGameId)) stored->FromJson(SavedText());
    return stored;
}

void FiguresGame::Destroy() {
    if (controller_) engine::Destroy(&controller_->object());
    world_->Step();
}

}  // namespace figures_testing
