#include "PathGame.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/Engine.hpp"
#include "engine/Prefs.hpp"
#include "records/GameState.hpp"
#include "support/AsciiBoard.hpp"

namespace path_test {

using game::Cell;

// Takes the smallest k with 2^k >= number and accepts it only on equality: 8 gives 3, while 6 also
// stops at 3 and throws because 8 != 6. Zero and negatives stop at k = 0 and throw.
int Log2(int number) {
    int k = 0;
    while ((1 << k) < number) ++k;
    if ((1 << k) != number) throw std::invalid_argument("not a power of two: " + std::to_string(number));
    return k;
}

PathGame PathGame::FromAscii(std::string_view picture, Options options) {
    const game::Grid<int> board = testing_support::FromAscii(picture);
    return PathGame(board.size(), std::move(options), &board);
}

PathGame PathGame::Fresh(Cell size, Options options) { return PathGame(size, std::move(options), nullptr); }

// `options_` is declared before `world_`, so the seed is read after the move has filled it.
PathGame::PathGame(Cell size, Options options, const game::Grid<int>* board)
    : options_(std::move(options)), world_(options_.seed), size_(size) {
    game::PathGameConfig config;
    config.name = options_.id;
    config.bricksCount = size;
    config.hexagonal = options_.hexagonal;
    // A hexagonal board is half a cell taller: 3 rows of height 60 take 210 instead of 180.
    const float rows = static_cast<float>(size.y) + (options_.hexagonal ? 0.5f : 0.f);
    config.boardSize = {options_.cellSize.x * static_cast<float>(size.x), options_.cellSize.y * rows};
    config.moveDuration = options_.moveDuration;
    config.coinProbability = options_.coinProbability;
    config.bricksToMerge = options_.bricksToMerge;
    config.nextBricksCount = options_.nextBricksCount;
    config.sounds = options_.sounds;
    config.noPathWarning = options_.noPathWarning;
    config.addController = options_.addController;
    template_ = game::PathGameTemplate(config);

    if (!options_.savedText.empty()) {
        engine::Prefs::SetString(options_.id, options_.savedText);
    } else if (board) {
        // Restored the way a later run finds it: as the text stored under the game's id.
        game::GameState state;
        // The order matters: the last call sets the current score, so the top score goes first.
        state.SetScore(options_.topScore);
        state.SetScore(options_.score);
        state.SetField(testing_support::ToSavedBoard(*board));
        engine::Prefs::SetString(options_.id, state.ToJson());
    }
    Build(options_.preview);
}

PathGame::~PathGame() = default;

void PathGame::Build(const std::vector<int>& preview) {
    game::GameController* c = engine::Instantiate(template_);
    controller_ = c;
    if (!preview.empty()) {
        std::deque<int> draws;
        for (int n : preview) draws.push_back(Log2(n));
        c->ScriptDraws(std::move(draws));
    }
    c->GameOver.Add([this] { ++gameOvers; });
    c->NoPath.Add([this] { ++noPaths; });
    world_.Step();  // start-up
}

void PathGame::Restart() {
    if (controller_) engine::Destroy(&controller_->object());
    world_.Step();
    // The stored text is left alone, so the new controller starts from the last save.
    Build({});
}

game::GameController& PathGame::controller() const {
    if (!controller_) throw std::logic_error("the game controller is gone");
    return *controller_;
}

void PathGame::Tap(int x, int y) {
    const auto at = controller().CellScreenCenter({x, y});
    if (!at) throw std::out_of_range("no cell (" + std::to_string(x) + ", " + std::to_string(y) + ")");
    world_.Tap(*at);
}

void PathGame::RunUntilIdle(float dt) {
    if (!world_.RunUntilIdle(30.f, dt)) ADD_FAILURE() << "the game is still busy after 30 s";
}

game::Grid<int> PathGame::Numbers() const { return controller().Numbers(); }
std::string PathGame::Ascii() const { return testing_support::ToAscii(Numbers()); }
int PathGame::Score() const { return controller().State()->Score(); }
int PathGame::TopScore() const { return controller().State()->TopScore(); }
std::vector<int> PathGame::Next() const { return controller().NextNumbers(); }
std::string PathGame::Saved() const { return engine::Prefs::GetString(options_.id); }

std::vector<int> PathGame::SavedField() const {
    const std::string text = Saved();
    // Parsing an empty string would throw.
    if (text.empty()) return {};
    const auto j = nlohmann::json::parse(text);
    return j.at("field").get<std::vector<int>>();
}

void PathGame::ScriptDrops(const std::vector<int>& newPreview, const std::vector<int>& cellIndices) {
    std::deque<int> draws;
    for (int n : newPreview) draws.push_back(Log2(n));
    for (int i : cellIndices) draws.push_back(i);
    controller().ScriptDraws(std::move(draws));
}

}  // namespace path_test
