/*
 * Repaints chosen boxes of the output from a display list, and tells for a command which pixels it
 * may touch. DrawDamage fits the screen, reduces the damage to a few boxes and, for each, clears
 * it, sets the clip and runs the commands that meet it; Draw is the same with the whole output as
 * damage. fit_ and clip_ carry the current mapping and box to the drawing methods, so both must be
 * set first. Text is placed by one method for measuring and for drawing, so the two cannot drift
 * apart. Shapes fill rows directly in software and otherwise wait for Flush.
 */
#include "engine/raster/DisplayListRenderer.hpp"

#include <cmath>
#include <optional>
#include <string_view>

namespace engine {
namespace {
constexpr float kPi = 3.14159265358979f;

// Out-of-range input is clamped before the cast to a byte: 1.2 becomes 255 and -0.1 becomes 0.
Uint8 Channel(float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); }
SDL_Color ToSdl(Color c) { return {Channel(c.r), Channel(c.g), Channel(c.b), Channel(c.a)}; }
float Length(Vec2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }
float Dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }

// Quarter-circle segments for a radius of `px` pixels: chords stay within a quarter pixel.
int ArcSegments(float px) {
    // Also keeps the acos argument in range; for px below 0.125 it would drop under -1.
    if (px <= 0.5f) return 1;
    // Solves px * (1 - cos(step / 2)) = 0.25 for the angle of one chord. A radius of 10 pixels
    // gives about 0.448, so a quarter circle takes 4 chords.
    const float step = 2.f * std::acos(1.f - 0.25f / px);
    return std::clamp(static_cast<int>(std::ceil((kPi / 2) / step)), 1, 24);
}

// A point of the quad given as fractions along its bottom edge (s) and left edge (t).
struct QuadFrame {
    // The axes carry turning and mirroring, so code using fractions needs no case for either.
    Vec2 origin, along, up;  // BL, BR - BL, TL - BL in logical units
    float width, height;
    // Reads corners 0 (BL), 1 (TL) and 3 (BR); the fourth is implied, so the quad is treated as a
    // parallelogram.
    explicit QuadFrame(const std::array<Vec2, 4>& c)
        : origin(c[0]), along(c[3] - c[0]), up(c[1] - c[0]), width(Length(along)), height(Length(up)) {}
    // Values below 0 or above 1 extend past the quad, as text wider than its box needs.
    Vec2 At(float s, float t) const { return origin + along * s + up * t; }
};

// The rounded rect of `radius` whose sides lie `inset` inside the quad's, as output points,
// counter-clockwise from the bottom right. Every call with the same `segments` gives the same
// number of points, so two outlines pair up point by point.
void RoundedOutline(const QuadFrame& q, const ScreenFit& fit, float inset, float radius, int segments,
                    std::vector<Vec2>& out) {
    out.clear();
    // With radius 0 the points of a corner coincide but are still emitted, which keeps the point
    // count equal between outlines.
    radius = std::max(radius, 0.f);
    // Arc centres in logical units from BL. A 100 x 40 quad with inset 0 and radius 10 gives left
    // 10, right 90, bottom 10, top 30.
    const float left = inset + radius, right = q.width - inset - radius;
    const float bottom = inset + radius, top = q.height - inset - radius;
    const Vec2 centres[4] = {{right, bottom}, {right, top}, {left, top}, {left, bottom}};
    for (int corner = 0; corner < 4; ++corner)
        for (int i = 0; i <= segments; ++i) {
            // Corner 0 turns from -90 to 0 degrees and each later corner a quarter further, in the
            // order of `centres`.
            const float a = (corner - 1 + static_cast<float>(i) / segments) * (kPi / 2);
            const Vec2 p = centres[corner] + Vec2{std::cos(a), std::sin(a)} * radius;
            // q.At wants fractions, so width and height must not be zero; DrawShape checks that
            // before any outline is built.
            out.push_back(fit.ToOutput(q.At(p.x / q.width, p.y / q.height)));
        }
}

// Where the row of pixel centres at `y` crosses a convex outline: [left, right), or empty.
bool Crossing(const std::vector<Vec2>& points, float y, float& left, float& right) {
    // Stay infinite when nothing crosses, which makes the final comparison false.
    left = INFINITY, right = -INFINITY;
    const std::size_t n = points.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Vec2 a = points[i], b = points[(i + 1) % n];
        // Half-open in y: a corner on the row centre is not counted twice for edges passing
        // through it, and horizontal edges never get in, so b.y - a.y is not zero below.
        if ((a.y <= y && y < b.y) || (b.y <= y && y < a.y)) {
            const float x = a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y);
            left = std::min(left, x), right = std::max(right, x);
        }
    }
    return left < right;
}
}  // namespace

DisplayListRenderer::DisplayListRenderer(SDL_Renderer* renderer, const FontPaths& fonts)
    : renderer_(renderer), text_(renderer, fonts) {
    // A failed query leaves wholePixels_ false, the triangle path.
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) == 0)
        wholePixels_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0 || std::string_view(info.name) == "software";
}

