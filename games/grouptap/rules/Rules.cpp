#include "games/grouptap/rules/Rules.hpp"

#include <algorithm>

#include "board/Saturate.hpp"
#include "board/WaveAlgorithm.hpp"

namespace game {

std::vector<Cell> GroupTapRules::Neighbours(Cell c, Cell size) {
    return SquareNeighbours(c, size).ToVector();
}

std::vector<Cell> GroupTapRules::TappedGroup(const Grid<int>& board, Cell cell) {
    if (!board.inBounds(cell) || board[cell] == 0) return {};
    const int number = board[cell];
    std::vector<Cell> area = WaveAlgorithm::GetArea(
        board, cell, [size = board.size()](Cell c) { return Neighbours(c, size); },
        [number](int n) { return n != 0 && n == number; });
    if (area.size() < kGroupSize) return {};
    return area;
}

int GroupTapRules::Grown(int number) { return SaturatingAdd(number, 1); }

int GroupTapRules::ScoreAfterMerge(int score, int grown) { return SaturatingAdd(score, grown); }

GroupTapRules::Merge GroupTapRules::MergeAt(Grid<int>& board, Cell tap) {
    Merge merge{TappedGroup(board, tap), 0};
    if (merge.group.empty()) return merge;
    merge.grown = Grown(board[tap]);
    for (Cell c : merge.group) board[c] = 0;
    board[tap] = merge.grown;
    return merge;
}

std::vector<GroupTapRules::Fall> GroupTapRules::Settle(Grid<int>& board) {
    std::vector<Fall> falls;
    for (int x = 0; x < board.width(); ++x)
        for (int y = 0; y < board.height(); ++y) {
            const int number = board(x, y);
            if (number == 0) continue;
            int t = y;
            while (t > 0 && board(x, t - 1) == 0) --t;
            if (t < y) {
                board(x, y) = 0;
                board(x, t) = number;
            }
            falls.push_back({{x, y}, {x, t}});
        }
    return falls;
}

int GroupTapRules::GetRandomNumber(const Grid<int>& board, const Draw& draw) {
    int highest = 0;
    for (int n : board) highest = std::max(highest, n);
    return draw(1, std::clamp(highest, 4, 6));
}

std::vector<GroupTapRules::Placement> GroupTapRules::Refill(Grid<int>& board, const Draw& draw) {
    std::vector<Placement> placed;
    for (int y = 0; y < board.height(); ++y)
        for (int x = 0; x < board.width(); ++x) {
            if (board(x, y) != 0) continue;
            board(x, y) = GetRandomNumber(board, draw);
            placed.push_back({{x, y}, board(x, y)});
        }
    return placed;
}

Grid<int> GroupTapRules::StartingBoard(Cell size, const Draw& draw) {
    Grid<int> board(size);
    for (Cell c : board.cells()) board[c] = GetRandomNumber(board, draw);
    return board;
}

bool GroupTapRules::IsGameOver(const Grid<int>& board) {
    for (Cell c : board.cells())
        if (!TappedGroup(board, c).empty()) return false;
    return true;
}

}  // namespace game
