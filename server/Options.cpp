#include "server/Options.hpp"

#include <charconv>

namespace server {
namespace {

template <typename T>
bool Number(const std::string& text, T& out) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

// HOST:PORT, [V6]:PORT or :PORT (every address).
bool Listen(const std::string& text, Options& o) {
    const auto colon = text.rfind(':');
    if (colon == std::string::npos) return false;
    std::string host = text.substr(0, colon);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    int port = 0;
    if (!Number(text.substr(colon + 1), port) || port < 0 || port > 65535) return false;
    o.host = host.empty() ? "0.0.0.0" : host;
    o.port = port;
    return true;
}

}  // namespace

std::string Usage() {
    return "usage: numbrick-server [options]\n"
           "\n"
           "The leaderboard server of numbrick: players, proven scores, boards.\n"
           "\n"
           "  --listen HOST:PORT   address to serve (default 127.0.0.1:8080; port 0 picks a free one)\n"
           "  --db FILE|URL        an SQLite file, or postgresql://user@host:port/db\n"
           "                       (default: numbrick-server.sqlite3 beside the program)\n"
           "  --site DIR           also serve the game's page from DIR (build-web/site/)\n"
           "  --origin ORIGIN      let pages from ORIGIN (https://example.org) call the API;\n"
           "                       may be given more than once; none by default\n"
           "  --max-body BYTES     largest request body (default 1048576)\n"
           "  --address-rate N     requests per second per client address (default 50, 0: no limit)\n"
           "  --player-rate N      requests per second per player token (default 10, 0: no limit)\n"
           "  --threads N          worker threads, each serving one connection at a time (default 64);\n"
           "                       database connections: as many, up to the CPUs (at least 8)\n"
           "  --behind-proxy       a reverse proxy in front: take the client's address (for the\n"
           "                       rate limit) from X-Forwarded-For\n"
           "  --verbose            log every request (its path and status, never a token)\n"
           "  --version            print the version and exit\n"
           "  --help               print this and exit\n";
}

std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string* why) {
    Options o;
    auto fail = [&](const std::string& message) {
        *why = message;
        return std::nullopt;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) return false;
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--help") {
            o.help = true;
        } else if (a == "--version") {
            o.version = true;
        } else if (a == "--behind-proxy") {
            o.service.behindProxy = true;
        } else if (a == "--verbose") {
            o.service.verbose = true;
        } else if (a == "--listen") {
            if (!value(v) || !Listen(v, o)) return fail("--listen takes HOST:PORT");
        } else if (a == "--db") {
            if (!value(o.db) || o.db.empty()) return fail("--db takes a file or a postgresql:// URL");
        } else if (a == "--site") {
            if (!value(o.site) || o.site.empty()) return fail("--site takes a folder");
        } else if (a == "--origin") {
            if (!value(v) || v.empty() || v.back() == '/')
                return fail("--origin takes an origin such as https://example.org");
            o.service.origins.push_back(v);
        } else if (a == "--max-body") {
            if (!value(v) || !Number(v, o.service.maxBody) || o.service.maxBody < 1024)
                return fail("--max-body takes a number of bytes, at least 1024");
        } else if (a == "--address-rate") {
            if (!value(v) || !Number(v, o.service.addressRate) || o.service.addressRate < 0)
                return fail("--address-rate takes requests per second");
        } else if (a == "--player-rate") {
            if (!value(v) || !Number(v, o.service.playerRate) || o.service.playerRate < 0)
                return fail("--player-rate takes requests per second");
        } else if (a == "--threads") {
            if (!value(v) || !Number(v, o.threads) || o.threads < 1 || o.threads > 1024)
                return fail("--threads takes a number from 1 to 1024");
        } else {
            return fail("unknown option " + a);
        }
    }
    return o;
}

}  // namespace server
