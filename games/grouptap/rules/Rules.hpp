#pragma once
#include <cstddef>
#include <functional>
#include <vector>

#include "board/Cell.hpp"
#include "board/Grid.hpp"

namespace game {

// The group-tap game's rules on plain numbers: 0 is an empty cell, a brick is 1 or more.
// Row 0 is the bottom row. Nothing here animates or draws; randomness comes in as a Draw.
class GroupTapRules {
  public:
    GroupTapRules() = delete;

    // An integer in [min, maxExclusive): the controller passes the engine's generator, tests
    // and tools a script or a seeded source.
    using Draw = std::function<int(int min, int maxExclusive)>;

    // A tap merges a group of at least this many bricks.
    static constexpr std::size_t kGroupSize = 2;

    // The cells next to `c` on a board of `size`: up, down, left, right. This order decides
    // the order a group is found in, and so which of its bricks set off first.
    static std::vector<Cell> Neighbours(Cell c, Cell size);

    // The brick at `cell` with every brick of its number connected to it, `cell` first, in
    // the order found; empty when that is fewer than kGroupSize bricks or the cell is empty.
    static std::vector<Cell> TappedGroup(const Grid<int>& board, Cell cell);

    // The tapped brick's number after its merge: one more, held at the top of int.
    static int Grown(int number);
    // A merge scores the grown number, whatever the group's size.
    static int ScoreAfterMerge(int score, int grown);

    struct Merge {
        std::vector<Cell> group;  // tapped cell first; empty when nothing merged
        int grown = 0;            // the tapped brick's new number
    };
    // Merges the group at `tap` into the tapped brick: the other members' cells empty and the
    // tapped brick grows. A tap on a lone brick changes nothing.
    static Merge MergeAt(Grid<int>& board, Cell tap);

    // One brick under gravity; `from` equals `to` for a brick that cannot fall.
    struct Fall {
        Cell from;
        Cell to;
        bool Moves() const { return !(from == to); }
        bool operator==(const Fall&) const = default;
    };
    // Lets every brick fall as far as the empty cells below it allow. Columns go left to
    // right and each bottom up, and the board changes as it goes, so every brick lands on
    // the ones already fallen. One entry per brick in that order, those that stay included,
    // since the whole board settles together. Bricks never move sideways.
    static std::vector<Fall> Settle(Grid<int>& board);

    // The number of a new brick: the highest on the board (0 when empty), clamped to 4..6,
    // bounds the draw. Up to 4 gives 1-3, a 5 gives 1-4, 6 or more gives 1-5.
    static int GetRandomNumber(const Grid<int>& board, const Draw& draw);

    struct Placement {
        Cell cell;
        int number = 0;
        bool operator==(const Placement&) const = default;
    };
    // Fills every empty cell, rows bottom up and left to right within a row, each number drawn
    // on the board as filled so far. The placements come in that order, so the first one is
    // in the lowest row that had a hole.
    static std::vector<Placement> Refill(Grid<int>& board, const Draw& draw);

    // A fresh board of `size`, drawn column by column and bottom up within a column.
    static Grid<int> StartingBoard(Cell size, const Draw& draw);

    // True when no two equal bricks touch. Empty cells never count as equal.
    static bool IsGameOver(const Grid<int>& board);
};

}  // namespace game
