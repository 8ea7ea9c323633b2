#pragma once
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/DisplayList.hpp"
#include "engine/headless/ScreenFit.hpp"
#include "engine/headless/SdlHandles.hpp"
#include "engine/headless/TextRenderer.hpp"

namespace engine {

// Draws display lists with an SDL_Renderer; the window and the headless snapshots share it,
// so both show the same picture.
//
// How commands are drawn, each inside its quad (corners BL, TL, TR, BR; turned or mirrored
// quads follow the corners):
// - Quad and Rect: the quad filled with the colour.
// - RoundedRect: corner radius = cornerRadius (clamped to 0..0.5) times the shorter side.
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

    // Clears the whole output black, fills the letterboxed logical screen with the list's
    // clear colour and draws the commands in order (later ones on top).
    void Draw(const DisplayList& list, int outputWidth, int outputHeight);

    const ScreenFit& Fit() const { return fit_; }
    std::size_t CachedTextures() const { return bitmaps_.size() + text_.CachedStrings(); }

  private:
    void DrawShape(const DrawCommand& cmd, SpriteShape shape);
    void DrawBitmap(const DrawCommand& cmd);
    void DrawText(const DrawCommand& cmd);
    void DrawTextured(SDL_Texture* texture, const std::array<Vec2, 4>& corners, Color color, bool snap);
    void AddConvexPolygon(const std::vector<Vec2>& points, SDL_Color color, bool smoothEdges);
    void FillRows(const std::vector<Vec2>& points, SDL_Color color);
    void Flush();

    Vec2 Snap(Vec2 p) const;

    SDL_Renderer* renderer_;
    bool wholePixels_ = false;  // the software renderer
    TextRenderer text_;
    ScreenFit fit_;
    std::vector<SDL_Vertex> vertices_;
    std::vector<int> indices_;
    std::vector<Vec2> outline_, inner_, outer_;  // scratch, kept to avoid allocating per shape
    std::vector<SDL_Rect> rows_;

    struct Bitmap {
        sdl::TexturePtr texture;
        std::uint64_t lastUsed = 0;
    };
    std::unordered_map<std::uint64_t, Bitmap> bitmaps_;  // by Sprite::id
    std::uint64_t frame_ = 0;
};

}  // namespace engine
