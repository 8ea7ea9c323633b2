/*
 * Turns a display list into SDL draw calls. Draw fits the logical screen to the output, paints
 * bars and background, then sends the commands in list order to the shape, bitmap or text path.
 * Those paths read fit_, so it has to be set before them. With a software renderer shapes are
 * filled at once as pixel rows; otherwise their triangles gather in vertices_ and indices_ until
 * Flush sends them in one call. Textured draws flush first, so a picture or text never slips under
 * a shape listed before it.
 */
#include "engine/headless/DisplayListRenderer.hpp"

#include <cmath>
#include <string_view>

namespace engine {
namespace {
constexpr float kPi = 3.14159265358979f;
// Age in frames past which an unused bitmap texture is dropped by the sweep at the end of Draw.
constexpr std::uint64_t kKeepBitmapFrames = 600;

// Clamping comes before the conversion, so 1.2 gives 255 instead of wrapping round; 0.5 gives
// 127.5, which rounds to 128.
Uint8 Channel(float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); }
SDL_Color ToSdl(Color c) { return {Channel(c.r), Channel(c.g), Channel(c.b), Channel(c.a)}; }
float Length(Vec2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }
float Dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }

// Quarter-circle segments for a radius of `px` pixels: chords stay within a quarter pixel.
int ArcSegments(float px) {
    // Tiny radii need no arc, and below 0.125 the acos argument further down would fall under -1
    // and give NaN.
    if (px <= 0.5f) return 1;
    // A chord spanning `step` lies px * (1 - cos(step / 2)) inside the arc; setting that to 0.25
    // gives this angle. For px = 10 the step is about 0.448, and a quarter turn of 1.571 needs 3.5
    // of them, so 4 segments.
    const float step = 2.f * std::acos(1.f - 0.25f / px);
    return std::clamp(static_cast<int>(std::ceil((kPi / 2) / step)), 1, 24);
}

// A point of the quad given as fractions along its bottom edge (s) and left edge (t).
struct QuadFrame {
    // `along` and `up` need not be at right angles or point right and up, which is how turned and
    // mirrored quads work without special cases.
    Vec2 origin, along, up;  // BL, BR - BL, TL - BL in logical units
    float width, height;
    // Corners come as BL, TL, TR, BR. TR is not read: the quad is taken as the parallelogram the
    // other three span.
    explicit QuadFrame(const std::array<Vec2, 4>& c)
        : origin(c[0]), along(c[3] - c[0]), up(c[1] - c[0]), width(Length(along)), height(Length(up)) {}
    // Fractions outside 0..1 are allowed and land outside the quad; text larger than its quad
    // relies on that.
    Vec2 At(float s, float t) const { return origin + along * s + up * t; }
};
}  // namespace

DisplayListRenderer::DisplayListRenderer(SDL_Renderer* renderer, const FontPaths& fonts)
    : renderer_(renderer), text_(renderer, fonts) {
    // If the query fails wholePixels_ stays false and shapes take the triangle path.
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) == 0)
        wholePixels_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0 || std::string_view(info.name) == "software";
}

Vec2 DisplayListRenderer::Snap(Vec2 p) const {
    // floor(x + 0.5) sends halves the same way on both sides of zero (2.5 to 3, -2.5 to -2), so
    // the rounding does not change direction at the origin.
    return wholePixels_ ? Vec2{std::floor(p.x + 0.5f), std::floor(p.y + 0.5f)} : p;
}

DisplayListRenderer::~DisplayListRenderer() = default;

