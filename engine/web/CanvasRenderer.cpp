/*
 * Repaints the damaged parts of a display list on a web canvas through the nb_ calls. Draw turns
 * the damage into clip boxes, clears them to the background colour, and replays in list order the
 * commands whose boxes touch them. Those boxes are expected to match what BoxOf computes, and they
 * depend on the fit set by Resize, so they must be computed again after a resize. A resize or a
 * new clear colour forces one repaint that includes the bars.
 */
#include "engine/web/CanvasRenderer.hpp"

#include <algorithm>
#include <cmath>

#include "engine/web/JsCalls.hpp"

namespace engine::web {
namespace {
constexpr size_t kMaxClipBoxes = 16;  // past this, one box around them all clips faster

// Clamps before scaling, so 1.2 gives 255 and 0.5 gives 128.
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

void CanvasRenderer::Resize(int pixelWidth, int pixelHeight, Vec2 logical) {
    fit_ = ScreenFit::For(static_cast<float>(pixelWidth), static_cast<float>(pixelHeight), logical);
    fullRedraw_ = true;
}

// Gives the output pixels a command may touch. Too large a box only costs drawing time; too small
// a one makes Draw skip a command that belongs in a damaged area.
PixelBox CanvasRenderer::BoxOf(const engine::DrawCommand& cmd) const {
    std::array<Vec2, 4> c = cmd.corners;
    if (cmd.kind == DrawKind::Text && !cmd.text.empty()) {
        // Text is centred in its quad but may run past it: widen the quad to one em per
        // byte and the height to its lines, around the quad's centre.
        const Vec2 centre = (c[0] + c[2]) * 0.5f;
        const Vec2 along = c[3] - c[0], up = c[1] - c[0];
        const float w = Length(along), h = Length(up);
        // With an em of 20, five bytes in a quad 60 wide give max(60, 100) + 40 = 140. UTF-8
        // characters take one or more bytes, so bytes never undercount them.
        const float em = cmd.fontSize * std::fabs(cmd.textScale);
        const float lines = 1.f + static_cast<float>(std::count(cmd.text.begin(), cmd.text.end(), '\n'));
        const float tw = std::max(w, em * static_cast<float>(cmd.text.size())) + 2 * em;
        const float th = std::max(h, em * 1.5f * lines);
        // Half extents along the quad's own sides, so rotated text keeps its angle. A side of zero
        // length has no direction and falls back to the logical axis.
        const Vec2 ax = w > 0 ? along * (tw * 0.5f / w) : Vec2{tw * 0.5f, 0};
        const Vec2 ay = h > 0 ? up * (th * 0.5f / h) : Vec2{0, th * 0.5f};
        c = {centre - ax - ay, centre - ax + ay, centre + ax + ay, centre + ax - ay};
    }
    float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (Vec2 p : c) {
        const Vec2 o = fit_.ToOutput(p);
        x0 = std::min(x0, o.x), y0 = std::min(y0, o.y), x1 = std::max(x1, o.x), y1 = std::max(y1, o.y);
    }
    // Corners that are all NaN never win a min or max, so the infinities remain and the default
    // box is returned.
    if (!(x0 <= x1) || !(y0 <= y1)) return {};
    // Two more pixels on each side for the anti-aliased edges.
    const auto clampX = [&](float v) { return static_cast<int>(std::clamp(v, -1.f, fit_.width + 1)); };
    const auto clampY = [&](float v) { return static_cast<int>(std::clamp(v, -1.f, fit_.height + 1)); };
    // An extent from 10.3 to 20.2 becomes 8 to 23.
    return {clampX(std::floor(x0) - 2), clampY(std::floor(y0) - 2), clampX(std::ceil(x1) + 2),
            clampY(std::ceil(y1) + 2)};
}

// `boxes` runs parallel to `list.commands` by index. The result sums the clip box areas, so
// overlaps count twice and the bars not at all.
long long CanvasRenderer::Draw(const DisplayList& list, const std::vector<PixelBox>& boxes,
                               const Damage& damage) {
    const auto vp = fit_.Viewport();
    const PixelBox screen{vp.x, vp.y, vp.x + vp.w, vp.y + vp.h};
    const int r = Channel(list.clear.r), g = Channel(list.clear.g), b = Channel(list.clear.b);
    if (!(list.clear == shownClear_)) fullRedraw_ = true;  // the bars take the clear colour too
    shownClear_ = list.clear;
    clip_.clear();
    if (fullRedraw_) {
        // Runs before clipping starts, since the clip below covers only the viewport and would
        // keep the bars from being filled.
        nb_fill_pixels(0, 0, fit_.width, fit_.height, r, g, b, 1);
        clip_.push_back(screen);
    } else if (damage.full) {
        clip_.push_back(screen);
    } else {
        for (const PixelBox& d : damage.boxes)
            if (const PixelBox c = d.Intersect(screen); !c.Empty()) clip_.push_back(c);
        if (clip_.size() > kMaxClipBoxes) {
            PixelBox all = clip_.front();
            for (const PixelBox& c : clip_)
                all = {std::min(all.x0, c.x0), std::min(all.y0, c.y0), std::max(all.x1, c.x1),
                       std::max(all.y1, c.y1)};
            clip_ = {all};
        }
    }
    fullRedraw_ = false;
    // Damage wholly outside the viewport ends here, before any canvas call and without EndFrame.
    if (clip_.empty()) return 0;
    pixelRects_.clear();
    long long pixels = 0;
    for (const PixelBox& c : clip_) {
        // Four numbers per box: x, y, width, height. The count passed to nb_clip_begin is boxes,
        // not numbers.
        pixelRects_.insert(pixelRects_.end(), {c.x0, c.y0, c.x1 - c.x0, c.y1 - c.y0});
        pixels += static_cast<long long>(c.x1 - c.x0) * (c.y1 - c.y0);
    }
    nb_clip_begin(pixelRects_.data(), static_cast<int>(clip_.size()));
    for (const PixelBox& c : clip_)
        nb_fill_pixels(static_cast<float>(c.x0), static_cast<float>(c.y0), static_cast<float>(c.x1 - c.x0),
                       static_cast<float>(c.y1 - c.y0), r, g, b, 1);
    // With the whole viewport as the clip, the per-command overlap tests are skipped.
    const bool everything = clip_.size() == 1 && clip_[0].x0 == screen.x0 && clip_[0].y0 == screen.y0 &&
                            clip_[0].x1 == screen.x1 && clip_[0].y1 == screen.y1;
    // List order is paint order, with later commands on top. A command past the end of `boxes` is
    // drawn without an overlap test.
    for (size_t i = 0; i < list.commands.size(); ++i) {
        const engine::DrawCommand& cmd = list.commands[i];
        if (cmd.color.a <= 0) continue;
        // Outside every damaged box a command has nothing to draw.
        if (!everything && i < boxes.size() &&
            std::none_of(clip_.begin(), clip_.end(),
                         [&](const PixelBox& c) { return c.Intersects(boxes[i]); }))
            continue;
        DrawCommand(cmd);
    }
    nb_clip_end();
    // Only bitmaps drawn this frame were touched; those of commands skipped by the clip were not.
    // The callback passes on each id the cache gives up.
    bitmaps_.EndFrame([](std::uint64_t id) { nb_forget_bitmap(static_cast<double>(id)); });
    return pixels;
}

void CanvasRenderer::DrawCommand(const engine::DrawCommand& cmd) {
    // Corners are BL, TL, TR, BR; the canvas draws in the quad's own frame from TL.
    const float w = Length(cmd.corners[3] - cmd.corners[0]), h = Length(cmd.corners[1] - cmd.corners[0]);
    // Written as a negated test so that NaN sizes return as well. Text in a quad without area is
    // not drawn either.
    if (!(w > 0) || !(h > 0)) return;
    // The corners are in output pixels while w and h stay logical, so both scale and rotation can
    // be derived from them: 100 logical units spanning 200 pixels is a scale of 2.
    const Vec2 tl = fit_.ToOutput(cmd.corners[1]), tr = fit_.ToOutput(cmd.corners[2]),
               bl = fit_.ToOutput(cmd.corners[0]);
    const int r = Channel(cmd.color.r), g = Channel(cmd.color.g), b = Channel(cmd.color.b);
    const float a = Alpha(cmd.color.a);
    if (cmd.kind == DrawKind::Text) {
        DrawText(cmd, tl, tr, bl, w, h);
        return;
    }
    // Stays null for other kinds and for a sprite command without a sprite, which is then drawn as
    // a plain rectangle.
    const Sprite* sprite = cmd.kind == DrawKind::Sprite ? cmd.sprite.get() : nullptr;
    if (sprite && sprite->shape == SpriteShape::Bitmap) {
        // nb_bitmap receives a bare pointer and the dimensions, so the buffer must hold width *
        // height * 4 bytes.
        if (sprite->width <= 0 || sprite->height <= 0 ||
            sprite->rgba.size() < static_cast<size_t>(sprite->width) * sprite->height * 4)
            return;
        bitmaps_.Touch(cmd.sprite, sprite->rgba.size() * 2);
        nb_bitmap(static_cast<double>(sprite->id), sprite->rgba.data(), sprite->width, sprite->height, tl.x,
                  tl.y, tr.x, tr.y, bl.x, bl.y, w, h, r, g, b, a);
        return;
    }
    const SpriteShape shape = sprite ? sprite->shape : SpriteShape::Rect;
    // A fraction of the shorter side: 0.25 on an 80 by 40 quad gives 10, and the cap of 0.5 gives
    // 20, a fully round end. The band below scales the same way.
    const float radius = shape == SpriteShape::RoundedRect
                             ? std::clamp(sprite->cornerRadius, 0.f, 0.5f) * std::min(w, h)
                             : 0.f;
    const float band = (shape == SpriteShape::RoundedRect || shape == SpriteShape::Rect) && sprite
                           ? std::clamp(sprite->outline, 0.f, 0.5f) * std::min(w, h)
                           : 0.f;
    nb_shape(ShapeCode(shape), tl.x, tl.y, tr.x, tr.y, bl.x, bl.y, w, h, radius, band, r, g, b, a);
}

void CanvasRenderer::DrawText(const engine::DrawCommand& cmd, Vec2 tl, Vec2 tr, Vec2 bl, float w, float h) {
    if (cmd.text.empty()) return;
    const float scale = std::fabs(cmd.textScale);
    // Zero, negative and NaN sizes all stop here. The scale's sign was dropped above, so a
    // negative textScale draws at its absolute size.
    if (!(cmd.fontSize * scale > 0)) return;
    const int align = cmd.align == TextAlign::Left ? 0 : cmd.align == TextAlign::Right ? 2 : 1;
    // The text goes as a pointer and a byte length, so the length must count bytes, not
    // characters.
    nb_text(cmd.text.data(), static_cast<int>(cmd.text.size()), tl.x, tl.y, tr.x, tr.y, bl.x, bl.y, w, h,
            cmd.fontSize, scale, cmd.bold ? 1 : 0, align, Channel(cmd.color.r), Channel(cmd.color.g),
            Channel(cmd.color.b), Alpha(cmd.color.a));
}

}  // namespace engine::web