// Call before the first draw: a scaled bitmap already in the cache keeps the format it was made
// with.
void DisplayListRenderer::BlendLikeRgba32(std::uint32_t format) {
    if (format == SDL_PIXELFORMAT_RGBA32) return;
    // Into RGBA32, text (ARGB8888) takes SDL's exact blend and bitmaps (RGBA32) its fast one;
    // into another 32-bit layout the same happens with the formats swapped.
    text_.SetTextureFormat(SDL_PIXELFORMAT_RGBA32);
    bitmapFormat_ = SDL_PIXELFORMAT_ARGB8888;
}

Vec2 DisplayListRenderer::Snap(Vec2 p) const {
    // Halves go up for negative values too (-2.5 to -2), so the rounding does not change direction
    // at zero.
    return wholePixels_ ? Vec2{std::floor(p.x + 0.5f), std::floor(p.y + 0.5f)} : p;
}

DisplayListRenderer::~DisplayListRenderer() = default;

void DisplayListRenderer::Draw(const DisplayList& list, int outputWidth, int outputHeight) {
    Damage all;
    all.full = true;
    // The empty bounds are never indexed, because full damage makes DrawDamage ignore them.
    DrawDamage(list, {}, all, outputWidth, outputHeight);
}

namespace {
PixelBox Inflate(const PixelBox& b, int by) { return {b.x0 - by, b.y0 - by, b.x1 + by, b.y1 + by}; }
PixelBox Hull(const PixelBox& a, const PixelBox& b) {
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

// Each box costs a pass over the list, so touching or overlapping boxes are joined when the
// join adds little, and a crowd of boxes becomes one.
std::vector<PixelBox> BoxesToDraw(const Damage& damage, const PixelBox& output) {
    constexpr std::size_t kMaxBoxes = 32;
    std::vector<PixelBox> boxes;
    // Full damage wins over any boxes listed beside it.
    if (damage.full) return {output};
    for (const PixelBox& b : damage.boxes)
        if (PixelBox c = b.Intersect(output); !c.Empty()) boxes.push_back(c);
    // Starts over after each join: the erase shifts the indices, and the grown box may now touch
    // one that was passed before. Each join removes a box, so the loop ends.
    for (bool merged = true; merged;) {
        merged = false;
        for (std::size_t i = 0; i < boxes.size() && !merged; ++i)
            for (std::size_t j = i + 1; j < boxes.size() && !merged; ++j) {
                // Growing by one pixel lets boxes that merely share an edge count as touching. Two
                // 10 x 10 boxes side by side have a hull of 200, equal to their sum, and are
                // joined; two that meet at a corner have a hull of 400 and stay apart.
                const PixelBox hull = Hull(boxes[i], boxes[j]);
                if (!Inflate(boxes[i], 1).Intersects(boxes[j]) ||
                    hull.Area() > boxes[i].Area() + boxes[j].Area())
                    continue;
                boxes[i] = hull;
                boxes.erase(boxes.begin() + static_cast<std::ptrdiff_t>(j));
                merged = true;
            }
    }
    // Beyond 32 boxes one larger repaint replaces the many passes over the list.
    if (boxes.size() > kMaxBoxes) {
        PixelBox hull = boxes[0];
        for (const PixelBox& b : boxes) hull = Hull(hull, b);
        boxes = {hull};
    }
    return boxes;
}

SDL_Rect ToRect(const PixelBox& b) { return {b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0}; }
}  // namespace

// `bounds` holds one box per command, in list order. The result is the boxes really repainted,
// which after clipping and joining may differ from damage.boxes.
std::vector<PixelBox> DisplayListRenderer::DrawDamage(const DisplayList& list,
                                                      const std::vector<PixelBox>& bounds,
                                                      const Damage& damage, int outputWidth,
                                                      int outputHeight) {
    // Must come first: the viewport and each drawing method below depend on it.
    fit_ = ScreenFit::For(static_cast<float>(outputWidth), static_cast<float>(outputHeight), list.screen);
    const auto vp = fit_.Viewport();
    const PixelBox screen{vp.x, vp.y, vp.x + vp.w, vp.y + vp.h};
    const std::vector<PixelBox> boxes = BoxesToDraw(damage, PixelBox{0, 0, outputWidth, outputHeight});
    const SDL_Color clear = ToSdl(list.clear);
    for (const PixelBox& box : boxes) {
        // Bars take the clear colour too, so the screen's edge never shows on a themed window.
        SDL_RenderSetClipRect(renderer_, nullptr);
        // Each box starts from a plain overwrite. Boxes may still overlap after joining, and
        // without the clear translucent shapes would be blended twice there.
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(renderer_, clear.r, clear.g, clear.b, 255);
        const SDL_Rect fill = ToRect(box);
        SDL_RenderFillRect(renderer_, &fill);
        const PixelBox inside = box.Intersect(screen);
        // A box lying wholly in the bars needs only the clear.
        if (inside.Empty()) continue;
        const SDL_Rect clip = ToRect(inside);
        SDL_RenderSetClipRect(renderer_, &clip);
        // The same area as the renderer's clip, kept for FillRows and FillBand, which cut their
        // spans themselves. It has to change together with the clip.
        clip_ = inside;
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
        // Without boxes that match the list one to one, each command is drawn and the clip alone
        // limits it: slower, same picture.
        DrawCommands(list, damage.full || bounds.size() != list.commands.size() ? nullptr : &bounds, inside);
        // Pending shapes belong to this box; left for later they would be drawn under the next
        // box's clip.
        Flush();
    }
    SDL_RenderSetClipRect(renderer_, nullptr);

    // Once per call, not per box, so the caches count a redraw of many boxes as one frame.
    text_.EndFrame();
    bitmaps_.EndFrame();
    return boxes;
}

void DisplayListRenderer::DrawCommands(const DisplayList& list, const std::vector<PixelBox>* bounds,
                                       const PixelBox& box) {
    // List order is paint order; skipping commands for a box must not reorder the rest.
    for (std::size_t i = 0; i < list.commands.size(); ++i) {
        const DrawCommand& cmd = list.commands[i];
        if (cmd.color.a <= 0) continue;
        // A command whose box misses this one could not change a pixel in it.
        if (bounds && !(*bounds)[i].Intersects(box)) continue;
        switch (cmd.kind) {
            case DrawKind::Quad:
                DrawShape(cmd, SpriteShape::Rect);
                break;
            case DrawKind::Sprite:
                if (cmd.sprite && cmd.sprite->shape == SpriteShape::Bitmap)
                    DrawBitmap(cmd);
                else
                    DrawShape(cmd, cmd.sprite ? cmd.sprite->shape : SpriteShape::Rect);
                break;
            case DrawKind::Text:
                DrawText(cmd);
                break;
        }
    }
}

std::vector<PixelBox> DisplayListRenderer::Bounds(const DisplayList& list, int outputWidth,
                                                  int outputHeight) {
    // Overwrites fit_, which DrawDamage sets again for itself.
    fit_ = ScreenFit::For(static_cast<float>(outputWidth), static_cast<float>(outputHeight), list.screen);
    std::vector<PixelBox> out;
    out.reserve(list.commands.size());
    for (const DrawCommand& cmd : list.commands) out.push_back(CommandBounds(cmd));
    return out;
}

PixelBox DisplayListRenderer::Bounds(const DrawCommand& cmd, int outputWidth, int outputHeight, Vec2 screen) {
    // Called once per command while lists are compared, so the fit is worked out again only when
    // the output or logical size has changed.
    if (fit_.width != static_cast<float>(outputWidth) || fit_.height != static_cast<float>(outputHeight) ||
        fit_.logical.x != screen.x || fit_.logical.y != screen.y)
        fit_ = ScreenFit::For(static_cast<float>(outputWidth), static_cast<float>(outputHeight), screen);
    return CommandBounds(cmd);
}

// The box must cover whatever the drawing methods paint for the command. One that is too small
// leaves stale pixels behind, while one that is too large only costs time. An empty box means
// nothing is drawn.
PixelBox DisplayListRenderer::CommandBounds(const DrawCommand& cmd) {
    if (cmd.color.a <= 0) return {};
    std::array<Vec2, 4> corners = cmd.corners;
    std::optional<PixelBox> exact;
    // Text may be smaller than its quad or spill over it, so the placed corners are measured
    // instead of the quad's.
    if (cmd.kind == DrawKind::Text) {
        const PlacedText placed = PlaceText(cmd);
        if (!placed.texture) return {};
        corners = placed.corners;
        Vec2 p[4];
        for (int i = 0; i < 4; ++i) p[i] = Snap(fit_.ToOutput(corners[i]));
        constexpr float eps = 1e-3f;
        // The same upright test as in DrawTextured. Only there is text copied at the texture's own
        // size; turned text is covered by its corners further down.
        if (std::fabs(p[0].x - p[1].x) < eps && std::fabs(p[3].x - p[2].x) < eps &&
            std::fabs(p[1].y - p[2].y) < eps && std::fabs(p[0].y - p[3].y) < eps && p[1].x < p[2].x &&
            p[1].y < p[0].y) {
            int w = 0, h = 0;
            SDL_QueryTexture(placed.texture, nullptr, nullptr, &w, &h);
            // Rounded as DrawTextured rounds its target, so box and copy start on the same pixel.
            const int x = static_cast<int>(std::round(p[1].x)), y = static_cast<int>(std::round(p[1].y));
            exact = PixelBox{x, y, x + w, y + h};
        }
    }
    PixelBox box;
    if (exact) {
        box = *exact;
    } else {
        // Smallest upright box round the corners, taken in output pixels so that turned quads work
        // too.
        float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
        for (Vec2 c : corners) {
            const Vec2 p = fit_.ToOutput(c);
            x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
        }
        // Without a finite extent there is no meaningful conversion to int.
        if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) return {};
        // A quad reaching from -5e9 to 300 is measured from -1000000; the cut to the viewport
        // makes the difference vanish.
        constexpr float kFar = 1e6f;
        box = {static_cast<int>(std::floor(std::max(x0, -kFar))),
               static_cast<int>(std::floor(std::max(y0, -kFar))),
               static_cast<int>(std::ceil(std::min(x1, kFar))),
               static_cast<int>(std::ceil(std::min(y1, kFar)))};
    }
    // A pixel of slack: edge ramps and rounding may reach just outside the corners.
    const auto vp = fit_.Viewport();
    // Nothing is painted outside the viewport. A box of 10..20 first grows to 9..21 and is then
    // cut.
    return Inflate(box, 1).Intersect(PixelBox{vp.x, vp.y, vp.x + vp.w, vp.y + vp.h});
}

