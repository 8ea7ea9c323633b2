#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/App.hpp"
#include "board/Cell.hpp"
#include "shell/BaseGameController.hpp"
#include "shell/GameSelector.hpp"

namespace tools::soak {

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

// Whether a game value of the driver (a bool, a number or a one-entry list) is set.
bool IsSet(const nlohmann::ordered_json& v);

// What a check saw wrong.
struct Finding {
    std::string game;
    long turn = 0;
    std::string what;
};

// One game's bot and invariants; the figure game, theme try-ons and rewarded videos add
// their own.
struct GameBot {
    std::string id;  // the carousel id it plays
    // Plays one turn on the shown, unlocked, running game; false when it found no move.
    std::function<bool(Table&)> turn;
    // Whether a number may stand on a cell of this game's board (0 is an empty cell).
    std::function<bool(int)> validNumber;
    // Game-specific checks after a settled turn; each failure is returned as a sentence.
    std::function<std::vector<std::string>(Table&)> check;
};

// Something a player does now and then between turns (a theme try-on, a rewarded video): run
// before a turn with a chance of one in `oneIn`; each failure is returned as a sentence.
struct SideAction {
    std::string name;
    int oneIn = 100;
    std::function<std::vector<std::string>(Table&)> run;
};

// The built-in side actions: "coins by key C" and "theme try-on" (the theme panel opened,
// previews tapped, now and then a theme bought with coins or a video or coins earned by a
// video, the panel closed).
std::vector<SideAction> DefaultSideActions();

// The built-in bots: the path and hex games, the group-tap game, the falling-bricks game and
// the figure game.
std::vector<GameBot> DefaultBots();

struct Options {
    std::uint64_t seed = 1;
    long turnsPerGame = 300;
    long reopenEvery = 1000;  // turns over all games
    std::vector<GameBot> bots = DefaultBots();
    std::vector<SideAction> sideActions = DefaultSideActions();
    // Coins stored before the first start (coins near the int limit try the saturation).
    std::optional<int> startCoins;
    // Called after every 1,000 turns over all games (figures, memory).
    std::function<void(long turns)> progress;
};

struct Report {
    std::map<std::string, long> turns;   // settled turns per game
    std::map<std::string, long> games;   // games started per game (restarts, game overs)
    std::map<std::string, long> noMove;  // fresh boards started as the bot found no move
    long reopened = 0;                   // times the store was closed and read back
    long purchases = 0;
    Counts counts;
    std::vector<Finding> findings;
    std::vector<std::string> unplayed;  // games in the carousel with no bot
    long findingsDropped = 0;           // beyond the first 100
};

// Plays every game of the carousel that has a bot, `turnsPerGame` settled turns each, in
// runs of a few turns between pages, buying locked games with coins (key C and videos for
// coins) or rewarded videos, restarting now and then; checks the invariants after every turn
// and the store against memory every `reopenEvery` turns.
Report Run(const std::filesystem::path& dataDir, const Options& options);

}  // namespace tools::soak
