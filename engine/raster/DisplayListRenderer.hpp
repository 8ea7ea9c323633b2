#pragma once
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/BitmapCache.hpp"
#include "engine/Damage.hpp"
#include "engine/DisplayList.hpp"
#include "engine/ScreenFit.hpp"
#include "engine/raster/SdlHandles.hpp"
#include "engine/raster/TextRenderer.hpp"

namespace engine {

// Draws display lists with an SDL_Renderer; the window and the headless snapshots share it,
// so both show the same picture.
//
// How commands are drawn, each inside its quad (corners BL, TL, TR, BR; turned or mirrored
// quads follow the corners):
// - Quad and Rect: the quad filled with the colour.
// - RoundedRect: corner radius = cornerRadius (clamped to 0..0.5) times the shorter side.
// - Rect or RoundedRect with an outline: only the band of that width inside the edge; its
//   inner edge keeps the corners' centres, so the band is as wide around the corners.
// - Circle: the ellipse touching the quad's sides (a circle when the quad is square).
// - Hexagon: the largest regular hexagon with a corner at the top (pointy top) centred in
//   the quad; a quad of width = sqrt(3)/2 * height is filled exactly.
// - Bitmap: the sprite's pixels stretched over the quad, tinted by the colour.
// - Text: one line (or lines split at '\n') at fontSize * textScale logical units, aligned
//   left, centre or right in the quad and centred vertically; drawn at the real pixel size.
// Shape edges get a one-pixel alpha ramp so they look smooth without multisampling. With
// SDL's software renderer (headless snapshots) shapes are filled as pixel rows instead, since
// its triangles cut vertices to whole pixels and blend slowly: a pixel is covered when its
// centre is inside the shape, edges are hard, and neighbouring quads neither overlap nor gap.
class DisplayListRenderer {
  public:
    DisplayListRenderer(SDL_Renderer* renderer, const FontPaths& fonts);  // throws BackendError
    ~DisplayListRenderer();
    DisplayListRenderer(const DisplayListRenderer&) = delete;
    DisplayListRenderer& operator=(const DisplayListRenderer&) = delete;

    // Fills the whole output, bars included, with the list's clear colour and draws the
    // commands in order (later ones on top), clipped to the letterboxed logical screen.
    void Draw(const DisplayList& list, int outputWidth, int outputHeight);
    // Where each command touches output pixels at this size (empty for what draws nothing).
    std::vector<PixelBox> Bounds(const DisplayList& list, int outputWidth, int outputHeight);
    PixelBox Bounds(const DrawCommand& cmd, int outputWidth, int outputHeight, Vec2 screen);
    // Redraws only inside the damage: each box is cleared and gets every command that
    // touches it, so the result equals a full Draw of the list. `bounds` from Bounds().
    // Returns the boxes drawn (many small boxes are merged into fewer).
    std::vector<PixelBox> DrawDamage(const DisplayList& list, const std::vector<PixelBox>& bounds,
                                     const Damage& damage, int outputWidth, int outputHeight);

    // Software drawing into a surface of `format`: textures take formats that blend the same,
    // to the pixel, as they do into the RGBA32 picture of HeadlessRenderer (SDL blends a
    // texture of the target's own layout with other rounding than one of another layout).
    void BlendLikeRgba32(std::uint32_t format);

    const ScreenFit& Fit() const { return fit_; }
    std::size_t CachedTextures() const { return bitmaps_.size() + text_.CachedStrings(); }
    std::size_t CachedBitmapBytes() const { return bitmaps_.bytes(); }
    // What the bitmap textures may hold; a clip's frames are dropped as soon as they are replaced.
    static constexpr std::size_t kBitmapBudgetBytes = 48u << 20;

  private:
    void DrawShape(const DrawCommand& cmd, SpriteShape shape);
    void DrawOutline(const DrawCommand& cmd, float radius, float width);
    void FillBand(const std::vector<Vec2>& outer, const std::vector<Vec2>& inner, SDL_Color color);
    void DrawBitmap(const DrawCommand& cmd);
    void DrawText(const DrawCommand& cmd);
    struct PlacedText {
        SDL_Texture* texture = nullptr;
        std::array<Vec2, 4> corners{};  // logical
    };
    PlacedText PlaceText(const DrawCommand& cmd);
    PixelBox CommandBounds(const DrawCommand& cmd);
    void DrawCommands(const DisplayList& list, const std::vector<PixelBox>* bounds, const PixelBox& box);
    void DrawTextured(SDL_Texture* texture, const std::array<Vec2, 4>& corners, Color color, bool snap);
    void AddConvexPolygon(const std::vector<Vec2>& points, SDL_Color color, bool smoothEdges);
    void FillRows(const std::vector<Vec2>& points, SDL_Color color);
    void Flush();

    Vec2 Snap(Vec2 p) const;

    SDL_Renderer* renderer_;
    bool wholePixels_ = false;                             // the software renderer
    std::uint32_t bitmapFormat_ = SDL_PIXELFORMAT_RGBA32;  // of the scaled bitmaps
    TextRenderer text_;
    ScreenFit fit_;
    std::vector<SDL_Vertex> vertices_;
    std::vector<int> indices_;
    std::vector<Vec2> outline_, inner_, outer_, band_[4];  // scratch, kept to avoid allocating per shape
    std::vector<SDL_Rect> rows_;
    PixelBox clip_;  // what the current pass may touch, in output pixels

    struct Bitmap {
        sdl::TexturePtr texture;
        sdl::TexturePtr scaled;  // software: the pixels at the size last drawn
        int scaledWidth = 0, scaledHeight = 0;
    };
    SDL_Texture* ScaledBitmap(const Sprite& sprite, Bitmap& bitmap, int width, int height);
    BitmapCache<Bitmap> bitmaps_{kBitmapBudgetBytes};
};

}  // namespace engine
