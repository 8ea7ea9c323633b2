/*
 * Works out which output pixels a new frame must redraw by comparing its draw commands with the
 * previous frame's. DamageTracker holds the last list and one pixel box per command, matched by
 * index; Next diffs against them, then stores the new pair for the following call. Diff skips the
 * equal ends, aligns the middle, and collects the old boxes of removed commands and the new boxes
 * of added ones. Without a valid previous frame, or after a change of output size, logical screen
 * or clear colour, the damage is full.
 */
#include "engine/Damage.hpp"

#include <algorithm>

namespace engine {
namespace {

// Lists are diffed in full only when the changed middle is small; past this the middle is
// redrawn as a whole, which is never wrong, only slower.
constexpr std::size_t kMaxDiffCells = 1u << 20;

bool SameColor(const Color& a, const Color& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// Keeps the list free of boxes that lie inside another. Partly overlapping boxes both stay, which
// is why Pixels has to count their union.
void Add(std::vector<PixelBox>& out, const PixelBox& box) {
    if (box.Empty()) return;
    for (const PixelBox& b : out)
        if (b.Contains(box)) return;
    std::erase_if(out, [&](const PixelBox& b) { return box.Contains(b); });
    out.push_back(box);
}

}  // namespace

// Boxes of 10 by 10 at (0, 0) and (5, 5) give edges 0, 5, 10, 15 and strips covering 10, 15 and 10
// rows: 50 + 75 + 50 = 175 pixels, not 200.
std::int64_t Damage::Pixels(int outputWidth, int outputHeight) const {
    const PixelBox screen{0, 0, outputWidth, outputHeight};
    if (full) return screen.Area();
    // Sweep the distinct column edges; in each strip add up the covered rows once.
    std::vector<int> xs;
    for (const PixelBox& b : boxes) {
        const PixelBox c = b.Intersect(screen);
        if (c.Empty()) continue;
        xs.push_back(c.x0);
        xs.push_back(c.x1);
    }
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    std::int64_t total = 0;
    std::vector<std::pair<int, int>> spans;
    for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
        spans.clear();
        for (const PixelBox& b : boxes) {
            const PixelBox c = b.Intersect(screen);
            if (!c.Empty() && c.x0 <= xs[i] && c.x1 >= xs[i + 1]) spans.emplace_back(c.y0, c.y1);
        }
        std::sort(spans.begin(), spans.end());
        int end = -1;
        std::int64_t rows = 0;
        for (auto [y0, y1] : spans) {
            if (y0 > end) {
                rows += y1 - y0;
                end = y1;
            } else if (y1 > end) {
                rows += y1 - end;
                end = y1;
            }
        }
        total += rows * (xs[i + 1] - xs[i]);
    }
    return total;
}

// Equality is exact, and sprites are compared by identity: a new sprite with the same pixels
// counts as a change.
bool SameDrawing(const DrawCommand& a, const DrawCommand& b) {
    if (a.kind != b.kind || !SameColor(a.color, b.color) || a.sprite != b.sprite) return false;
    for (int i = 0; i < 4; ++i)
        if (a.corners[i].x != b.corners[i].x || a.corners[i].y != b.corners[i].y) return false;
    if (a.kind != DrawKind::Text) return true;
    return a.fontSize == b.fontSize && a.textScale == b.textScale && a.align == b.align && a.bold == b.bold &&
           a.text == b.text;
}

Damage Diff(const DisplayList& before, const std::vector<PixelBox>& beforeBoxes, const DisplayList& after,
            const std::vector<PixelBox>& afterBoxes) {
    std::vector<PixelBox> out;
    return Diff(before, beforeBoxes, after, out,
                [&](std::size_t j) { return j < afterBoxes.size() ? afterBoxes[j] : PixelBox{}; });
}

Damage Diff(const DisplayList& before, const std::vector<PixelBox>& beforeBoxes, const DisplayList& after,
            std::vector<PixelBox>& afterBoxes, const std::function<PixelBox(std::size_t)>& measure) {
    Damage d;
    const auto& a = before.commands;
    const auto& b = after.commands;
    afterBoxes.assign(b.size(), PixelBox{});
    auto boxA = [&](std::size_t i) { return i < beforeBoxes.size() ? beforeBoxes[i] : PixelBox{}; };
    // An identical command covers the same pixels, so its old box is carried over without
    // measuring again.
    auto keep = [&](std::size_t i, std::size_t j) { afterBoxes[j] = boxA(i); };
    auto added = [&](std::size_t j) {
        afterBoxes[j] = measure(j);
        Add(d.boxes, afterBoxes[j]);
    };
    if (!SameColor(before.clear, after.clear)) {
        d.full = true;
        // Everything is redrawn, yet the boxes are still needed: the next diff takes them as its
        // old ones.
        for (std::size_t j = 0; j < b.size(); ++j) afterBoxes[j] = measure(j);
        d.boxes.clear();
        return d;
    }
    // Unchanged ends first: most frames change a few commands in the middle.
    std::size_t head = 0;
    while (head < a.size() && head < b.size() && SameDrawing(a[head], b[head])) keep(head, head), ++head;
    std::size_t tailA = a.size(), tailB = b.size();
    // Stopping at head keeps a command from being matched twice: A B against A B B leaves one
    // added B.
    while (tailA > head && tailB > head && SameDrawing(a[tailA - 1], b[tailB - 1]))
        --tailA, --tailB, keep(tailA, tailB);
    const std::size_t n = tailA - head, m = tailB - head;
    // With one side empty there is nothing to align. Middles of 1024 by 1024 commands are still
    // aligned, 1025 by 1024 are not.
    if (n == 0 || m == 0 || n * m > kMaxDiffCells) {
        for (std::size_t i = head; i < tailA; ++i) Add(d.boxes, boxA(i));
        for (std::size_t j = head; j < tailB; ++j) added(j);
        return d;
    }
    // Longest common subsequence of the middles; what is not in it was removed or added.
    std::vector<std::uint16_t> len((n + 1) * (m + 1), 0);
    // at(i, j) is the length of the best match between the old middle from i on and the new middle
    // from j on; the extra last row and column stay 0 as the base. It cannot exceed the shorter
    // middle, at most 1024 under the limit above, so 16 bits hold it.
    auto at = [&](std::size_t i, std::size_t j) -> std::uint16_t& { return len[i * (m + 1) + j]; };
    for (std::size_t i = n; i-- > 0;)
        for (std::size_t j = m; j-- > 0;)
            at(i, j) = SameDrawing(a[head + i], b[head + j])
                           ? static_cast<std::uint16_t>(at(i + 1, j + 1) + 1)
                           : std::max(at(i + 1, j), at(i, j + 1));
    std::size_t i = 0, j = 0;
    // Old B C against new C B: both choices score 1, and a tie removes first, so B's old box is
    // added, C is kept, and B is added again by the last loop. A command that changes its drawing
    // order is thus redrawn.
    while (i < n && j < m) {
        if (SameDrawing(a[head + i], b[head + j])) {
            keep(head + i++, head + j++);
        } else if (at(i + 1, j) >= at(i, j + 1)) {
            Add(d.boxes, boxA(head + i++));
        } else {
            added(head + j++);
        }
    }
    for (; i < n; ++i) Add(d.boxes, boxA(head + i));
    for (; j < m; ++j) added(head + j);
    return d;
}

void DamageTracker::Remember(DisplayList list, std::vector<PixelBox> boxes, int outputWidth,
                             int outputHeight) {
    valid_ = true;
    width_ = outputWidth;
    height_ = outputHeight;
    RecycleDisplayList(std::move(last_));
    last_ = std::move(list);
    lastBoxes_ = std::move(boxes);
}

namespace {
// A new logical screen moves every command on the output, drawn or not.
bool SameScreen(const DisplayList& a, const DisplayList& b) {
    return a.screen.x == b.screen.x && a.screen.y == b.screen.y;
}
}  // namespace

Damage DamageTracker::Next(DisplayList list, std::vector<PixelBox> boxes, int outputWidth, int outputHeight) {
    Damage d;
    if (!valid_ || outputWidth != width_ || outputHeight != height_ || !SameScreen(list, last_))
        d.full = true;
    else
        d = Diff(last_, lastBoxes_, list, boxes);
    Remember(std::move(list), std::move(boxes), outputWidth, outputHeight);
    return d;
}

Damage DamageTracker::Next(DisplayList list, const std::function<PixelBox(const DrawCommand&)>& measure,
                           int outputWidth, int outputHeight) {
    Damage d;
    std::vector<PixelBox> boxes;
    if (!valid_ || outputWidth != width_ || outputHeight != height_ || !SameScreen(list, last_)) {
        d.full = true;
        boxes.reserve(list.commands.size());
        // A full redraw still measures each command, or the next diff would find empty boxes and
        // miss the pixels of removed commands.
        for (const DrawCommand& c : list.commands) boxes.push_back(measure(c));
    } else {
        // The callback reads list by reference, so the diff must be done before list is moved away
        // below.
        d = Diff(last_, lastBoxes_, list, boxes, [&](std::size_t j) { return measure(list.commands[j]); });
    }
    Remember(std::move(list), std::move(boxes), outputWidth, outputHeight);
    return d;
}

}  // namespace engine
