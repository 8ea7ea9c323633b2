#pragma once
// The soak's hands on the real scene: a run of the program on a data folder, driven as a
// player would, and small readings of what the screen shows.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/App.hpp"
#include "board/Cell.hpp"
#include "board/Grid.hpp"
#include "shell/BaseGameController.hpp"
#include "shell/GameSelector.hpp"

namespace tools::soak {

using Json = nlohmann::ordered_json;

// What the run bought, watched and tried on, over all games.
struct Counts {
    long videosWatched = 0;      // rewarded videos played to their end
    long videosClosedEarly = 0;  // closed before their end
    long fallbackVideos = 0;     // of both, shown by the second video network
    long coinVideos = 0;         // watched to the end for coins
    long quitInVideo = 0;        // program ends with a video for a game on screen
    long gamesByVideo = 0;
    long gamesByCoins = 0;
    long gamesByKey = 0;  // by the purchase shortcut, only where the watch-ad button played nothing
    long tryOns = 0;      // theme previews tapped in the theme panel
    long themesByCoins = 0;
    long themesByVideo = 0;
    long quitInPanel = 0;  // program ends with the theme panel open
};

// The real scene played as a player would, on a real store in a data folder.
class Table {
  public:
    Table(std::filesystem::path dataDir, std::uint64_t seed);
    ~Table();

    // A new start of the program on the same folder: Close, then Open.
    void Restart();
    // Ends the run, closing the store; Open starts the program again.
    void Close();
    void Open();
    void CloseOverlays();
    game::GameSelector* Selector() const;
    game::BaseGameController* Game() const;
    // The driver's `state` answer.
    nlohmann::ordered_json State() const;
    std::string GameId() const;

    void Frames(int n);
    void Tap(engine::Vec2 screen);
    // Hands one pointer input to the engine without stepping.
    void Pointer(const engine::PointerInput& p);
    // Taps a live object by path and runs a frame; false when there is none.
    bool TapObject(const std::string& path);
    bool TapCell(game::Cell c);
    void Key(engine::Key k);
    // Moves the focus ring by Tab to the button named `name` and presses it by Enter; false
    // when Tab never reached it.
    bool PressByKeys(const std::string& name);
    // Runs frames until the shown game takes input again; false when it still had not after
    // `limit` frames.
    bool Settle(int limit = 60 * 30);
    // A small seeded generator of the bots' own, apart from the game's.
    int Draw(int n);
    std::uint64_t seed() const { return seed_; }

    // Rewarded videos last this long here, so that a soak plays many of them frame by frame.
    static constexpr float kVideoSeconds = 0.25f;
    struct Video {
        bool shown = false;     // the button brought up a video
        bool ended = false;     // it said so before it was closed
        bool fallback = false;  // shown by the second network
        std::string problem;    // what went wrong on the way, if anything
    };
    // Taps a watch-video button and plays the video it brings up through frames, to its end
    // or closed part-way, and closes it; with `leaveOn`, the video is left on part-way (the
    // program is about to end under it).
    Video WatchVideo(const std::string& button, bool toTheEnd, bool leaveOn = false);

    Counts counts;

  private:
    std::filesystem::path dir_;
    std::uint64_t seed_;
    std::uint64_t bot_;
    std::unique_ptr<app::Session> session_;
};

// Whether the live object at `path` is shown.
bool Shown(const std::string& path);
// The text of the object at `path`, "(none)" when there is none.
std::string TextOf(const std::string& path);
// A driver state's board: flat (entry x * h + y), and as a grid for the rules.
std::vector<int> Field(const Json& state);
game::Grid<int> Board(const Json& state);
bool PowerOfTwo(int n);
// Whether a game value of the driver (a bool, a number or a one-entry list) is set.
bool IsSet(const Json& v);
// Counts a video in the table's counts and returns what went wrong with it.
std::vector<std::string> Tally(Table& t, const Table::Video& v);

}  // namespace tools::soak
