#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "app/Options.hpp"
#include "engine/raster/TextRenderer.hpp"
#include "engine/sdl/SdlWindow.hpp"
#include "scene/ServiceSettings.hpp"
#include "sdk/Settings.hpp"

namespace app {

// Everything a run is configured with, read once from the command line and the environment
// (the only place that reads the environment) and handed down to the parts that need it.
struct Settings {
    Options options;  // the command line as given
    // --data, else $XDG_DATA_HOME/numbrick (an absolute one), else ~/.local/share/numbrick.
    std::filesystem::path dataDir;
    bool dataDirChosen = false;  // --data: must be a folder or be made one
    // NUMBRICK_FONT and NUMBRICK_FONT_BOLD; --font sets both.
    engine::FontPaths fonts;
    // --renderer, else NUMBRICK_RENDERER, else software.
    engine::SdlWindow::Options::Renderer renderer = engine::SdlWindow::Options::Renderer::Software;
    // The stand-ins: their NUMBRICK_ variables, then their options.
    sdk::Settings standIns;
    // NUMBRICK_STORE_ID (or --store-id), NUMBRICK_LEADERBOARD_ID, NUMBRICK_HOUSE_ADS, --reset-data.
    scene::ServiceSettings services;
    // Values of the environment that were left out, for the log once it is open.
    std::vector<std::string> notes;
};

// Reads the environment, then lets the command line override it.
Settings ReadSettings(const Options& options);
// Why a font named by --font or the font variables cannot be used (not a regular file that
// can be read), or empty. The default fonts are checked when the renderer opens them.
std::string NamedFontProblem(const engine::FontPaths& fonts);

// How the window draws: `--renderer`, else this variable, else software.
inline constexpr const char* kRendererSetting = "NUMBRICK_RENDERER";

}  // namespace app
