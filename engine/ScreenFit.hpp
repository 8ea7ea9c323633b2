#pragma once
#include <cmath>

#include "engine/DisplayList.hpp"
#include "engine/Math.hpp"

namespace engine {

// Where the logical screen (540 x 960, origin bottom left, y up) sits in an output of
// `width` x `height` units (pixels, or window points for input): scaled uniformly to fit,
// centred, with bars on the sides that are too long. Output coordinates have their origin
// at the top left and y down, as SDL's do.
struct ScreenFit {
    float width = kScreenWidth, height = kScreenHeight;
    float scale = 1, offsetX = 0, offsetY = 0;

    static ScreenFit For(float width, float height) {
        ScreenFit f;
        f.width = width;
        f.height = height;
        f.scale = std::max(0.f, std::min(width / kScreenWidth, height / kScreenHeight));
        f.offsetX = (width - kScreenWidth * f.scale) * 0.5f;
        f.offsetY = (height - kScreenHeight * f.scale) * 0.5f;
        return f;
    }

    Vec2 ToOutput(Vec2 logical) const {
        return {offsetX + logical.x * scale, offsetY + (kScreenHeight - logical.y) * scale};
    }
    Vec2 ToLogical(Vec2 output) const {
        if (scale <= 0) return {};
        return {(output.x - offsetX) / scale, kScreenHeight - (output.y - offsetY) / scale};
    }

    // The logical screen in whole output pixels (left, top, width, height).
    struct PixelRect {
        int x = 0, y = 0, w = 0, h = 0;
    };
    PixelRect Viewport() const {
        const int left = static_cast<int>(std::lround(offsetX));
        const int top = static_cast<int>(std::lround(offsetY));
        const int right = static_cast<int>(std::lround(offsetX + kScreenWidth * scale));
        const int bottom = static_cast<int>(std::lround(offsetY + kScreenHeight * scale));
        return {left, top, right - left, bottom - top};
    }
};

}  // namespace engine
