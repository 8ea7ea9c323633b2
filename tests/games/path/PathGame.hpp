#pragma once
// A path-moving game for one test: a fresh world, a small template of the real game, and a
// board either fresh or restored from an ASCII picture through the saved state, so tests read
// like the rule they check.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "board/Cell.hpp"
#include "board/Grid.hpp"
#include "engine/Math.hpp"
#include "engine/Ref.hpp"
#include "games/path/GameController.hpp"
#include "games/path/PathTemplates.hpp"
#include "support/TestWorld.hpp"

namespace path_test {

// How a test game is set up.
struct PathGameOptions {
    bool hexagonal = false;
    float moveDuration = 0.05f;
    float coinProbability = 0;
    int bricksToMerge = 4;
    int nextBricksCount = 3;
    bool sounds = false;
    bool noPathWarning = false;
    engine::Vec2 cellSize{60, 60};
    // The numbers of the first preview (each 1, 2, 4 or 8); empty: random.
    std::vector<int> preview;
    // Score and top score of a restored board.
    int score = 0;
    int topScore = 0;
    // Stored under the game's id before start-up instead of the picture's board.
    std::string savedText;
    std::uint64_t seed = 1;
    std::string id = "PathTest";
    std::function<game::GameController*(engine::Object&)> addController;
};

class PathGame {
  public:
    using Options = PathGameOptions;

    // A game restored from a saved board drawn as a picture (top row first, `.` empty).
    static PathGame FromAscii(std::string_view picture, Options options = {});
    // A fresh game on a W x H board.
    static PathGame Fresh(game::Cell size, Options options = {});

    PathGame(const PathGame&) = delete;
    PathGame& operator=(const PathGame&) = delete;
    ~PathGame();

    testing_support::TestWorld& world() { return world_; }
    game::GameController& controller() const;
    bool alive() const { return static_cast<bool>(controller_); }
    const std::string& id() const { return options_.id; }
    game::Cell size() const { return size_; }

    // A tap at the centre of cell (x, y), then one frame.
    void Tap(int x, int y);
    void Tap(game::Cell c) { Tap(c.x, c.y); }
    // Frames of 1/60 s until nothing moves or waits (fails the test after 30 s).
    void RunUntilIdle(float dt = 1.f / 60.f);
    void Step(int frames = 1, float dt = 1.f / 60.f) { world_.Step(frames, dt); }

    std::string Ascii() const;
    game::Grid<int> Numbers() const;
    int Score() const;
    int TopScore() const;
    std::vector<int> Next() const;
    // The text stored under the game's id ("" when none).
    std::string Saved() const;
    // The saved board read back from the stored text (empty when none).
    std::vector<int> SavedField() const;

    int gameOvers = 0;
    int noPaths = 0;

    // Destroys the controller and starts a new one from the same template, as paging back to
    // the game would.
    void Restart();

    // Scripts the game's integer draws of the next turn's drops: the new preview's numbers,
    // then the index of each drop among the empty cells at that moment.
    void ScriptDrops(const std::vector<int>& newPreview, const std::vector<int>& cellIndices);

  private:
    PathGame(game::Cell size, Options options, const game::Grid<int>* board);
    void Build(const std::vector<int>& preview);

    Options options_;
    testing_support::TestWorld world_;
    game::Cell size_;
    engine::TemplateRef<game::GameController> template_;
    engine::Ref<game::GameController> controller_;
};

// The exponent k of a number 2^k (for scripting preview draws).
int Log2(int number);

}  // namespace path_test