void DisplayListRenderer::Draw(const DisplayList& list, int outputWidth, int outputHeight) {
    fit_ = ScreenFit::For(static_cast<float>(outputWidth), static_cast<float>(outputHeight));
    // A clip left on the renderer would cut the bars and the background fill.
    SDL_RenderSetClipRect(renderer_, nullptr);
    // The fills must replace the old pixels, not mix with them.
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    // A viewport narrower than the output gets bars left and right, otherwise above and below.
    // With an output 1000 wide and a viewport at x = 100, 800 wide, they cover 0..100 and
    // 900..1000. If the screen fills the output both bars have zero size.
    const auto vp = fit_.Viewport();
    const SDL_Rect screen{vp.x, vp.y, vp.w, vp.h};
    // Black bars on the two sides the screen does not reach (the software renderer pays per
    // pixel, so the screen itself is filled once, below).
    const SDL_Rect bars[2] = {
        vp.w < outputWidth ? SDL_Rect{0, 0, vp.x, outputHeight} : SDL_Rect{0, 0, outputWidth, vp.y},
        vp.w < outputWidth ? SDL_Rect{vp.x + vp.w, 0, outputWidth - vp.x - vp.w, outputHeight}
                           : SDL_Rect{0, vp.y + vp.h, outputWidth, outputHeight - vp.y - vp.h}};
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderFillRects(renderer_, bars, 2);
    const SDL_Color clear = ToSdl(list.clear);
    SDL_SetRenderDrawColor(renderer_, clear.r, clear.g, clear.b, 255);
    SDL_RenderFillRect(renderer_, &screen);
    // Commands may reach past the logical screen; the clip keeps them off the bars.
    SDL_RenderSetClipRect(renderer_, &screen);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);

    for (const DrawCommand& cmd : list.commands) {
        // Invisible commands are skipped before any cache is asked, so a bitmap that stays fully
        // transparent also ages out.
        if (cmd.color.a <= 0) continue;
        switch (cmd.kind) {
            case DrawKind::Quad:
                DrawShape(cmd, SpriteShape::Rect);
                break;
            case DrawKind::Sprite:
                // A sprite command without a sprite is drawn as a plain rectangle.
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
    // Shapes after the last textured draw are still pending; they have to go out while the screen
    // clip is set.
    Flush();
    SDL_RenderSetClipRect(renderer_, nullptr);

    text_.EndFrame();
    // The sweep runs on one Draw in 60. A bitmap last used in frame 0 passes the test 0 + 600 <
    // frame_ first at 660, since at 600 the two sides are equal; a texture therefore goes 601 to
    // 660 frames after its last use.
    if (++frame_ % 60 == 0)
        std::erase_if(bitmaps_,
                      [&](const auto& kv) { return kv.second.lastUsed + kKeepBitmapFrames < frame_; });
}

// Builds the outline in output pixels, walking the quad from its bottom edge towards the right
// side, and passes it to AddConvexPolygon. The outline must be convex, because both fill methods
// depend on it.
void DisplayListRenderer::DrawShape(const DrawCommand& cmd, SpriteShape shape) {
    const QuadFrame q(cmd.corners);
    // The code below divides by width and height.
    if (q.width <= 0 || q.height <= 0) return;
    const float px = fit_.scale;
    outline_.clear();
    auto add = [&](float s, float t) { outline_.push_back(fit_.ToOutput(q.At(s, t))); };

    switch (shape) {
        case SpriteShape::RoundedRect: {
            // The radius is a share of the shorter side: a 100 x 40 quad with cornerRadius 0.25
            // gets r = 10, which is rs = 0.1 of the width and rt = 0.25 of the height.
            const float r = std::clamp(cmd.sprite ? cmd.sprite->cornerRadius : 0.f, 0.f, 0.5f) *
                            std::min(q.width, q.height);
            // A corner rounded by less than half a pixel would not show, so it falls through to
            // the plain rectangle.
            if (r * px >= 0.5f) {
                const float rs = r / q.width, rt = r / q.height;
                const int n = ArcSegments(r * px);
                // Centres run BR, TR, TL, BL to match the angles below, where corner 0 sweeps from
                // -90 to 0 degrees. Changing one order without the other would cross the outline.
                const Vec2 centres[4] = {{1 - rs, rt}, {1 - rs, 1 - rt}, {rs, 1 - rt}, {rs, rt}};
                for (int corner = 0; corner < 4; ++corner) {
                    // Both ends of each arc are included, because the straight sides are just the
                    // edges from one arc's end to the next one's start. At radius 0.5 such points
                    // coincide; AddConvexPolygon drops the repeats on the triangle path.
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
            // The longer half axis sets the detail. A multiple of four puts points on the four
            // extremes, so the ellipse touches the sides; a 10 pixel radius gives 4 * 4 = 16
            // points, and tiny circles still get 8.
            const int n = 4 * ArcSegments(std::max(q.width, q.height) * 0.5f * px);
            for (int i = 0; i < std::max(n, 8); ++i) {
                const float a = 2 * kPi * i / std::max(n, 8);
                add(0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a));
            }
            break;
        }
        case SpriteShape::Hexagon: {
            // `r` runs from centre to corner. The hexagon is 2r high and sqrt(3) * r wide, so both
            // limits apply: a 100 x 100 quad gives min(50, 57.7) = 50 and a width of 86.6.
            const float r = std::min(q.height * 0.5f, q.width / std::sqrt(3.f));
            for (int i = 0; i < 6; ++i) {
                const float a = kPi / 2 + i * kPi / 3;
                // Dividing each axis by its own side turns logical lengths into fractions, so the
                // hexagon stays regular in a quad that is not square.
                add(0.5f + r * std::cos(a) / q.width, 0.5f + r * std::sin(a) / q.height);
            }
            break;
        }
    }
    // Shapes thinner than two pixels would lose their inside to the edge ramp.
    AddConvexPolygon(outline_, ToSdl(cmd.color), std::min(q.width, q.height) * px >= 2.f);
}

// Takes a convex outline in output pixels, in either winding. On the triangle path it only queues
// geometry; nothing is visible until Flush.
void DisplayListRenderer::AddConvexPolygon(const std::vector<Vec2>& points, SDL_Color color,
                                           bool smoothEdges) {
    if (wholePixels_) {
        FillRows(points, color);
        return;
    }
    // Points closer than 0.01 pixel are merged, also across the closing edge, because the edge
    // normals below divide by the edge length.
    inner_.clear();
    for (Vec2 p : points)
        if (inner_.empty() || Length(p - inner_.back()) > 0.01f) inner_.push_back(p);
    while (inner_.size() > 1 && Length(inner_.front() - inner_.back()) <= 0.01f) inner_.pop_back();
    const int n = static_cast<int>(inner_.size());
    if (n < 3) return;
    // Shoelace sum: twice the signed area. Its sign gives the winding, which mirrored quads
    // reverse, and a near-zero value means there is nothing to fill.
    float area = 0;
    for (int i = 0; i < n; ++i) {
        const Vec2 a = inner_[i], b = inner_[(i + 1) % n];
        area += a.x * b.y - b.x * a.y;
    }
    if (std::fabs(area) < 1e-4f) return;

    // Vertices of earlier shapes may still be waiting, so the indices of this one start after
    // them.
    const int base = static_cast<int>(vertices_.size());
    // Same colour with zero alpha, so the ramp fades out without darkening towards black.
    const SDL_Color clearEdge{color.r, color.g, color.b, 0};
    if (smoothEdges) {
        // Move each corner half a pixel in and out along its mitre; the ring between the two
        // outlines fades from the colour to transparent.
        const float side = area > 0 ? 1.f : -1.f;
        // Unit normal of the edge a to b; `side` makes it point outwards in either winding.
        auto normal = [&](Vec2 a, Vec2 b) {
            const Vec2 d = b - a;
            return Vec2{d.y, -d.x} * (side / Length(d));
        };
        outer_.resize(n);
        for (int i = 0; i < n; ++i) {
            const Vec2 p = inner_[i];
            const Vec2 n1 = normal(inner_[(i + n - 1) % n], p), n2 = normal(p, inner_[(i + 1) % n]);
            // For normals at right angles the dot product is 0 and the factor 0.5, half a pixel
            // along each. The floor of 0.25 caps the factor at 2, so needle-sharp corners do not
            // shoot far out.
            const Vec2 mitre = (n1 + n2) * (0.5f / std::max(0.25f, 1.f + Dot(n1, n2)));
            outer_[i] = p + mitre;
            inner_[i] = p - mitre;
        }
        // Solid and transparent points alternate: corner i sits at base + 2i and its faded partner
        // at base + 2i + 1. The index code below counts on this layout.
        for (int i = 0; i < n; ++i) {
            vertices_.push_back({{inner_[i].x, inner_[i].y}, color, {0, 0}});
            vertices_.push_back({{outer_[i].x, outer_[i].y}, clearEdge, {0, 0}});
        }
        // A fan from the first corner covers a convex shape; with n = 4 it is (0, 2, 4) and (0, 4,
        // 6) from base.
        for (int i = 1; i + 1 < n; ++i)
            indices_.insert(indices_.end(), {base, base + 2 * i, base + 2 * i + 2});
        // Two triangles per edge form the ramp; the modulo joins the last corner to the first.
        for (int i = 0; i < n; ++i) {
            const int a = base + 2 * i, b = base + 2 * ((i + 1) % n);
            indices_.insert(indices_.end(), {a, a + 1, b + 1, a, b + 1, b});
        }
    } else {
        for (Vec2 p : inner_) vertices_.push_back({{p.x, p.y}, color, {0, 0}});
        for (int i = 1; i + 1 < n; ++i) indices_.insert(indices_.end(), {base, base + i, base + i + 1});
    }
}

// Draws at once instead of queueing. Order still holds, since in this mode no shape is left
// waiting in vertices_.
void DisplayListRenderer::FillRows(const std::vector<Vec2>& points, SDL_Color color) {
    const int n = static_cast<int>(points.size());
    if (n < 3) return;
    float top = points[0].y, bottom = points[0].y;
    for (Vec2 p : points) top = std::min(top, p.y), bottom = std::max(bottom, p.y);
    const auto vp = fit_.Viewport();
    // Gives the first row whose centre is at or below `top`. From 2.3 to 5.5 that is rows 2 to 4:
    // row 5 has its centre exactly on the lower edge and belongs to a shape that starts there.
    const int firstRow = std::max(vp.y, static_cast<int>(std::ceil(top - 0.5f)));
    const int endRow = std::min(vp.y + vp.h, static_cast<int>(std::ceil(bottom - 0.5f)));
    rows_.clear();
    for (int row = firstRow; row < endRow; ++row) {
        // Where the row's pixel centres cross the outline (convex: one interval).
        const float y = row + 0.5f;
        // An untouched pair of infinities fails left < right, so a row without crossings is
        // skipped.
        float left = INFINITY, right = -INFINITY;
        for (int i = 0; i < n; ++i) {
            const Vec2 a = points[i], b = points[(i + 1) % n];
            // The half-open test counts a corner lying on the row centre once per direction, and
            // never accepts a horizontal edge, so the division is never by zero.
            if ((a.y <= y && y < b.y) || (b.y <= y && y < a.y)) {
                const float x = a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y);
                left = std::min(left, x), right = std::max(right, x);
            }
        }
        if (!(left < right)) continue;
        // Columns follow the same centre rule as rows, cut to the viewport.
        const int x0 = std::max(vp.x, static_cast<int>(std::ceil(left - 0.5f)));
        const int x1 = std::min(vp.x + vp.w, static_cast<int>(std::ceil(right - 0.5f)));
        if (x1 <= x0) continue;
        // An upright rectangle ends up as one rect however many rows it has.
        if (!rows_.empty() && rows_.back().x == x0 && rows_.back().w == x1 - x0 &&
            rows_.back().y + rows_.back().h == row)
            ++rows_.back().h;  // same span as the row above: grow that rect
        else
            rows_.push_back({x0, row, x1 - x0, 1});
    }
    if (rows_.empty()) return;
    // An opaque colour just replaces what is there, so the cost of blending is saved.
    SDL_SetRenderDrawBlendMode(renderer_, color.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer_, color.r, color.g, color.b, color.a);
    SDL_RenderFillRects(renderer_, rows_.data(), static_cast<int>(rows_.size()));
}

// Does nothing when no shape is pending, so it may be called before any draw.
void DisplayListRenderer::Flush() {
    if (indices_.empty()) return;
    // Untextured geometry uses the renderer's draw blend mode, which may have changed since the
    // shapes were queued.
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    SDL_RenderGeometry(renderer_, nullptr, vertices_.data(), static_cast<int>(vertices_.size()),
                       indices_.data(), static_cast<int>(indices_.size()));
    vertices_.clear();
    indices_.clear();
}

void DisplayListRenderer::DrawBitmap(const DrawCommand& cmd) {
    const Sprite& sprite = *cmd.sprite;
    // The texture is built only when the entry is new. Other pixels under a known id are not
    // picked up, and an entry left without a texture draws nothing for as long as it is kept.
    auto [it, created] = bitmaps_.try_emplace(sprite.id);
    Bitmap& bitmap = it->second;
    bitmap.lastUsed = frame_;
    // The upload reads width * height * 4 bytes, so a 16 x 16 sprite must bring at least 1024. The
    // cast makes the product size_t and not int.
    if (created && sprite.width > 0 && sprite.height > 0 &&
        sprite.rgba.size() >= static_cast<std::size_t>(sprite.width) * sprite.height * 4) {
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

void DisplayListRenderer::DrawText(const DrawCommand& cmd) {
    const QuadFrame q(cmd.corners);
    if (q.width <= 0 || q.height <= 0) return;
    // Text is rendered at its size on the output rather than stretched: fontSize 20, textScale 1.5
    // and a fit of 2 give 60 pixels.
    const int pixelSize = static_cast<int>(std::lround(cmd.fontSize * std::fabs(cmd.textScale) * fit_.scale));
    const auto tex = text_.Get(cmd.text, pixelSize, cmd.bold, cmd.align);
    if (!tex.texture) return;
    // Texture sizes are in output pixels; dividing by the scale brings them to the quad's logical
    // units.
    const float w = tex.width / fit_.scale, h = tex.height / fit_.scale;
    const float x0 = cmd.align == TextAlign::Left    ? 0.f
                     : cmd.align == TextAlign::Right ? q.width - w
                                                     : (q.width - w) * 0.5f;
    // Negative when the text is taller than the quad, which then spills equally above and below.
    const float y0 = (q.height - h) * 0.5f;
    const float s0 = x0 / q.width, s1 = (x0 + w) / q.width, t0 = y0 / q.height, t1 = (y0 + h) / q.height;
    DrawTextured(tex.texture, {q.At(s0, t0), q.At(s0, t1), q.At(s1, t1), q.At(s1, t0)}, cmd.color, true);
}

void DisplayListRenderer::DrawTextured(SDL_Texture* texture, const std::array<Vec2, 4>& corners, Color color,
                                       bool snap) {
    // Shapes queued so far come before this texture in the list and must be drawn under it.
    Flush();
    const SDL_Color c = ToSdl(color);
    Vec2 p[4];
    for (int i = 0; i < 4; ++i) p[i] = Snap(fit_.ToOutput(corners[i]));
    const Vec2 bl = p[0], tl = p[1], tr = p[2], br = p[3];
    constexpr float eps = 1e-3f;
    // Output y grows downwards, hence tl.y < bl.y. Mirrored or upside-down quads fail the last two
    // tests and go to the triangles, since a plain copy would lose the flip.
    const bool upright = std::fabs(bl.x - tl.x) < eps && std::fabs(br.x - tr.x) < eps &&
                         std::fabs(tl.y - tr.y) < eps && std::fabs(bl.y - br.y) < eps && tl.x < tr.x &&
                         tl.y < bl.y;
    if (upright) {
        // The common case: a plain copy, pixel for pixel when snapped (crisp text).
        SDL_SetTextureColorMod(texture, c.r, c.g, c.b);
        SDL_SetTextureAlphaMod(texture, c.a);
        SDL_FRect dst{tl.x, tl.y, tr.x - tl.x, bl.y - tl.y};
        if (snap) {
            // The texture's own size replaces the corner distances, so rounding cannot stretch the
            // glyphs by a pixel.
            int w = 0, h = 0;
            SDL_QueryTexture(texture, nullptr, nullptr, &w, &h);
            dst = {std::round(tl.x), std::round(tl.y), static_cast<float>(w), static_cast<float>(h)};
        }
        SDL_RenderCopyF(renderer_, texture, nullptr, &dst);
        return;
    }
    // Here the tint travels in the vertex colours, so what an earlier upright copy left on the
    // cached texture goes back to neutral.
    SDL_SetTextureColorMod(texture, 255, 255, 255);
    SDL_SetTextureAlphaMod(texture, 255);
    // Texture rows start at the top, so the bottom corners take v = 1.
    const SDL_Vertex v[4] = {{{bl.x, bl.y}, c, {0, 1}},
                             {{tl.x, tl.y}, c, {0, 0}},
                             {{tr.x, tr.y}, c, {1, 0}},
                             {{br.x, br.y}, c, {1, 1}}};
    const int idx[6] = {0, 1, 2, 0, 2, 3};
    SDL_RenderGeometry(renderer_, texture, v, 4, idx, 6);
}

}  // namespace engine
