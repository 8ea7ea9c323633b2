#include "app/Options.hpp"

#include <charconv>
#include <cstdlib>
#include <functional>

#ifndef NUMBRICK_VERSION
// Used when the build defines no version; VersionText then gives "numbrick unknown" and a newline.
// A definition from the build must be a quoted string, since it is appended to a std::string.
#define NUMBRICK_VERSION "unknown"
#endif

namespace app {
namespace {

// One option: its name, its argument (shown in --help, and said when missing), its help
// lines and what it sets. `set` returns an error, or nothing when the value is good.
struct OptionRow {
    const char* name;
    const char* argument;  // "DIR"; null for a switch
    const char* needs;     // what a missing argument should have been: "a folder"
    const char* help;      // lines after the first are indented under it
    int column;            // where the help starts, counted from the name
    std::function<std::optional<std::string>(Options&, const std::string& value)> set;
};

constexpr int kMain = 14, kServices = 18;

std::optional<std::string> Path(std::optional<std::string>& field, const std::string& v) {
    field = v;
    return std::nullopt;
}

// A number from 0 to `top` (inclusive) for `name`.
std::optional<std::string> Bounded(const char* name, double top, const char* topText, const std::string& v,
                                   double& out) {
    char* end = nullptr;
    const double d = std::strtod(v.c_str(), &end);
    if (end == v.c_str() || *end != '\0' || !(d >= 0 && d <= top))
        return std::string(name) + " needs a number from 0 to " + topText + ", got '" + v + "'";
    out = d;
    return std::nullopt;
}

const std::vector<OptionRow>& Table() {
    using R = std::optional<std::string>;
    static const std::vector<OptionRow> table = {
        {"--data", "DIR", "a folder",
         "folder of the saved progress and the log\n"
         "(default $XDG_DATA_HOME/numbrick or ~/.local/share/numbrick)",
         kMain, [](Options& o, const std::string& v) { return Path(o.dataDir, v); }},
        {"--seed", "N", "a number", "seed of the random generator (a seed reproduces a game)", kMain,
         [](Options& o, const std::string& v) -> R {
             std::uint64_t n = 0;
             auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
             if (ec != std::errc{} || end != v.data() + v.size())
                 return "--seed needs a whole number from 0 up, got '" + v + "'";
             o.seed = n;
             return std::nullopt;
         }},
        {"--headless", nullptr, nullptr, "run without a window, reading driver commands", kMain,
         [](Options& o, const std::string&) -> R {
             o.headless = true;
             return std::nullopt;
         }},
        {"--script", "FILE", "a file", "read driver commands from FILE instead of standard input", kMain,
         [](Options& o, const std::string& v) { return Path(o.script, v); }},
        {"--font", "FILE", "a font file",
         "the TrueType font to draw text with\n"
         "(default /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf)",
         kMain, [](Options& o, const std::string& v) { return Path(o.font, v); }},
        {"--verbose", nullptr, nullptr,
         "print the whole debug log on the terminal, not only warnings and\n"
         "errors (the log file in the data folder always has all of it)",
         kMain,
         [](Options& o, const std::string&) -> R {
             o.verbose = true;
             return std::nullopt;
         }},
        {"--renderer", "R", "software or gpu",
         "software (default: redraws only what changed) or gpu\n"
         "(the accelerated renderer; also set by NUMBRICK_RENDERER)",
         kMain,
         [](Options& o, const std::string& v) -> R {
             if (v != "software" && v != "gpu") return "--renderer needs software or gpu, got '" + v + "'";
             o.renderer = v;
             return std::nullopt;
         }},
        {"--record", "FILE", "a file", "write the run to FILE: its seed, its store at start and every input",
         kMain, [](Options& o, const std::string& v) { return Path(o.record, v); }},
        {"--replay", "FILE", "a file",
         "replay a recorded run (with --headless) on a store of its own,\n"
         "never the data folder; driver commands may follow",
         kMain, [](Options& o, const std::string& v) { return Path(o.replay, v); }},
        {"--verify", "FILE", "a file",
         "replay the game log in FILE with the rules alone and say whether\n"
         "it holds (status 0), is refused (1) or cannot be read (2)",
         kMain, [](Options& o, const std::string& v) { return Path(o.verify, v); }},
        {"--version", nullptr, nullptr, "print the version", kMain,
         [](Options& o, const std::string&) -> R {
             o.version = true;
             return std::nullopt;
         }},
        {"--help", nullptr, nullptr, "show this text", kMain,
         [](Options& o, const std::string&) -> R {
             o.help = true;
             return std::nullopt;
         }},
        // The services and their stand-ins, with the environment settings beside them.
        {"--ad-fill", "R", "a number", "share of ad loads that fill, 0 to 1 (default 1)   NUMBRICK_AD_FILL",
         kServices,
         [](Options& o, const std::string& v) -> R {
             double d = 0;
             if (auto e = Bounded("--ad-fill", 1, "1", v, d)) return e;
             o.adFill = d;
             return std::nullopt;
         }},
        {"--ad-fail", nullptr, nullptr,
         "every ad load fails                               NUMBRICK_AD_FAIL=1", kServices,
         [](Options& o, const std::string&) -> R {
             o.adFail = true;
             return std::nullopt;
         }},
        {"--ad-video-seconds", "S", "a number",
         "rewarded video length (default 15)  NUMBRICK_AD_VIDEO_SECONDS", kServices,
         [](Options& o, const std::string& v) -> R {
             double d = 0;
             if (auto e = Bounded("--ad-video-seconds", 3600, "3600", v, d)) return e;
             o.adVideoSeconds = static_cast<float>(d);
             return std::nullopt;
         }},
        {"--video-ads-fail", nullptr, nullptr,
         "the fallback video network is never ready  NUMBRICK_VIDEO_ADS_FAIL=1", kServices,
         [](Options& o, const std::string&) -> R {
             o.videoAdsFail = true;
             return std::nullopt;
         }},
        {"--games-fail", nullptr, nullptr,
         "games-service sign-in and score reports fail      NUMBRICK_GAMES_FAIL=1", kServices,
         [](Options& o, const std::string&) -> R {
             o.gamesFail = true;
             return std::nullopt;
         }},
        {"--player", "NAME", "a name",
         "the games service's player name (default Player)  NUMBRICK_PLAYER_NAME", kServices,
         [](Options& o, const std::string& v) { return Path(o.playerName, v); }},
        {"--store-id", "ID", "an identifier",
         "this app's store package identifier               NUMBRICK_STORE_ID", kServices,
         [](Options& o, const std::string& v) { return Path(o.storeId, v); }},
        {"--reset-data", nullptr, nullptr, "delete every stored value at start (development)", kServices,
         [](Options& o, const std::string&) -> R {
             o.resetData = true;
             return std::nullopt;
         }},
    };
    return table;
}

const OptionRow* RowNamed(const std::string& name) {
    const std::string canonical = name == "-h" ? "--help" : name;
    for (const OptionRow& s : Table())
        if (canonical == s.name) return &s;
    return nullptr;
}

}  // namespace

std::string VersionText() { return std::string("numbrick ") + NUMBRICK_VERSION + "\n"; }

std::string HelpText() {
    std::string text = "usage: numbrick [options]\n";
    bool services = false;
    for (const OptionRow& s : Table()) {
        if (s.column == kServices && !services) {
            text += "services (stand-ins: nothing leaves the machine):\n";
            services = true;
        }
        std::string head = s.name;
        if (s.argument) head += std::string(" ") + s.argument;
        if (head.size() < static_cast<size_t>(s.column)) head.resize(static_cast<size_t>(s.column), ' ');
        const std::string indent(static_cast<size_t>(s.column) + 4, ' ');
        text += "  " + head + "  ";
        for (const char* c = s.help; *c; ++c) {
            text += *c;
            if (*c == '\n') text += indent;
        }
        text += '\n';
    }
    return text +
           "  NUMBRICK_LEADERBOARD_ID  the leaderboard's identifier\n"
           "  NUMBRICK_HOUSE_ADS       our other apps for the house ads, as id:Title,id:Title\n";
}

std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error) {
    Options o;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const OptionRow* row = RowNamed(a);
        if (!row) {
            error = "unknown option '" + a + "' (see --help)";
            return std::nullopt;
        }
        std::string value;
        if (row->argument) {
            if (i + 1 >= args.size() || args[i + 1].empty()) {
                error = a + " needs " + row->needs;
                return std::nullopt;
            }
            value = args[++i];
        }
        if (auto e = row->set(o, value)) {
            error = *e;
            return std::nullopt;
        }
    }
    if (o.script && !o.headless) {
        error = "--script goes with --headless";
        return std::nullopt;
    }
    if (o.replay && !o.headless) {
        error = "--replay goes with --headless";
        return std::nullopt;
    }
    if (o.replay && (o.dataDir || o.seed)) {
        error = "--replay takes its seed and store from the recording, not from --data or --seed";
        return std::nullopt;
    }
    if (o.verify && (o.headless || o.record)) {
        error = "--verify reads a game log and plays nothing: it goes without --headless and --record";
        return std::nullopt;
    }
    return o;
}

}  // namespace app