// Fills the shape, or hands rectangles with an outline width to DrawOutline. A filled shape
// becomes one convex outline in output pixels for AddConvexPolygon.
void DisplayListRenderer::DrawShape(const DrawCommand& cmd, SpriteShape shape) {
    const QuadFrame q(cmd.corners);
    // Zero sides stop here, ahead of the divisions in this method and in DrawOutline.
    if (q.width <= 0 || q.height <= 0) return;
    if ((shape == SpriteShape::RoundedRect || shape == SpriteShape::Rect) && cmd.sprite &&
        cmd.sprite->outline > 0) {
        const float side = std::min(q.width, q.height);
        const float r =
            shape == SpriteShape::RoundedRect ? std::clamp(cmd.sprite->cornerRadius, 0.f, 0.5f) * side : 0.f;
        DrawOutline(cmd, r, std::min(cmd.sprite->outline, 0.5f) * side);
        return;
    }
    const float px = fit_.scale;
    outline_.clear();
    auto add = [&](float s, float t) { outline_.push_back(fit_.ToOutput(q.At(s, t))); };

    switch (shape) {
        case SpriteShape::RoundedRect: {
            const float r = std::clamp(cmd.sprite ? cmd.sprite->cornerRadius : 0.f, 0.f, 0.5f) *
                            std::min(q.width, q.height);
            // Less than half a pixel of rounding is not visible, so the plain rectangle below is
            // used.
            if (r * px >= 0.5f) {
                const float rs = r / q.width, rt = r / q.height;
                const int n = ArcSegments(r * px);
                // Listed BR, TR, TL, BL, in step with the start angles computed from `corner`.
                const Vec2 centres[4] = {{1 - rs, rt}, {1 - rs, 1 - rt}, {rs, 1 - rt}, {rs, rt}};
                for (int corner = 0; corner < 4; ++corner) {
                    // i runs up to and including n, so each arc reaches the point where the
                    // straight side begins.
                    for (int i = 0; i <= n; ++i) {
                        const float a = (corner - 1 + static_cast<float>(i) / n) * (kPi / 2);
                        add(centres[corner].x + rs * std::cos(a), centres[corner].y + rt * std::sin(a));
                    }
                }
                break;
            }
            [[fallthrough]];
        }
        case SpriteShape::Rect:
        case SpriteShape::Bitmap:
            add(0, 0), add(1, 0), add(1, 1), add(0, 1);
            break;
        case SpriteShape::Circle: {
            // Detail follows the longer half axis. Four equal quarters put points at the extremes,
            // so a stretched ellipse still reaches all four sides; the floor of 8 keeps tiny
            // circles from becoming squares.
            const int n = 4 * ArcSegments(std::max(q.width, q.height) * 0.5f * px);
            for (int i = 0; i < std::max(n, 8); ++i) {
                const float a = 2 * kPi * i / std::max(n, 8);
                add(0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a));
            }
            break;
        }
        case SpriteShape::Hexagon: {
            // Corner distance, limited by the height (2r) and by the width (sqrt(3) * r). In a 60
            // x 100 quad the width decides: min(50, 34.6) = 34.6.
            const float r = std::min(q.height * 0.5f, q.width / std::sqrt(3.f));
            for (int i = 0; i < 6; ++i) {
                const float a = kPi / 2 + i * kPi / 3;
                // Each axis is divided by its own side, or the hexagon would be stretched with the
                // quad.
                add(0.5f + r * std::cos(a) / q.width, 0.5f + r * std::sin(a) / q.height);
            }
            break;
        }
    }
    // Shapes thinner than two pixels would lose their inside to the edge ramp.
    AddConvexPolygon(outline_, ToSdl(cmd.color), std::min(q.width, q.height) * px >= 2.f);
}

