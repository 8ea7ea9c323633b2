/*
 * Turns the program's arguments into an Options value and supplies the texts for --help and
 * --version. ParseOptions walks the arguments once from left to right, each branch setting a field
 * or pulling in the argument after it, and then checks which options may stand together. An
 * optional field left empty means the option was not given. Nothing here prints or exits: a
 * failure goes back to the caller as an empty result with the reason in error.
 */
#include "app/Options.hpp"

#include <charconv>
#include <cstdlib>

#ifndef NUMBRICK_VERSION
// Used when the build defines no version; VersionText then gives "numbrick unknown" and a newline.
// A definition from the build must be a quoted string, since it is appended to a std::string.
#define NUMBRICK_VERSION "unknown"
#endif

namespace app {

std::string VersionText() { return std::string("numbrick ") + NUMBRICK_VERSION + "\n"; }

// The parser does not read this text, so a new option or a changed limit in ParseOptions has to be
// written here by hand as well.
std::string HelpText() {
    return "usage: numbrick [options]\n"
           "  --data DIR      folder of the saved progress and the log\n"
           "                  (default $XDG_DATA_HOME/numbrick or ~/.local/share/numbrick)\n"
           "  --seed N        seed of the random generator (a seed reproduces a game)\n"
           "  --headless      run without a window, reading driver commands\n"
           "  --script FILE   read driver commands from FILE instead of standard input\n"
           "  --font FILE     the TrueType font to draw text with\n"
           "                  (default /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf)\n"
           "  --verbose       print the whole debug log on the terminal, not only warnings and\n"
           "                  errors (the log file in the data folder always has all of it)\n"
           "  --renderer R    software (default: redraws only what changed) or gpu\n"
           "                  (the accelerated renderer; also set by NUMBRICK_RENDERER)\n"
           "  --record FILE   write the run to FILE: its seed, its store at start and every input\n"
           "  --replay FILE   replay a recorded run (with --headless) on a store of its own,\n"
           "                  never the data folder; driver commands may follow\n"
           "  --version       print the version\n"
           "  --help          show this text\n"
           "services (stand-ins: nothing leaves the machine):\n"
           "  --ad-fill R         share of ad loads that fill, 0 to 1 (default 1)   NUMBRICK_AD_FILL\n"
           "  --ad-fail           every ad load fails                               NUMBRICK_AD_FAIL=1\n"
           "  --ad-video-seconds S  rewarded video length (default 15)  NUMBRICK_AD_VIDEO_SECONDS\n"
           "  --video-ads-fail    the fallback video network is never ready  NUMBRICK_VIDEO_ADS_FAIL=1\n"
           "  --games-fail        games-service sign-in and score reports fail      NUMBRICK_GAMES_FAIL=1\n"
           "  --player NAME       the games service's player name (default Player)  NUMBRICK_PLAYER_NAME\n"
           "  --store-id ID       this app's store package identifier               NUMBRICK_STORE_ID\n"
           "  --reset-data        delete every stored value at start (development)\n"
           "  NUMBRICK_LEADERBOARD_ID  the leaderboard's identifier\n"
           "  NUMBRICK_HOUSE_ADS       our other apps for the house ads, as id:Title,id:Title\n";
}

// Repeating an option is no error: the later value replaces the earlier one. --help and --version
// do not end the walk, so a bad argument after them still makes the whole parse fail.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error) {
    Options o;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the argument after the current one and moves i onto it, so that the loop's own ++i
        // steps past it. With "--data saves --verbose", i goes from 0 to 1 here and the loop goes
        // on at 2. A missing or empty argument sets error and leaves i alone.
        auto value = [&](const char* what) -> std::optional<std::string> {
            if (i + 1 >= args.size() || args[i + 1].empty()) {
                error = a + " needs " + what;
                return std::nullopt;
            }
            return args[++i];
        };
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--version") {
            o.version = true;
        } else if (a == "--verbose") {
            o.verbose = true;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--data") {
            if (!(o.dataDir = value("a folder"))) return std::nullopt;
        } else if (a == "--script") {
            if (!(o.script = value("a file"))) return std::nullopt;
        } else if (a == "--record") {
            if (!(o.record = value("a file"))) return std::nullopt;
        } else if (a == "--replay") {
            if (!(o.replay = value("a file"))) return std::nullopt;
        } else if (a == "--font") {
            if (!(o.font = value("a font file"))) return std::nullopt;
        } else if (a == "--renderer") {
            if (!(o.renderer = value("software or gpu"))) return std::nullopt;
            if (*o.renderer != "software" && *o.renderer != "gpu") {
                error = "--renderer needs software or gpu, got '" + *o.renderer + "'";
                return std::nullopt;
            }
        } else if (a == "--seed") {
            auto v = value("a number");
            if (!v) return std::nullopt;
            std::uint64_t n = 0;
            // from_chars on an unsigned type takes no sign and no leading blank, and reports a
            // number past 64 bits through ec. The end test refuses leftovers: 12x parses as 12 but
            // stops at the x.
            auto [end, ec] = std::from_chars(v->data(), v->data() + v->size(), n);
            if (ec != std::errc{} || end != v->data() + v->size()) {
                error = "--seed needs a whole number from 0 up, got '" + *v + "'";
                return std::nullopt;
            }
            o.seed = n;
        } else if (a == "--reset-data") {
            o.resetData = true;
        } else if (a == "--ad-fail") {
            o.adFail = true;
        } else if (a == "--video-ads-fail") {
            o.videoAdsFail = true;
        } else if (a == "--games-fail") {
            o.gamesFail = true;
        } else if (a == "--player") {
            if (!(o.playerName = value("a name"))) return std::nullopt;
        } else if (a == "--store-id") {
            if (!(o.storeId = value("an identifier"))) return std::nullopt;
        } else if (a == "--ad-fill" || a == "--ad-video-seconds") {
            auto v = value("a number");
            if (!v) return std::nullopt;
            const bool fill = a == "--ad-fill";
            const double top = fill ? 1 : 3600;
            char* end = nullptr;
            const double d = std::strtod(v->c_str(), &end);
            // Refuses text with no number at its start, text left over after the number, and
            // values out of range. The range is a negated test so that nan, which strtod accepts
            // and which fails both comparisons, is refused too.
            if (end == v->c_str() || *end != '\0' || !(d >= 0 && d <= top)) {
                error = a + " needs a number from 0 to " + (fill ? "1" : "3600") + ", got '" + *v + "'";
                return std::nullopt;
            }
            if (fill)
                o.adFill = d;
            else
                o.adVideoSeconds = static_cast<float>(d);
        } else {
            error = "unknown option '" + a + "' (see --help)";
            return std::nullopt;
        }
    }
    // These pairings are checked after the loop, so --headless may come before or after the option
    // that needs it.
    if (o.script && !o.headless) {
        error = "--script goes with --headless";
        return std::nullopt;
    }
    if (o.replay && !o.headless) {
        error = "--replay goes with --headless";
        return std::nullopt;
    }
    // Both fields are tested for being given at all, so even --seed 0 is refused beside --replay.
    if (o.replay && (o.dataDir || o.seed)) {
        error = "--replay takes its seed and store from the recording, not from --data or --seed";
        return std::nullopt;
    }
    return o;
}

}  // namespace app
