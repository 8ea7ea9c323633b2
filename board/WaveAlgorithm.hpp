#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "board/Cell.hpp"
#include "board/Grid.hpp"

namespace game {

// Breadth-first wave over a board. Knows nothing of the rules: the caller passes the
// neighbour function (`adjacent`: Cell -> any range of Cells, its order decides ties) and
// the test a cell's element must pass to be entered (`predicate`: const T& -> bool).
class WaveAlgorithm {
  public:
    WaveAlgorithm() = delete;

    // One reached cell of a path search. `previous` is the index, in the search's list of
    // reached nodes, of the node this cell was reached from; kNone for the start.
    struct PathNode {
        static constexpr std::int32_t kNone = -1;
        Cell coords;
        std::int32_t previous = kNone;
    };

    // A shortest path from `start` to `end`, both included, in walking order; empty when
    // `end` cannot be reached. The start is never tested, so it may hold a brick.
    template <class T, class Adjacent, class Predicate>
    static std::vector<Cell> GetPath(const Grid<T>& field, Cell start, Cell end, Adjacent&& adjacent,
                                     Predicate&& predicate) {
        if (start == end) return {start};

        // The reached nodes double as the queue: nodes are queued in the order they are reached.
        std::vector<PathNode> nodes;
        nodes.reserve(field.count() + 1);
        nodes.push_back({start, PathNode::kNone});
        Reached reached(field);
        reached.mark(start);

        for (std::size_t front = 0; front < nodes.size(); ++front) {
            // The end counts only once its node leaves the queue.
            if (nodes[front].coords == end) return Unwind(nodes, front);
            const Cell here = nodes[front].coords;
            for (const Cell& c : adjacent(here)) {
                if (reached.has(c) || !predicate(field[c])) continue;
                reached.mark(c);
                nodes.push_back({c, static_cast<std::int32_t>(front)});
            }
        }
        return {};
    }

    // `start` followed by every cell reachable from it through cells that pass
    // `predicate`, in order of discovery. The start itself is not tested.
    template <class T, class Adjacent, class Predicate>
    static std::vector<Cell> GetArea(const Grid<T>& field, Cell start, Adjacent&& adjacent,
                                     Predicate&& predicate) {
        // The result list doubles as the queue, as every queued cell is appended to it.
        std::vector<Cell> area;
        area.reserve(field.count() + 1);
        area.push_back(start);
        Reached reached(field);
        reached.mark(start);

        for (std::size_t front = 0; front < area.size(); ++front) {
            const Cell here = area[front];
            for (const Cell& c : adjacent(here)) {
                // A failing cell stays unmarked: it may be tested again but never enters.
                if (reached.has(c) || !predicate(field[c])) continue;
                reached.mark(c);
                area.push_back(c);
            }
        }
        return area;
    }

  private:
    // Which cells are already in the list; stands in for a scan of the list. Cells off the
    // board read as reached, so a stray neighbour is skipped rather than read out of bounds.
    class Reached {
      public:
        template <class T>
        explicit Reached(const Grid<T>& field)
            : width_(field.width()), height_(field.height()), seen_(field.count(), 0) {}
        bool has(Cell c) const { return !inBounds(c) || seen_[index(c)] != 0; }
        void mark(Cell c) {
            if (inBounds(c)) seen_[index(c)] = 1;
        }

      private:
        bool inBounds(Cell c) const { return c.x >= 0 && c.y >= 0 && c.x < width_ && c.y < height_; }
        std::size_t index(Cell c) const {
            return static_cast<std::size_t>(c.x) * static_cast<std::size_t>(height_) +
                   static_cast<std::size_t>(c.y);
        }
        int width_;
        int height_;
        std::vector<unsigned char> seen_;
    };

    static std::vector<Cell> Unwind(const std::vector<PathNode>& nodes, std::size_t last) {
        std::vector<Cell> path;
        for (std::int32_t i = static_cast<std::int32_t>(last); i != PathNode::kNone; i = nodes[i].previous)
            path.push_back(nodes[i].coords);
        return {path.rbegin(), path.rend()};
    }
};

}  // namespace game
