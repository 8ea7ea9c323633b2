#pragma once
#include <array>
#include <cassert>
#include <cstddef>
#include <iterator>
#include <type_traits>
#include <vector>

#include "board/Cell.hpp"

namespace game {

// A W x H board of T: x is the column (dimension 0), y the row (dimension 1).
// Elements are stored x-major, entry x * H + y, the same order as a saved board, so
// iterating a grid walks (0,0), (0,1), ... (0,H-1), (1,0), ...
template <class T>
class Grid {
    // vector<bool> packs bits and cannot hand out bool&.
    static_assert(!std::is_same_v<T, bool>, "Grid<bool> is not supported; use Grid<char>");

  public:
    using value_type = T;
    using iterator = typename std::vector<T>::iterator;
    using const_iterator = typename std::vector<T>::const_iterator;

    Grid() = default;
    Grid(int width, int height, const T& value = T{})
        : width_(width > 0 ? width : 0),
          height_(height > 0 ? height : 0),
          cells_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), value) {}
    explicit Grid(Cell size, const T& value = T{}) : Grid(size.x, size.y, value) {}

    int width() const { return width_; }
    int height() const { return height_; }
    // Length of dimension 0 (columns) or 1 (rows).
    int dimension(int d) const { return d == 0 ? width_ : height_; }
    Cell size() const { return {width_, height_}; }
    std::size_t count() const { return cells_.size(); }
    bool empty() const { return cells_.empty(); }

    bool inBounds(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
    bool inBounds(Cell c) const { return inBounds(c.x, c.y); }

    T& operator()(int x, int y) { return cells_[indexOf(x, y)]; }
    const T& operator()(int x, int y) const { return cells_[indexOf(x, y)]; }
    T& operator[](Cell c) { return (*this)(c.x, c.y); }
    const T& operator[](Cell c) const { return (*this)(c.x, c.y); }

    // Flat position of a cell in iteration order.
    std::size_t indexOf(int x, int y) const {
        assert(inBounds(x, y));
        return static_cast<std::size_t>(x) * static_cast<std::size_t>(height_) + static_cast<std::size_t>(y);
    }
    std::size_t indexOf(Cell c) const { return indexOf(c.x, c.y); }

    void fill(const T& value) { cells_.assign(cells_.size(), value); }

    iterator begin() { return cells_.begin(); }
    iterator end() { return cells_.end(); }
    const_iterator begin() const { return cells_.begin(); }
    const_iterator end() const { return cells_.end(); }

    // The cells of the grid in iteration order: for (Cell c : grid.cells()) ...
    class CellRange {
      public:
        class iterator {
          public:
            using value_type = Cell;
            using difference_type = std::ptrdiff_t;
            iterator() = default;
            iterator(Cell c, int height) : cell_(c), height_(height) {}
            Cell operator*() const { return cell_; }
            iterator& operator++() {
                if (++cell_.y == height_) {
                    cell_.y = 0;
                    ++cell_.x;
                }
                return *this;
            }
            iterator operator++(int) {
                iterator before = *this;
                ++*this;
                return before;
            }
            bool operator==(const iterator& o) const { return cell_ == o.cell_; }

          private:
            Cell cell_{};
            int height_ = 0;
        };

        CellRange(int width, int height) : width_(width), height_(height) {}
        iterator begin() const { return {Cell{height_ > 0 ? 0 : width_, 0}, height_}; }
        iterator end() const { return {Cell{width_, 0}, height_}; }

      private:
        int width_;
        int height_;
    };
    CellRange cells() const { return {width_, height_}; }

    bool operator==(const Grid& o) const = default;

  private:
    int width_ = 0;
    int height_ = 0;
    std::vector<T> cells_;
};

// The cells beside `c` on a square board of `size`: up, down, left, right. The wave search
// visits them in this order, so it decides which of several equally short paths wins. Only
// the changing coordinate is tested; nothing is allocated.
class SquareNeighbours {
  public:
    SquareNeighbours(Cell c, Cell size) {
        if (c.y + 1 < size.y) cells_[n_++] = {c.x, c.y + 1};
        if (c.y - 1 >= 0) cells_[n_++] = {c.x, c.y - 1};
        if (c.x - 1 >= 0) cells_[n_++] = {c.x - 1, c.y};
        if (c.x + 1 < size.x) cells_[n_++] = {c.x + 1, c.y};
    }
    const Cell* begin() const { return cells_.data(); }
    const Cell* end() const { return cells_.data() + n_; }
    std::vector<Cell> ToVector() const { return {begin(), end()}; }

  private:
    std::array<Cell, 4> cells_{};
    int n_ = 0;
};

}  // namespace game