// Draws a band of `width` logical units just inside the quad's sides. The band has a hole and is
// not convex, so it is built from paired outlines instead of going through AddConvexPolygon.
void DisplayListRenderer::DrawOutline(const DrawCommand& cmd, float radius, float width) {
    const QuadFrame q(cmd.corners);
    const float px = fit_.scale;
    // Written this way round so that NaN is rejected together with zero and negative scales.
    if (!(px > 0)) return;
    const float h = 0.5f / px;  // half a pixel, in logical units
    // Shrinking the radius by the line width keeps the band equally thick round the corners. A
    // line wider than the radius gives a hole with square corners.
    const float innerRadius = std::max(radius - width, 0.f);
    // One segment count, from the largest radius, for each outline, so that point i of one ring
    // faces point i of the next.
    const int n = ArcSegments((radius + h) * px);
    const SDL_Color color = ToSdl(cmd.color), clearEdge{color.r, color.g, color.b, 0};
    // A line under two pixels has no room for a ramp on both edges, so it gets two hard-edged
    // rings.
    if (wholePixels_ || width * px < 2.f) {
        RoundedOutline(q, fit_, 0, radius, n, band_[0]);
        RoundedOutline(q, fit_, width, innerRadius, n, band_[1]);
        if (wholePixels_) {
            FillBand(band_[0], band_[1], color);
            return;
        }
        // An empty third ring is the sign for "no ramps" read below; points left from an earlier
        // outline would be taken for ramps.
        band_[2].clear();
    } else {
        // Both edges fade over a pixel: out past the outer one, into the hole past the inner.
        RoundedOutline(q, fit_, -h, radius + h, n, band_[0]);
        // Inset and radius change by opposite amounts, so the arc centres stay put and the rings
        // run parallel until a radius reaches 0.
        RoundedOutline(q, fit_, h, std::max(radius - h, 0.f), n, band_[1]);
        RoundedOutline(q, fit_, width - h, innerRadius + h, n, band_[2]);
        RoundedOutline(q, fit_, width + h, std::max(innerRadius - h, 0.f), n, band_[3]);
    }
    const bool ramps = !band_[2].empty();
    const int count = static_cast<int>(band_[0].size());
    const int base = static_cast<int>(vertices_.size());
    const int rings = ramps ? 4 : 2;
    // Rings go from outside in: clear, solid, solid, clear with ramps, or solid, solid without.
    for (int k = 0; k < rings; ++k) {
        const SDL_Color c = ramps && (k == 0 || k == 3) ? clearEdge : color;
        for (Vec2 p : band_[k]) vertices_.push_back({{p.x, p.y}, c, {0, 0}});
    }
    // Joins each ring to the next with two triangles per side. Point i of ring k is at base + k *
    // count + i; with 4 segments a ring has 20 points, so ramps take 3 * 20 * 6 = 360 indices. The
    // modulo closes the ring.
    for (int k = 0; k + 1 < rings; ++k)
        for (int i = 0; i < count; ++i) {
            const int a = base + k * count + i, b = base + k * count + (i + 1) % count;
            indices_.insert(indices_.end(), {a, b, b + count, a, b + count, a + count});
        }
}

