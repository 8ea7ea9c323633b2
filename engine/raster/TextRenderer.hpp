#pragma once
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/DisplayList.hpp"
#include "engine/raster/SdlHandles.hpp"

namespace engine {

// Where the fonts come from. The app lets each path be overridden by the variable named here.
struct FontPaths {
    static constexpr const char* kRegularSetting = "NUMBRICK_FONT";
    static constexpr const char* kBoldSetting = "NUMBRICK_FONT_BOLD";
    std::string regular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    std::string bold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
};

// A font file's bytes, mapped read-only: only the pages FreeType reads take memory, and
// those are shared with every other program using the font.
struct FontBytes {
    const unsigned char* data = nullptr;
    std::size_t size = 0;
    std::shared_ptr<const void> owner;  // unmaps (or frees a copy) when the last user goes
};

// Turns strings into white, alpha-blended textures at an exact pixel size, so text stays
// crisp at any window scale. Whole strings are cached (labels and numbers repeat from frame
// to frame); entries not used for a while are dropped at EndFrame.
class TextRenderer {
  public:
    // Maps both font files and opens each once; a missing one, or one that is not a font,
    // throws BackendError naming the path and the setting that overrides it.
    TextRenderer(SDL_Renderer* renderer, const FontPaths& paths);
    ~TextRenderer();
    TextRenderer(const TextRenderer&) = delete;
    TextRenderer& operator=(const TextRenderer&) = delete;

    struct Texture {
        SDL_Texture* texture = nullptr;  // null for empty text
        int width = 0, height = 0;
    };
    // `align` matters only for text with line breaks (lines are aligned inside the block).
    Texture Get(const std::string& text, int pixelSize, bool bold, TextAlign align);
    void EndFrame();
    // The pixel format new textures take (0: the one text is rendered in).
    void SetTextureFormat(std::uint32_t format) { format_ = format; }
    std::size_t CachedStrings() const { return strings_.size(); }

    static constexpr int kMaxPixelSize = 512;

  private:
    struct Key {
        std::string text;
        int pixelSize;
        bool bold;
        TextAlign align;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const;
    };
    struct Entry {
        sdl::TexturePtr texture;
        int width = 0, height = 0;
        std::uint64_t lastUsed = 0;
    };
    TTF_Font* Font(int pixelSize, bool bold);

    SDL_Renderer* renderer_;
    FontBytes fontData_[2];  // regular, bold: each mapped once, opened per size
    struct SizedFont {
        int pixelSize;
        bool bold;
        sdl::FontPtr font;
    };
    std::list<SizedFont> fonts_;  // most recently used first
    std::unordered_map<Key, Entry, KeyHash> strings_;
    std::uint64_t frame_ = 0;
    std::uint32_t format_ = 0;
};

}  // namespace engine
