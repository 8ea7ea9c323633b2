#include "engine/raster/TextRenderer.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "engine/raster/BackendError.hpp"

namespace engine {
namespace {
// Each open size is a face of its own, about 100 KB of parsed tables and shaping data; a
// size not open re-sizes the face used longest ago.
constexpr std::size_t kMaxOpenSizes = 4;
constexpr std::uint64_t kKeepFrames = 240;
constexpr std::size_t kMaxStrings = 2048;

// No font of ours comes near this; a larger "file" is not one.
constexpr off_t kMaxFontBytes = 64 << 20;

// Maps the file rather than reading it: FreeType reads a few tables and the glyphs drawn,
// so most of the file never takes memory, and what does is the page cache's, shared.
FontBytes ReadFont(const std::string& path, const char* setting) {
    auto fail = [&](const std::string& what, const char* hint) {
        return BackendError(what + path + " (" + hint + std::string(setting) +
                            " to the path of a TrueType font)");
    };
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        struct stat st {};
        if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
            throw fail("font is not a regular file: ", "set ");
        throw fail("font file not found: ", "install fonts-dejavu-core, or set ");
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        throw fail("font is not a regular file: ", "set ");
    }
    const off_t size = st.st_size;
    if (size > kMaxFontBytes || size <= 0) {
        close(fd);
        throw fail(size > 0 ? "font file is too large: " : "font file is empty: ", "set ");
    }
    const auto bytes = static_cast<std::size_t>(size);
    FontBytes font;
    font.size = bytes;
    void* map = mmap(nullptr, bytes, PROT_READ, MAP_PRIVATE, fd, 0);
    if (map != MAP_FAILED) {
        close(fd);
        font.data = static_cast<const unsigned char*>(map);
        font.owner =
            std::shared_ptr<const void>(map, [bytes](const void* p) { munmap(const_cast<void*>(p), bytes); });
        return font;
    }
    // A file system that cannot map files: a copy in memory does the same.
    auto copy = std::make_shared<std::vector<unsigned char>>(bytes);
    std::size_t got = 0;
    while (got < bytes) {
        const ssize_t n = read(fd, copy->data() + got, bytes - got);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    close(fd);
    if (got < bytes) throw fail("font file unreadable: ", "set ");
    font.data = copy->data();
    font.owner = std::move(copy);
    return font;
}
}  // namespace

std::size_t TextRenderer::KeyHash::operator()(const Key& k) const {
    std::size_t h = std::hash<std::string>{}(k.text);
    h ^= (static_cast<std::size_t>(k.pixelSize) << 3 | (k.bold ? 1u : 0u) << 1 |
          static_cast<std::size_t>(k.align)) *
         0x9e3779b97f4a7c15ull;
    return h;
}

TextRenderer::TextRenderer(SDL_Renderer* renderer, const FontPaths& paths) : renderer_(renderer) {
    fontData_[0] = ReadFont(paths.regular, FontPaths::kRegularSetting);
    fontData_[1] = ReadFont(paths.bold, FontPaths::kBoldSetting);
    if (TTF_Init() != 0) throw BackendError(std::string("text: cannot start SDL_ttf: ") + TTF_GetError());
    // Open each face once now, so a file that is not a font fails at start, not mid-game.
    const std::string* names[2] = {&paths.regular, &paths.bold};
    const char* settings[2] = {FontPaths::kRegularSetting, FontPaths::kBoldSetting};
    for (int i = 0; i < 2; ++i) {
        if (!Font(24, i == 1)) {
            std::string err = TTF_GetError();
            fonts_.clear();
            TTF_Quit();
            throw BackendError("font file unreadable: " + *names[i] + " (" + err + "); set " + settings[i] +
                               " to the path of a TrueType font");
        }
    }
}

TextRenderer::~TextRenderer() {
    strings_.clear();
    fonts_.clear();
    TTF_Quit();
}

TTF_Font* TextRenderer::Font(int pixelSize, bool bold) {
    for (auto it = fonts_.begin(); it != fonts_.end(); ++it) {
        if (it->pixelSize == pixelSize && it->bold == bold) {
            fonts_.splice(fonts_.begin(), fonts_, it);
            return fonts_.front().font.get();
        }
    }
    // With every slot taken, the face used longest ago of the same weight takes the new size:
    // opening a face anew (parsing the file, making its shaper) costs far more than sizing
    // one, and a size that changes from frame to frame (a popping label) would open one each.
    if (fonts_.size() >= kMaxOpenSizes) {
        for (auto it = fonts_.rbegin(); it != fonts_.rend(); ++it) {
            if (it->bold != bold || TTF_SetFontSize(it->font.get(), pixelSize) != 0) continue;
            it->pixelSize = pixelSize;
            fonts_.splice(fonts_.begin(), fonts_, std::next(it).base());
            return fonts_.front().font.get();
        }
    }
    const FontBytes& data = fontData_[bold ? 1 : 0];
    SDL_RWops* rw = SDL_RWFromConstMem(data.data, static_cast<int>(data.size));
    sdl::FontPtr font(TTF_OpenFontRW(rw, 1, pixelSize));
    if (!font) return nullptr;
    TTF_SetFontHinting(font.get(), TTF_HINTING_LIGHT);
    fonts_.push_front({pixelSize, bold, std::move(font)});
    if (fonts_.size() > kMaxOpenSizes) fonts_.pop_back();
    return fonts_.front().font.get();
}

TextRenderer::Texture TextRenderer::Get(const std::string& text, int pixelSize, bool bold, TextAlign align) {
    if (text.empty() || pixelSize < 1) return {};
    pixelSize = std::min(pixelSize, kMaxPixelSize);
    const bool multiline = text.find('\n') != std::string::npos;
    Key key{text, pixelSize, bold, multiline ? align : TextAlign::Center};
    if (auto it = strings_.find(key); it != strings_.end()) {
        it->second.lastUsed = frame_;
        return {it->second.texture.get(), it->second.width, it->second.height};
    }
    Entry entry;
    entry.lastUsed = frame_;
    if (TTF_Font* font = Font(pixelSize, bold)) {
        const SDL_Color white{255, 255, 255, 255};
        sdl::SurfacePtr surface;
        if (multiline) {
            TTF_SetFontWrappedAlign(font, align == TextAlign::Left    ? TTF_WRAPPED_ALIGN_LEFT
                                          : align == TextAlign::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                                      : TTF_WRAPPED_ALIGN_CENTER);
            surface.reset(TTF_RenderUTF8_Blended_Wrapped(font, text.c_str(), white, 0));
        } else {
            surface.reset(TTF_RenderUTF8_Blended(font, text.c_str(), white));
        }
        if (surface && format_ && surface->format->format != format_)
            surface.reset(SDL_ConvertSurfaceFormat(surface.get(), format_, 0));
        if (surface) {
            entry.texture.reset(SDL_CreateTextureFromSurface(renderer_, surface.get()));
            if (entry.texture) {
                SDL_SetTextureBlendMode(entry.texture.get(), SDL_BLENDMODE_BLEND);
                SDL_SetTextureScaleMode(entry.texture.get(), SDL_ScaleModeLinear);
                entry.width = surface->w;
                entry.height = surface->h;
            }
        }
    }
    // Failures are cached too (as empty), so a string the font cannot draw costs once.
    Texture out{entry.texture.get(), entry.width, entry.height};
    strings_.emplace(std::move(key), std::move(entry));
    return out;
}

void TextRenderer::EndFrame() {
    ++frame_;
    const bool full = strings_.size() > kMaxStrings;
    if (!full && frame_ % 60 != 0) return;
    const std::uint64_t keepAfter = full ? frame_ - 1 : (frame_ > kKeepFrames ? frame_ - kKeepFrames : 0);
    std::erase_if(strings_, [&](const auto& kv) { return kv.second.lastUsed < keepAfter; });
}

}  // namespace engine
