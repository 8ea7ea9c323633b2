#include "engine/web/CanvasRenderer.hpp"

#include <cmath>

#include "engine/web/JsCalls.hpp"

namespace engine::web {
namespace {
constexpr std::uint64_t kKeepBitmapFrames = 600;

int Channel(float v) { return static_cast<int>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); }
float Alpha(float v) { return std::clamp(v, 0.f, 1.f); }
float Length(Vec2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }

int ShapeCode(SpriteShape s) {
    switch (s) {
        case SpriteShape::RoundedRect:
            return 1;
        case SpriteShape::Circle:
            return 2;
        case SpriteShape::Hexagon:
            return 3;
        default:
            return 0;
    }
}
}  // namespace

void CanvasRenderer::Resize(int pixelWidth, int pixelHeight) {
    fit_ = ScreenFit::For(static_cast<float>(pixelWidth), static_cast<float>(pixelHeight));
    fullRedraw_ = true;
}

bool CanvasRenderer::Draw(const DisplayList& list, const std::vector<DamageRect>& damage) {
    const auto vp = fit_.Viewport();
    const int r = Channel(list.clear.r), g = Channel(list.clear.g), b = Channel(list.clear.b);
    pixelRects_.clear();
    if (!(list.clear == shownClear_)) fullRedraw_ = true;  // the bars take the clear colour too
    shownClear_ = list.clear;
    if (fullRedraw_) {
        // The whole canvas: the bars around the logical screen take its clear colour.
        nb_fill_pixels(0, 0, fit_.width, fit_.height, r, g, b, 1);
        pixelRects_.insert(pixelRects_.end(), {vp.x, vp.y, vp.w, vp.h});
    } else {
        for (const DamageRect& d : damage) {
            // Whole pixels, one more on each side for the anti-aliased edges.
            const Vec2 tl = fit_.ToOutput({d.x, d.y + d.h}), br = fit_.ToOutput({d.x + d.w, d.y});
            const int x0 = std::max(vp.x, static_cast<int>(std::floor(tl.x)) - 1);
            const int y0 = std::max(vp.y, static_cast<int>(std::floor(tl.y)) - 1);
            const int x1 = std::min(vp.x + vp.w, static_cast<int>(std::ceil(br.x)) + 1);
            const int y1 = std::min(vp.y + vp.h, static_cast<int>(std::ceil(br.y)) + 1);
            if (x1 > x0 && y1 > y0) pixelRects_.insert(pixelRects_.end(), {x0, y0, x1 - x0, y1 - y0});
        }
    }
    fullRedraw_ = false;
    if (pixelRects_.empty()) return false;
    ++frame_;
    const int count = static_cast<int>(pixelRects_.size() / 4);
    nb_clip_begin(pixelRects_.data(), count);
    for (int i = 0; i < count; ++i)
        nb_fill_pixels(static_cast<float>(pixelRects_[4 * i]), static_cast<float>(pixelRects_[4 * i + 1]),
                       static_cast<float>(pixelRects_[4 * i + 2]), static_cast<float>(pixelRects_[4 * i + 3]),
                       r, g, b, 1);
    for (const engine::DrawCommand& cmd : list.commands)
        if (cmd.color.a > 0) DrawCommand(cmd);
    nb_clip_end();
    if (frame_ % 60 == 0) ForgetUnusedBitmaps();
    return true;
}

void CanvasRenderer::DrawCommand(const engine::DrawCommand& cmd) {
    // Corners are BL, TL, TR, BR; the canvas draws in the quad's own frame from TL.
    const float w = Length(cmd.corners[3] - cmd.corners[0]), h = Length(cmd.corners[1] - cmd.corners[0]);
    if (!(w > 0) || !(h > 0)) return;
    const Vec2 tl = fit_.ToOutput(cmd.corners[1]), tr = fit_.ToOutput(cmd.corners[2]),
               bl = fit_.ToOutput(cmd.corners[0]);
    const int r = Channel(cmd.color.r), g = Channel(cmd.color.g), b = Channel(cmd.color.b);
    const float a = Alpha(cmd.color.a);
    if (cmd.kind == DrawKind::Text) {
        DrawText(cmd, tl, tr, bl, w, h);
        return;
    }
    const Sprite* sprite = cmd.kind == DrawKind::Sprite ? cmd.sprite.get() : nullptr;
    if (sprite && sprite->shape == SpriteShape::Bitmap) {
        if (sprite->width <= 0 || sprite->height <= 0 ||
            sprite->rgba.size() < static_cast<size_t>(sprite->width) * sprite->height * 4)
            return;
        bitmapsUsed_[sprite->id] = frame_;
        nb_bitmap(static_cast<double>(sprite->id), sprite->rgba.data(), sprite->width, sprite->height, tl.x,
                  tl.y, tr.x, tr.y, bl.x, bl.y, w, h, r, g, b, a);
        return;
    }
    const SpriteShape shape = sprite ? sprite->shape : SpriteShape::Rect;
    const float radius = shape == SpriteShape::RoundedRect
                             ? std::clamp(sprite->cornerRadius, 0.f, 0.5f) * std::min(w, h)
                             : 0.f;
    nb_shape(ShapeCode(shape), tl.x, tl.y, tr.x, tr.y, bl.x, bl.y, w, h, radius, r, g, b, a);
}

void CanvasRenderer::DrawText(const engine::DrawCommand& cmd, Vec2 tl, Vec2 tr, Vec2 bl, float w, float h) {
    if (cmd.text.empty()) return;
    const float size = cmd.fontSize * std::fabs(cmd.textScale);
    if (!(size > 0)) return;
    const int align = cmd.align == TextAlign::Left ? 0 : cmd.align == TextAlign::Right ? 2 : 1;
    nb_text(cmd.text.data(), static_cast<int>(cmd.text.size()), tl.x, tl.y, tr.x, tr.y, bl.x, bl.y, w, h,
            size, cmd.bold ? 1 : 0, align, Channel(cmd.color.r), Channel(cmd.color.g), Channel(cmd.color.b),
            Alpha(cmd.color.a));
}

void CanvasRenderer::ForgetUnusedBitmaps() {
    std::erase_if(bitmapsUsed_, [&](const auto& kv) {
        if (kv.second + kKeepBitmapFrames >= frame_) return false;
        nb_forget_bitmap(static_cast<double>(kv.first));
        return true;
    });
}

}  // namespace engine::web
