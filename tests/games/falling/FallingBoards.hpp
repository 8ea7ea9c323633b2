#pragma once
// Rules states from ASCII pictures (top row first): the picture's number at `current` is the
// falling brick, the rest of it the resting bricks.
#include <string_view>

#include "board/Cell.hpp"
#include "games/falling/rules/Game.hpp"
#include "support/AsciiBoard.hpp"

namespace falling_testing {

// No coins unless asked, and a generator from seed 0.
inline game::rules::falling::State StateOf(std::string_view picture, game::Cell current, int next = 2,
                                           int score = 0, float coinProbability = 0) {
    game::rules::falling::State s;
    s.board = testing_support::FromAscii(picture);
    s.config.bricksCount = s.board.size();
    s.config.coinProbability = coinProbability;
    s.current = current;
    if (s.board.inBounds(current)) {
        s.falling = s.board[current];
        s.board[current] = 0;
    }
    s.next = next;
    s.score = score;
    return s;
}

}  // namespace falling_testing
