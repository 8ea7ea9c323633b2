/*
 * Pairs the commands of two display lists by position and collects the old and new boxes of each
 * pair that differs, so a moved quad is erased where it was and drawn where it is now.
 */
#include "engine/web/FrameDamage.hpp"

#include <algorithm>

namespace engine::web {
namespace {

// True when two commands put the same pixels on the canvas (the object name does not count).
bool Same(const DrawCommand& a, const DrawCommand& b) {
    return a.kind == b.kind && a.corners == b.corners && a.color == b.color && a.sprite == b.sprite &&
           a.text == b.text && a.fontSize == b.fontSize && a.textScale == b.textScale && a.align == b.align &&
           a.bold == b.bold;
}

constexpr size_t kMaxBoxes = 16;  // past this, one box around them all clips faster

}  // namespace

FrameChange FrameDamage(const DisplayList* before, const std::vector<Box>& beforeBoxes,
                        const DisplayList& after, const std::vector<Box>& afterBoxes) {
    FrameChange change;
    const size_t n = after.commands.size();
    // The null test comes first because the later ones read through `before`; the size tests keep
    // the loop's indexing in range.
    if (!before || !(before->clear == after.clear) || before->commands.size() != n ||
        beforeBoxes.size() != n || afterBoxes.size() != n) {
        change.full = true;
        return change;
    }
    for (size_t i = 0; i < n; ++i) {
        if (Same(before->commands[i], after.commands[i])) continue;
        // A colour change in place has two equal boxes and adds just one.
        for (const Box& b : {beforeBoxes[i], afterBoxes[i]})
            if (!b.Empty() && std::find(change.boxes.begin(), change.boxes.end(), b) == change.boxes.end())
                change.boxes.push_back(b);
    }
    // At least 17 boxes exist here, so front() is valid; their union may also cover unchanged
    // pixels.
    if (change.boxes.size() > kMaxBoxes) {
        Box all = change.boxes.front();
        for (const Box& b : change.boxes)
            all = {std::min(all.x0, b.x0), std::min(all.y0, b.y0), std::max(all.x1, b.x1),
                   std::max(all.y1, b.y1)};
        change.boxes = {all};
    }
    return change;
}

}  // namespace engine::web
