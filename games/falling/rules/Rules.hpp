#pragma once
// The falling-bricks rules on a board of numbers (0 for an empty cell; column 0 at the left,
// row 0 at the bottom): where the falling brick may go and lands, whether a new brick has
// room, and the chain of merges and falls a landing sets off. No time and no objects: the
// controller plays the results back, and randomness comes in as a draw.
#include <functional>
#include <vector>

#include "board/Cell.hpp"
#include "board/Grid.hpp"

namespace game::rules::falling {

// Automatic descent in rows per second: stored per control mode, clamped into this range at
// start-up, and raised by every merging group.
inline constexpr float kMinSpeed = 1;
inline constexpr float kMaxSpeed = 2.5f;
inline constexpr float kSpeedStep = 0.01f;

// A uniform integer in [min, maxExclusive), as the game's one random source gives it.
using Draw = std::function<int(int min, int maxExclusive)>;

// ---------------------------------------------------------------- the falling brick

// Where a new brick enters: the top of the middle column.
Cell EntryCell(Cell boardSize);
// Whether the next brick can enter: its entry cell is empty.
bool HasRoomForNewBrick(const Grid<int>& board);
// The number of a new brick: 2, 4, 8 or 16.
int NewBrickNumber(const Draw& draw);
// The bottom row of a fresh board, column by column: each of 2, 4, ... 2^width once, in drawn
// order (one draw per column).
std::vector<int> StartingRow(int width, const Draw& draw);
// Where the brick at `falling` comes to rest: the lowest cell of the empty run below it.
Cell LandingCell(const Grid<int>& board, Cell falling);
// Whether the brick at `from` may move sideways to `column` in its row: another column on the
// board, every cell on the way there (the target included) empty.
bool CanShift(const Grid<int>& board, Cell from, int column);

// ---------------------------------------------------------------- merging

// The power of two nearest to a group's size; a size halfway between two takes the higher.
int MergeFactor(int groupSize);
// The descent speed after one more merging group: a step up, capped.
float RaisedSpeed(float speed);
// A stored speed as the game starts with it: clamped, and the minimum when not a number.
float StartingSpeed(float stored);

// One brick of a merging group on its way to the group's meeting cell: the cells it steps
// through one at a time, the meeting cell last.
struct Travel {
    Cell from;
    std::vector<Cell> path;
    bool operator==(const Travel&) const = default;
};

// A group of two or more connected equal bricks that collapses into its meeting cell, where
// the survivor stays and takes the new number.
struct MergeGroup {
    // The group in the order found, the meeting cell first.
    std::vector<Cell> cells;
    Cell meet;
    // One per cell after the first, in the group's order.
    std::vector<Travel> travels;
    // The survivor's number after the merge (saturated).
    int number = 0;
};

// A brick that falls into the gap below it.
struct Fall {
    Cell from;
    Cell to;
    bool operator==(const Fall&) const = default;
};

// One stage of a landing's chain: its groups merge together, then gaps close.
struct Stage {
    // In the order found; never empty.
    std::vector<MergeGroup> groups;
    // In the order the bricks move: columns from the left, each bottom up.
    std::vector<Fall> falls;
    // The board once the groups have merged, and once the gaps have closed.
    Grid<int> merged;
    Grid<int> settled;
    // Whether the stage's roll won a coin: the game's Apply rolls once a stage.
    bool coin = false;
};

// The chain a brick landing at `landed` sets off: stage after stage, each looking at the cells
// the stage before changed (first the landed cell alone), until one merges nothing. Empty when
// nothing merges at all.
std::vector<Stage> Resolve(const Grid<int>& board, Cell landed);
// The score once a group has merged: its new number added, saturated.
int ScoreAfter(int score, const MergeGroup& group);
// The score once a whole chain has merged.
int ScoreAfter(int score, const std::vector<Stage>& stages);

}  // namespace game::rules::falling