// Software version of the band: up to two spans per row, left and right of the hole, drawn at
// once.
void DisplayListRenderer::FillBand(const std::vector<Vec2>& outer, const std::vector<Vec2>& inner,
                                   SDL_Color color) {
    float top = INFINITY, bottom = -INFINITY;
    for (Vec2 p : outer) top = std::min(top, p.y), bottom = std::max(bottom, p.y);
    // Rows whose centre lies between top and bottom, cut to the box being redrawn; from 2.3 to 5.5
    // these are rows 2, 3 and 4.
    const int firstRow = std::max(clip_.y0, static_cast<int>(std::ceil(top - 0.5f)));
    const int endRow = std::min(clip_.y1, static_cast<int>(std::ceil(bottom - 0.5f)));
    rows_.clear();
    auto span = [&](float from, float to, int row) {
        const int x0 = std::max(clip_.x0, static_cast<int>(std::ceil(from - 0.5f)));
        const int x1 = std::min(clip_.x1, static_cast<int>(std::ceil(to - 0.5f)));
        // A piece without a pixel centre in it is dropped, as is one outside the clip.
        if (x1 > x0) rows_.push_back({x0, row, x1 - x0, 1});
    };
    for (int row = firstRow; row < endRow; ++row) {
        const float y = row + 0.5f;
        float left, right, holeLeft, holeRight;
        if (!Crossing(outer, y, left, right)) continue;
        // Rows above and below the hole are filled from side to side.
        if (!Crossing(inner, y, holeLeft, holeRight)) {
            span(left, right, row);
            continue;
        }
        // With the outer edge at 10..50 and the hole at 14..46 the spans are 10..14 and 46..50.
        // Min and max keep both inside the outer edge if the hole reaches past it.
        span(left, std::min(holeLeft, right), row);
        span(std::max(holeRight, left), right, row);
    }
    if (rows_.empty()) return;
    // Opaque lines overwrite, which gives the same pixels as blending.
    SDL_SetRenderDrawBlendMode(renderer_, color.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer_, color.r, color.g, color.b, color.a);
    SDL_RenderFillRects(renderer_, rows_.data(), static_cast<int>(rows_.size()));
}

