#pragma once
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "board/Cell.hpp"
#include "board/Grid.hpp"

// The path-moving merge game's rules on a board of numbers (0 for an empty cell), for the
// square and the hexagonal board: the pieces a turn is made of. Nothing here animates or saves;
// games/path/rules/Game.hpp puts them together into whole turns.
namespace game::rules::path {

enum class Shape { Square, Hexagonal };

// A random integer in 0 .. maxExclusive - 1, from the game's own generator. A scripted source
// may answer outside that range; every rule that indexes with a draw clamps it first.
using Draw = std::function<int(int maxExclusive)>;

// The neighbours of a cell in the order the wave search visits them, which decides ties:
// up, down, left, right; on hexagons then the two diagonals of the column's parity (odd
// columns are raised half a cell, so theirs are a row up, even columns' a row down).
std::vector<Cell> Neighbours(Cell c, Cell size, Shape shape);

// A move's shortest path over empty cells, `from` and `to` included; empty when `to` cannot
// be reached. `from` holds the moving brick and is not tested.
std::vector<Cell> FindPath(const Grid<int>& numbers, Cell from, Cell to, Shape shape);

// Every empty cell a brick at `from` can be sent to, in order of discovery.
std::vector<Cell> ReachableCells(const Grid<int>& numbers, Cell from, Shape shape);

// The connected group of bricks equal to the one at `c`, `c` first, in order of discovery.
std::vector<Cell> GroupOf(const Grid<int>& numbers, Cell c, Shape shape);

// A group that merges into one of its bricks.
struct Merge {
    Cell into;
    // The group's number and what the survivor becomes.
    int number = 0;
    int merged = 0;
    // The group, `into` first.
    std::vector<Cell> group;
    // For group[1..], in that order: the cells ahead of that brick on its way to `into` over
    // the group (found while the whole group still stands), ending at `into`.
    std::vector<std::vector<Cell>> paths;
    // Filled in by a whole turn: the game's score once this merge counted.
    int score = 0;
};

// The factor is bricksToMerge whatever the group's size; numbers stop at the largest int.
int MergedNumber(int number, int bricksToMerge);
// The score grows by the merged number, stopping at the largest int.
int ScoreAfterMerge(int score, int merged);

// One round of merging: for each of `cells` in turn that holds a brick whose group has at
// least `bricksToMerge` bricks, that group. Its other bricks leave `numbers` at once (so a
// later cell never finds them); the survivor keeps its number until the merge is applied.
std::vector<Merge> TakeMerges(Grid<int>& numbers, const std::vector<Cell>& cells, int bricksToMerge,
                              Shape shape);

// The whole chain set off by the brick at `landed`: each round's survivors take their merged
// numbers and the cells of the round's groups are tested again. `numbers` ends as the board
// after the chain; the merges come in the order they happen.
std::vector<Merge> ResolveMerges(Grid<int>& numbers, Cell landed, int bricksToMerge, Shape shape);

// Empty cells in grid order (column by column, bottom up).
std::vector<Cell> EmptyCells(const Grid<int>& numbers);

// The number of a new preview brick: 1, 2, 4 or 8.
int PreviewNumber(const Draw& draw);

// The cells and numbers (2, 4, 8, 16, 32) of a fresh board, in the order they are drawn.
std::vector<std::pair<Cell, int>> StartingBricks(Cell size, const Draw& draw);

// The empty cell the next preview brick drops onto, drawn once; nothing, and no draw, when
// the board is full. The top of the draw is one short of the count, so the last empty cell
// is taken only when it is the only one.
std::optional<Cell> DropCell(const Grid<int>& numbers, const Draw& draw);

// A preview brick that found a cell, and the merges its landing set off.
struct Drop {
    Cell cell;
    int number = 0;
    std::vector<Merge> merges;
};

// The preview of a turn that merged nothing, dropped in order: each brick lands and merges
// before the next one's cell is drawn; numbers that find no cell are dropped without trace.
std::vector<Drop> DropPreview(Grid<int>& numbers, const std::vector<int>& preview, int bricksToMerge,
                              Shape shape, const Draw& draw);

// The game ends when no empty cell is left after a turn's drops.
bool IsGameOver(const Grid<int>& numbers);

}  // namespace game::rules::path
