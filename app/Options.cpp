#include "app/Options.hpp"

#include <charconv>

namespace app {

std::string HelpText() {
    return "usage: numbrick [options]\n"
           "  --data DIR      folder of the saved progress and the log\n"
           "                  (default $XDG_DATA_HOME/numbrick or ~/.local/share/numbrick)\n"
           "  --seed N        seed of the random generator (a seed reproduces a game)\n"
           "  --headless      run without a window, reading driver commands\n"
           "  --script FILE   read driver commands from FILE instead of standard input\n"
           "  --font FILE     the TrueType font to draw text with\n"
           "                  (default /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf)\n"
           "  --record FILE   write the run to FILE: its seed, its store at start and every input\n"
           "  --replay FILE   replay a recorded run (with --headless) on a store of its own,\n"
           "                  never the data folder; driver commands may follow\n"
           "  --help          show this text\n";
}

std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error) {
    Options o;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](const char* what) -> std::optional<std::string> {
            if (i + 1 >= args.size() || args[i + 1].empty()) {
                error = a + " needs " + what;
                return std::nullopt;
            }
            return args[++i];
        };
        if (a == "--help" || a == "-h") {
            o.help = true;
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
        } else if (a == "--seed") {
            auto v = value("a number");
            if (!v) return std::nullopt;
            std::uint64_t n = 0;
            auto [end, ec] = std::from_chars(v->data(), v->data() + v->size(), n);
            if (ec != std::errc{} || end != v->data() + v->size()) {
                error = "--seed needs a whole number from 0 up, got '" + *v + "'";
                return std::nullopt;
            }
            o.seed = n;
        } else {
            error = "unknown option '" + a + "' (see --help)";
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
    return o;
}

}  // namespace app