// Takes either winding. In software the shape is painted right here; otherwise it is appended to
// the pending geometry, so the caller may reuse `points` straight away.
void DisplayListRenderer::AddConvexPolygon(const std::vector<Vec2>& points, SDL_Color color,
                                           bool smoothEdges) {
    if (wholePixels_) {
        FillRows(points, color);
        return;
    }
    // Rounded corners can repeat points where two arcs meet. Such edges have almost no length, and
    // the normals below divide by it.
    inner_.clear();
    for (Vec2 p : points)
        if (inner_.empty() || Length(p - inner_.back()) > 0.01f) inner_.push_back(p);
    while (inner_.size() > 1 && Length(inner_.front() - inner_.back()) <= 0.01f) inner_.pop_back();
    const int n = static_cast<int>(inner_.size());
    if (n < 3) return;
    // Twice the signed area. The sign tells which way the outline turns; a size close to zero
    // means a collapsed shape.
    float area = 0;
    for (int i = 0; i < n; ++i) {
        const Vec2 a = inner_[i], b = inner_[(i + 1) % n];
        area += a.x * b.y - b.x * a.y;
    }
    if (std::fabs(area) < 1e-4f) return;

    // Offset past the vertices of shapes already queued for the same draw call.
    const int base = static_cast<int>(vertices_.size());
    // Only alpha differs from the fill, so the blend towards it keeps the hue.
    const SDL_Color clearEdge{color.r, color.g, color.b, 0};
    if (smoothEdges) {
        // Move each corner half a pixel in and out along its mitre; the ring between the two
        // outlines fades from the colour to transparent.
        const float side = area > 0 ? 1.f : -1.f;
        // (d.y, -d.x) points outwards when the area is positive; `side` flips it for the other
        // winding.
        auto normal = [&](Vec2 a, Vec2 b) {
            const Vec2 d = b - a;
            return Vec2{d.y, -d.x} * (side / Length(d));
        };
        outer_.resize(n);
        for (int i = 0; i < n; ++i) {
            const Vec2 p = inner_[i];
            const Vec2 n1 = normal(inner_[(i + n - 1) % n], p), n2 = normal(p, inner_[(i + 1) % n]);
            // The factor is 0.5 for normals at right angles and 0.25 where the outline runs
            // straight on, since the sum of the normals is then twice as long. The lower bound on
            // the divisor limits it to 2 at very sharp corners.
            const Vec2 mitre = (n1 + n2) * (0.5f / std::max(0.25f, 1.f + Dot(n1, n2)));
            outer_[i] = p + mitre;
            inner_[i] = p - mitre;
        }
        // Stored in pairs, solid then clear, which the steps of two in the indices rely on.
        for (int i = 0; i < n; ++i) {
            vertices_.push_back({{inner_[i].x, inner_[i].y}, color, {0, 0}});
            vertices_.push_back({{outer_[i].x, outer_[i].y}, clearEdge, {0, 0}});
        }
        // Fills the inside as a fan, which is enough for a convex shape.
        for (int i = 1; i + 1 < n; ++i)
            indices_.insert(indices_.end(), {base, base + 2 * i, base + 2 * i + 2});
        // The ramp: for each edge a quad from the solid pair to the clear pair, wrapping at the
        // last corner.
        for (int i = 0; i < n; ++i) {
            const int a = base + 2 * i, b = base + 2 * ((i + 1) % n);
            indices_.insert(indices_.end(), {a, a + 1, b + 1, a, b + 1, b});
        }
    } else {
        for (Vec2 p : inner_) vertices_.push_back({{p.x, p.y}, color, {0, 0}});
        for (int i = 1; i + 1 < n; ++i) indices_.insert(indices_.end(), {base, base + i, base + i + 1});
    }
}

// Paints the shape at once, limited to clip_, so DrawDamage must have set that box. Each row of a
// convex outline is a single span.
void DisplayListRenderer::FillRows(const std::vector<Vec2>& points, SDL_Color color) {
    const int n = static_cast<int>(points.size());
    if (n < 3) return;
    float top = points[0].y, bottom = points[0].y;
    for (Vec2 p : points) top = std::min(top, p.y), bottom = std::max(bottom, p.y);
    // Only the rows and columns this pass may touch: a redraw of a small box must not pay
    // for the whole of a large shape behind it.
    const int firstRow = std::max(clip_.y0, static_cast<int>(std::ceil(top - 0.5f)));
    const int endRow = std::min(clip_.y1, static_cast<int>(std::ceil(bottom - 0.5f)));
    rows_.clear();
    for (int row = firstRow; row < endRow; ++row) {
        // Where the row's pixel centres cross the outline (convex: one interval).
        const float y = row + 0.5f;
        float left = INFINITY, right = -INFINITY;
        for (int i = 0; i < n; ++i) {
            const Vec2 a = points[i], b = points[(i + 1) % n];
            // Edges are half-open in y, so touching shapes do not both claim a row, and a
            // horizontal edge cannot cause a division by zero.
            if ((a.y <= y && y < b.y) || (b.y <= y && y < a.y)) {
                const float x = a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y);
                left = std::min(left, x), right = std::max(right, x);
            }
        }
        if (!(left < right)) continue;
        // A pixel counts when its centre is at or right of `left` and before `right`. Quads
        // meeting at x = 7.5 therefore split cleanly: one ends with column 6, the other starts
        // with column 7.
        const int x0 = std::max(clip_.x0, static_cast<int>(std::ceil(left - 0.5f)));
        const int x1 = std::min(clip_.x1, static_cast<int>(std::ceil(right - 0.5f)));
        if (x1 <= x0) continue;
        // Equal spans in consecutive rows collapse, so an upright rectangle costs a single rect.
        if (!rows_.empty() && rows_.back().x == x0 && rows_.back().w == x1 - x0 &&
            rows_.back().y + rows_.back().h == row)
            ++rows_.back().h;  // same span as the row above: grow that rect
        else
            rows_.push_back({x0, row, x1 - x0, 1});
    }
    if (rows_.empty()) return;
    SDL_SetRenderDrawBlendMode(renderer_, color.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer_, color.r, color.g, color.b, color.a);
    SDL_RenderFillRects(renderer_, rows_.data(), static_cast<int>(rows_.size()));
}

// Sends the queued shapes in one call and empties the queue; a call with nothing queued is free.
void DisplayListRenderer::Flush() {
    if (indices_.empty()) return;
    // The clear in DrawDamage and the row fills change this mode, and untextured geometry takes it
    // from the renderer.
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    SDL_RenderGeometry(renderer_, nullptr, vertices_.data(), static_cast<int>(vertices_.size()),
                       indices_.data(), static_cast<int>(indices_.size()));
    vertices_.clear();
    indices_.clear();
}

