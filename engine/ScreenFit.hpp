#pragma once
#include <algorithm>
#include <cmath>

#include "engine/DisplayList.hpp"
#include "engine/Math.hpp"

namespace engine {

// The logical screen for an output of `width` x `height`: its shape, so bars stay small. An
// upright output keeps the design width of 540 (a taller one gets more height, a squarer one
// more width); a wider-than-tall one keeps at least 540 of height and kWideWidth of width,
// room for the board beside a column of the rest. Beyond kMaxStretch the shape stops
// following and bars take the rest.
inline constexpr float kWideWidth = 1040.f;
inline constexpr float kMaxStretch = 2.4f;
inline Vec2 LogicalScreenFor(float width, float height) {
    if (!(width > 0) || !(height > 0)) return {kScreenWidth, kScreenHeight};
    if (height >= width) {
        if (height * kScreenWidth >= width * kScreenHeight)
            return {kScreenWidth, std::min(kScreenWidth * height / width, kScreenWidth * kMaxStretch)};
        return {kScreenHeight * width / height, kScreenHeight};
    }
    if (width * kScreenWidth >= height * kWideWidth)
        return {std::min(kScreenWidth * width / height, kScreenWidth * kMaxStretch), kScreenWidth};
    return {kWideWidth, kWideWidth * height / width};
}

// Where the logical screen (`logical`, origin bottom left, y up) sits in an output of
// `width` x `height` units (pixels, or window points for input): scaled uniformly to fit,
// centred, with bars on the sides that are too long. Output coordinates have their origin
// at the top left and y down, as SDL's do.
struct ScreenFit {
    float width = kScreenWidth, height = kScreenHeight;
    float scale = 1, offsetX = 0, offsetY = 0;
    Vec2 logical{kScreenWidth, kScreenHeight};

    static ScreenFit For(float width, float height, Vec2 logical = {kScreenWidth, kScreenHeight}) {
        ScreenFit f;
        f.width = width;
        f.height = height;
        f.logical = logical;
        f.scale = std::max(0.f, std::min(width / logical.x, height / logical.y));
        f.offsetX = (width - logical.x * f.scale) * 0.5f;
        f.offsetY = (height - logical.y * f.scale) * 0.5f;
        return f;
    }

    Vec2 ToOutput(Vec2 l) const { return {offsetX + l.x * scale, offsetY + (logical.y - l.y) * scale}; }
    Vec2 ToLogical(Vec2 output) const {
        if (scale <= 0) return {};
        return {(output.x - offsetX) / scale, logical.y - (output.y - offsetY) / scale};
    }

    // The logical screen in whole output pixels (left, top, width, height).
    struct PixelRect {
        int x = 0, y = 0, w = 0, h = 0;
    };
    PixelRect Viewport() const {
        const int left = static_cast<int>(std::lround(offsetX));
        const int top = static_cast<int>(std::lround(offsetY));
        const int right = static_cast<int>(std::lround(offsetX + logical.x * scale));
        const int bottom = static_cast<int>(std::lround(offsetY + logical.y * scale));
        return {left, top, right - left, bottom - top};
    }
};

}  // namespace engine
