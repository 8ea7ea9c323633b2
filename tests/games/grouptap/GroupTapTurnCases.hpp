#pragma once
// Whole turns on small boards with scripted new bricks, shared by the rules' test and the
// controller's: the same tap must leave the same board whichever of them plays it.
#include <deque>
#include <vector>

#include "board/Cell.hpp"

namespace grouptap_testing {

struct TurnCase {
    const char* name;
    const char* before;
    game::Cell tap;
    std::deque<int> newBricks;  // bottom row first, left to right within a row
    const char* after;
    int scored;
};

// The survivor grows by one, bricks above the emptied cells fall straight down, the tops of
// the columns are refilled, nothing merges by itself.
inline const std::vector<TurnCase>& TurnCases() {
    static const std::vector<TurnCase> cases = {
        {"two adjacent 1s; the new 2 and the fallen 2 wait for a tap",
         R"(
            3 2 3
            1 1 2
            2 3 1
         )",
         {0, 1},
         {1},
         R"(
            3 1 3
            2 2 2
            2 3 1
         )",
         2},
        {"vertical line of three 3s tapped in the middle",
         R"(
            1 2 1
            2 3 1
            1 3 2
            2 3 1
            1 2 2
         )",
         {1, 2},
         {3, 1},
         R"(
            1 1 1
            2 3 1
            1 2 2
            2 4 1
            1 2 2
         )",
         4},
        {"holes at rows 1 and 3 of one column",
         R"(
            1 4 1
            2 2 3
            2 3 1
            2 2 4
            1 1 3
         )",
         {0, 1},
         {1, 2, 3, 1},
         R"(
            3 1 1
            1 2 3
            1 4 1
            3 3 4
            1 1 3
         )",
         3},
    };
    return cases;
}

}  // namespace grouptap_testing