// Expects cmd.sprite to be set; DrawCommands checks it.
void DisplayListRenderer::DrawBitmap(const DrawCommand& cmd) {
    const Sprite& sprite = *cmd.sprite;
    const std::size_t pixelBytes = sprite.rgba.size();
    auto [bitmap, created] = bitmaps_.Touch(cmd.sprite, pixelBytes);
    // The pixel data must hold width * height * 4 bytes before any upload or scaling reads it; the
    // product is computed in size_t.
    const bool valid = sprite.width > 0 && sprite.height > 0 &&
                       sprite.rgba.size() >= static_cast<std::size_t>(sprite.width) * sprite.height * 4;
    if (wholePixels_ && valid) {
        // Stretched copies cut by a clip rect sample differently from whole ones, so in
        // software a bitmap is scaled once to its whole-pixel box and then copied 1:1: a
        // redraw of part of the screen then matches a redraw of all of it.
        Vec2 p[4];
        for (int i = 0; i < 4; ++i) p[i] = fit_.ToOutput(cmd.corners[i]);
        constexpr float eps = 1e-3f;
        const bool upright = std::fabs(p[0].x - p[1].x) < eps && std::fabs(p[3].x - p[2].x) < eps &&
                             std::fabs(p[1].y - p[2].y) < eps && std::fabs(p[0].y - p[3].y) < eps &&
                             p[1].x < p[2].x && p[1].y < p[0].y;
        if (upright) {
            // Edges are rounded one by one, not start plus size, so bitmaps sharing an edge share
            // the rounded one as well. From 10.4 to 20.6 becomes 10 to 21, 11 pixels wide.
            const int x0 = static_cast<int>(std::lround(p[1].x)), y0 = static_cast<int>(std::lround(p[1].y));
            const int x1 = static_cast<int>(std::lround(p[2].x)), y1 = static_cast<int>(std::lround(p[0].y));
            if (x1 <= x0 || y1 <= y0) return;
            SDL_Texture* scaled = ScaledBitmap(sprite, bitmap, x1 - x0, y1 - y0);
            if (!scaled) return;
            // Reports the scaled copy along with the source: a 32 x 32 sprite has 4096 bytes, and
            // shown at 64 x 64 it adds 16384.
            bitmaps_.Touch(cmd.sprite, pixelBytes + static_cast<std::size_t>(x1 - x0) * (y1 - y0) * 4);
            const SDL_Color c = ToSdl(cmd.color);
            SDL_SetTextureColorMod(scaled, c.r, c.g, c.b);
            SDL_SetTextureAlphaMod(scaled, c.a);
            const SDL_Rect dst{x0, y0, x1 - x0, y1 - y0};
            Flush();
            SDL_RenderCopy(renderer_, scaled, nullptr, &dst);
            return;
        }
    }
    if (created && valid) {
        bitmap.texture.reset(SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC,
                                               sprite.width, sprite.height));
        if (bitmap.texture) {
            SDL_UpdateTexture(bitmap.texture.get(), nullptr, sprite.rgba.data(), sprite.width * 4);
            SDL_SetTextureBlendMode(bitmap.texture.get(), SDL_BLENDMODE_BLEND);
            SDL_SetTextureScaleMode(bitmap.texture.get(), SDL_ScaleModeLinear);
        }
    }
    if (bitmap.texture) DrawTextured(bitmap.texture.get(), cmd.corners, cmd.color, false);
}

// Keeps one scaled copy per bitmap and reuses it while the size stays the same; a new size
// replaces it. Returns null when a surface or texture cannot be made, and the caller then draws
// nothing.
SDL_Texture* DisplayListRenderer::ScaledBitmap(const Sprite& sprite, Bitmap& bitmap, int width, int height) {
    if (bitmap.scaled && bitmap.scaledWidth == width && bitmap.scaledHeight == height)
        return bitmap.scaled.get();
    // Dropped first, so that after a failure below no copy of the old size is left to be taken for
    // the new one.
    bitmap.scaled.reset();
    // Wraps the sprite's bytes without copying them. The const_cast is acceptable because src is
    // only read from, and src is gone before the method returns.
    sdl::SurfacePtr src(SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(sprite.rgba.data()),
                                                           sprite.width, sprite.height, 32, sprite.width * 4,
                                                           SDL_PIXELFORMAT_RGBA32));
    sdl::SurfacePtr dst(SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32));
    if (!src || !dst) return nullptr;
    if (width == sprite.width && height == sprite.height) {
        // Without this the blit would blend onto the empty surface instead of copying colour and
        // alpha as they are.
        SDL_SetSurfaceBlendMode(src.get(), SDL_BLENDMODE_NONE);
        SDL_BlitSurface(src.get(), nullptr, dst.get(), nullptr);
    } else if (SDL_SoftStretchLinear(src.get(), nullptr, dst.get(), nullptr) != 0) {
        // Fallback when the smooth stretch reports an error: nearest pixels, coarser but still a
        // picture.
        SDL_SoftStretch(src.get(), nullptr, dst.get(), nullptr);
    }
    // Converted only after scaling, because SDL's stretch functions work between surfaces of one
    // format.
    if (dst->format->format != bitmapFormat_)
        dst.reset(SDL_ConvertSurfaceFormat(dst.get(), bitmapFormat_, 0));
    if (!dst) return nullptr;
    bitmap.scaled.reset(SDL_CreateTextureFromSurface(renderer_, dst.get()));
    if (!bitmap.scaled) return nullptr;
    SDL_SetTextureBlendMode(bitmap.scaled.get(), SDL_BLENDMODE_BLEND);
    // Recorded only on success, beside the texture they describe.
    bitmap.scaledWidth = width;
    bitmap.scaledHeight = height;
    return bitmap.scaled.get();
}

// Fetches the text's texture and works out where it lies in the quad. A null texture means nothing
// to draw. The result depends on fit_, so measuring and drawing must use the same fit.
DisplayListRenderer::PlacedText DisplayListRenderer::PlaceText(const DrawCommand& cmd) {
    const QuadFrame q(cmd.corners);
    if (q.width <= 0 || q.height <= 0) return {};
    // Size in output pixels, so that glyphs are not scaled later; the sign of textScale is
    // dropped. With fontSize 16, textScale -1 and a fit of 1.5 this is 24.
    const int pixelSize = static_cast<int>(std::lround(cmd.fontSize * std::fabs(cmd.textScale) * fit_.scale));
    const auto tex = text_.Get(cmd.text, pixelSize, cmd.bold, cmd.align);
    if (!tex.texture) return {};
    // Back from pixels to logical units, the measure of the quad.
    const float w = tex.width / fit_.scale, h = tex.height / fit_.scale;
    // In a quad 100 wide, centred text 120 wide starts at -10, so its fractions run from -0.1 to
    // 1.1 and it sticks out equally on both sides.
    const float x0 = cmd.align == TextAlign::Left    ? 0.f
                     : cmd.align == TextAlign::Right ? q.width - w
                                                     : (q.width - w) * 0.5f;
    const float y0 = (q.height - h) * 0.5f;
    const float s0 = x0 / q.width, s1 = (x0 + w) / q.width, t0 = y0 / q.height, t1 = (y0 + h) / q.height;
    // Corners in the order BL, TL, TR, BR that DrawTextured expects.
    return {tex.texture, {q.At(s0, t0), q.At(s0, t1), q.At(s1, t1), q.At(s1, t0)}};
}

void DisplayListRenderer::DrawText(const DrawCommand& cmd) {
    const PlacedText placed = PlaceText(cmd);
    if (placed.texture) DrawTextured(placed.texture, placed.corners, cmd.color, true);
}

void DisplayListRenderer::DrawTextured(SDL_Texture* texture, const std::array<Vec2, 4>& corners, Color color,
                                       bool snap) {
    // Keeps list order: shapes queued earlier go underneath this texture.
    Flush();
    const SDL_Color c = ToSdl(color);
    Vec2 p[4];
    for (int i = 0; i < 4; ++i) p[i] = Snap(fit_.ToOutput(corners[i]));
    const Vec2 bl = p[0], tl = p[1], tr = p[2], br = p[3];
    constexpr float eps = 1e-3f;
    // Also demands that left is left and top is top, with y growing downwards; a mirrored quad
    // needs the triangles below to keep its flip.
    const bool upright = std::fabs(bl.x - tl.x) < eps && std::fabs(br.x - tr.x) < eps &&
                         std::fabs(tl.y - tr.y) < eps && std::fabs(bl.y - br.y) < eps && tl.x < tr.x &&
                         tl.y < bl.y;
    if (upright) {
        // The common case: a plain copy, pixel for pixel when snapped (crisp text).
        SDL_SetTextureColorMod(texture, c.r, c.g, c.b);
        SDL_SetTextureAlphaMod(texture, c.a);
        SDL_FRect dst{tl.x, tl.y, tr.x - tl.x, bl.y - tl.y};
        if (snap) {
            int w = 0, h = 0;
            // Taking the size from the texture makes the copy 1:1 even if the corners ended up a
            // fraction of a pixel apart from it. CommandBounds computes the same box.
            SDL_QueryTexture(texture, nullptr, nullptr, &w, &h);
            dst = {std::round(tl.x), std::round(tl.y), static_cast<float>(w), static_cast<float>(h)};
        }
        SDL_RenderCopyF(renderer_, texture, nullptr, &dst);
        return;
    }
    // The vertex colours hold the tint on this path; the cached texture may still carry the one
    // from an earlier upright copy.
    SDL_SetTextureColorMod(texture, 255, 255, 255);
    SDL_SetTextureAlphaMod(texture, 255);
    // v runs downwards in the texture, so BL and BR get 1.
    const SDL_Vertex v[4] = {{{bl.x, bl.y}, c, {0, 1}},
                             {{tl.x, tl.y}, c, {0, 0}},
                             {{tr.x, tr.y}, c, {1, 0}},
                             {{br.x, br.y}, c, {1, 1}}};
    // Two triangles sharing the diagonal from BL to TR.
    const int idx[6] = {0, 1, 2, 0, 2, 3};
    SDL_RenderGeometry(renderer_, texture, v, 4, idx, 6);
}

}  // namespace engine
