#include "server/Service.hpp"

#include <httplib.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <iostream>
#include <optional>

#include "rules/GameLog.hpp"
#include "rules/Verify.hpp"
#include "server/Tokens.hpp"

namespace server {
namespace {

using httplib::Request;
using httplib::Response;

// Set as a request starts being routed, read once its answer is written: a worker thread
// serves one request at a time.
thread_local std::optional<std::chrono::steady_clock::time_point> requestStart;

void Send(Response& res, int status, const Json& body) {
    res.status = status;
    // Text from a request (a board id in a path) may not be UTF-8: replace, never throw.
    res.set_content(body.dump(-1, ' ', false, Json::error_handler_t::replace), "application/json");
}

void Fail(Response& res, int status, const std::string& error, const std::string& message) {
    Send(res, status, Json{{"error", error}, {"message", message}});
}

// The route a path belongs to, for the metrics: a few fixed names, never the path itself.
std::string RouteOf(const std::string& path) {
    if (path == "/healthz") return "healthz";
    if (path == "/metrics") return "metrics";
    if (path == "/v1/players") return "players";
    if (path == "/v1/players/me") return "player";
    if (path == "/v1/boards") return "boards";
    if (path.rfind("/v1/boards/", 0) == 0) {
        auto ends = [&](std::string_view tail) {
            return path.size() > tail.size() &&
                   path.compare(path.size() - tail.size(), tail.size(), tail) == 0;
        };
        return ends("/scores") ? "scores" : ends("/seeds") ? "seeds" : "board";
    }
    if (path.rfind("/v1/", 0) == 0) return "other";
    return "site";
}

bool KnownBoard(const std::string& id) {
    if (id == kBestBoard) return true;
    for (std::string_view g : game::rules::Games())
        if (g == id) return true;
    return false;
}

// A whole non-negative number from a query parameter, or nothing.
std::optional<int> Count(const Request& req, const char* key, int fallback, int most) {
    if (!req.has_param(key)) return fallback;
    const std::string v = req.get_param_value(key);
    int n = 0;
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
    if (ec != std::errc() || end != v.data() + v.size() || n < 0 || n > most) return std::nullopt;
    return n;
}

std::optional<std::string> NameOf(const Json& body, std::string* why) {
    auto it = body.find("name");
    if (it == body.end() || !it->is_string()) {
        *why = "the body has no \"name\" text";
        return std::nullopt;
    }
    return CheckName(it->get<std::string>(), why);
}

Json EntryJson(const Entry& e) {
    return Json{{"rank", e.rank},    {"position", e.position}, {"player", e.player},
                {"name", e.name},    {"score", e.score},       {"reached", e.reachedUs / 1000000},
                {"seeded", e.seeded}};
}

}  // namespace

std::int64_t NowUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

Service::Service(Store& store, ServiceConfig config)
    : store_(store),
      config_(std::move(config)),
      byAddress_(config_.addressRate, std::max(1.0, 2 * config_.addressRate)),
      byPlayer_(config_.playerRate, std::max(1.0, 2 * config_.playerRate)) {}

void Service::Install(httplib::Server& http) {
    http.set_payload_max_length(config_.maxBody);
    http.set_pre_routing_handler([this](const Request& req, Response& res) {
        return Before(req, res) ? httplib::Server::HandlerResponse::Unhandled
                                : httplib::Server::HandlerResponse::Handled;
    });
    http.set_logger([this](const Request& req, const Response& res) { After(req, res); });
    // Answers httplib makes itself (no route, a body over the limit) in the API's own shape.
    http.set_error_handler(httplib::Server::HandlerWithResponse([this](const Request& req, Response& res) {
        if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
        Cors(req, res);
        if (res.status == 413)
            Fail(res, 413, "too_large",
                 "the body is larger than " + std::to_string(config_.maxBody) + " bytes");
        else if (res.status == 404)
            Fail(res, 404, "not_found", "nothing is at " + req.path);
        else if (res.status == 400 && req.method != "GET" && !req.has_header("Content-Length"))
            Fail(res, 400, "bad_request", "a " + req.method + " needs a Content-Length, even of 0");
        else
            Fail(res, res.status, "bad_request", "the request could not be read");
        return httplib::Server::HandlerResponse::Handled;
    }));

    http.Post("/v1/players", Guard([this](const Request& q, Response& r) { CreatePlayer(q, r); }));
    http.Get("/v1/players/me", Guard([this](const Request& q, Response& r) { ShowPlayer(q, r); }));
    http.Patch("/v1/players/me", Guard([this](const Request& q, Response& r) { RenamePlayer(q, r); }));
    http.Get("/v1/boards", Guard([this](const Request& q, Response& r) { ListBoards(q, r); }));
    http.Get(R"(/v1/boards/([^/]+))", Guard([this](const Request& q, Response& r) { ReadBoard(q, r); }));
    http.Post(R"(/v1/boards/([^/]+)/scores)",
              Guard([this](const Request& q, Response& r) { ReportScore(q, r); }));
    http.Post(R"(/v1/boards/([^/]+)/seeds)",
              Guard([this](const Request& q, Response& r) { DealSeed(q, r); }));
    http.Get("/healthz", Guard([this](const Request& q, Response& r) { Health(q, r); }));
    http.Get("/metrics", [this](const Request&, Response& r) {
        r.set_content(metrics_.Text(), "text/plain; version=0.0.4");
    });
}

Service::Handler Service::Guard(Handler handler) {
    return [this, handler = std::move(handler)](const Request& req, Response& res) {
        try {
            handler(req, res);
        } catch (const DatabaseError& e) {
            metrics_.DatabaseError();
            std::cerr << "numbrick-server: database error on " << req.method << " " << req.path << ": "
                      << e.what() << "\n";
            Fail(res, 503, "database", "the database is not answering; try again shortly");
        } catch (const std::exception& e) {
            std::cerr << "numbrick-server: " << req.method << " " << req.path << ": " << e.what() << "\n";
            Fail(res, 500, "internal", "the server failed on this request");
        }
        Cors(req, res);
        res.set_header("Cache-Control", "no-store");
    };
}

void Service::Cors(const httplib::Request& req, httplib::Response& res) const {
    if (config_.origins.empty() || res.has_header("Access-Control-Allow-Origin")) return;
    const std::string origin = req.get_header_value("Origin");
    if (std::find(config_.origins.begin(), config_.origins.end(), origin) == config_.origins.end()) return;
    res.set_header("Access-Control-Allow-Origin", origin);
    res.set_header("Vary", "Origin");
}

bool Service::Before(const Request& req, Response& res) {
    requestStart = std::chrono::steady_clock::now();
    const bool api = req.path.rfind("/v1/", 0) == 0 || req.path == "/v1";
    if (!api) return true;
    res.set_header("X-Content-Type-Options", "nosniff");
    if (req.method == "OPTIONS") {
        const std::string origin = req.get_header_value("Origin");
        if (std::find(config_.origins.begin(), config_.origins.end(), origin) == config_.origins.end()) {
            Fail(res, 403, "origin", "pages from this origin may not call the API");
            return false;
        }
        res.status = 204;
        res.set_header("Access-Control-Allow-Origin", origin);
        res.set_header("Vary", "Origin");
        res.set_header("Access-Control-Allow-Methods", "GET, POST, PATCH, OPTIONS");
        res.set_header("Access-Control-Allow-Headers", "Authorization, Content-Type");
        res.set_header("Access-Control-Max-Age", "600");
        return false;
    }
    double wait = 0;
    const char* by = nullptr;
    if (!byAddress_.Take(Address(req), &wait)) {
        by = "address";
    } else if (auto token = BearerToken(req.get_header_value("Authorization"))) {
        if (!byPlayer_.Take(HashToken(*token), &wait)) by = "player";
    }
    if (!by) return true;
    metrics_.RateLimited(by);
    Cors(req, res);
    res.set_header("Retry-After", std::to_string(static_cast<long>(std::ceil(wait))));
    // The body, if any, is left unread: the connection cannot carry another request.
    res.set_header("Connection", "close");
    Fail(res, 429, "rate_limited",
         std::string("too many requests from this ") + by + "; try again in a moment");
    return false;
}

std::string Service::Address(const Request& req) const {
    // Behind a reverse proxy every request comes from the proxy; the address it saw is the
    // last one it added to X-Forwarded-For.
    if (config_.behindProxy && req.has_header("X-Forwarded-For")) {
        std::string chain = req.get_header_value("X-Forwarded-For");
        const auto comma = chain.rfind(',');
        std::string last = comma == std::string::npos ? chain : chain.substr(comma + 1);
        last.erase(0, last.find_first_not_of(' '));
        if (!last.empty()) return last;
    }
    return req.remote_addr;
}

void Service::After(const Request& req, const Response& res) {
    double seconds = 0;
    if (requestStart) {
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - *requestStart).count();
        requestStart.reset();
    }
    metrics_.Request(RouteOf(req.path), req.method, res.status, seconds);
    // The path and status only: a token never travels in either.
    if (config_.verbose || res.status >= 500)
        std::cerr << "numbrick-server: " << Address(req) << " " << req.method << " " << req.path << " "
                  << res.status << " " << static_cast<long>(seconds * 1e6) << "us\n";
}

std::optional<Player> Service::Authorize(const Request& req, Response& res) {
    if (!req.has_header("Authorization")) {
        Fail(res, 401, "unauthorized", "this needs the player's token in an Authorization: Bearer header");
        return std::nullopt;
    }
    auto token = BearerToken(req.get_header_value("Authorization"));
    auto player = token ? store_.FindPlayer(HashToken(*token)) : std::nullopt;
    if (!player) Fail(res, 401, "unauthorized", "the token belongs to no player");
    return player;
}

std::optional<Json> Service::Body(const Request& req, Response& res) {
    std::string why;
    auto body = ParseJson(req.body, JsonLimits{config_.maxBody, config_.maxDepth}, &why);
    if (!body) {
        Fail(res, 400, "bad_json", why);
    } else if (!body->is_object()) {
        Fail(res, 400, "bad_json", "the body is not a JSON object");
        body.reset();
    }
    return body;
}

void Service::CreatePlayer(const Request& req, Response& res) {
    auto body = Body(req, res);
    if (!body) return;
    std::string why;
    auto name = NameOf(*body, &why);
    if (!name) return Fail(res, 400, "bad_name", why);
    const std::string token = NewToken();
    const Player p = store_.CreatePlayer(*name, HashToken(token), NowUs());
    Send(res, 201, Json{{"id", p.id}, {"name", p.name}, {"token", token}});
}

void Service::ShowPlayer(const Request& req, Response& res) {
    auto player = Authorize(req, res);
    if (!player) return;
    Send(res, 200, Json{{"id", player->id}, {"name", player->name}});
}

void Service::RenamePlayer(const Request& req, Response& res) {
    auto player = Authorize(req, res);
    if (!player) return;
    auto body = Body(req, res);
    if (!body) return;
    std::string why;
    auto name = NameOf(*body, &why);
    if (!name) return Fail(res, 400, "bad_name", why);
    auto renamed = store_.Rename(player->id, *name);
    if (!renamed) return Fail(res, 401, "unauthorized", "the token belongs to no player");
    Send(res, 200, Json{{"id", renamed->id}, {"name", renamed->name}});
}

void Service::ListBoards(const Request&, Response& res) {
    Json boards = Json::array({kBestBoard});
    for (std::string_view g : game::rules::Games()) boards.push_back(std::string(g));
    Send(res, 200, Json{{"boards", boards}, {"periods", {"all", "today", "week"}}});
}

void Service::ReadBoard(const Request& req, Response& res) {
    const std::string board = req.matches[1];
    if (!KnownBoard(board)) return Fail(res, 404, "unknown_board", "no board is called \"" + board + "\"");
    const std::string period = req.has_param("period") ? req.get_param_value("period") : "all";
    std::string key;
    if (period == "all")
        key = PeriodKey(Period::AllTime, NowUs());
    else if (period == "today")
        key = PeriodKey(Period::Today, NowUs());
    else if (period == "week")
        key = PeriodKey(Period::Week, NowUs());
    else
        return Fail(res, 400, "bad_period", "period is one of all, today, week");
    const auto top = Count(req, "top", 10, config_.maxTop);
    const auto around = Count(req, "around", 2, config_.maxAround);
    if (!top || !around)
        return Fail(res, 400, "bad_count",
                    "top is 0 to " + std::to_string(config_.maxTop) + " and around 0 to " +
                        std::to_string(config_.maxAround));
    // The board is public; a token adds the asker's own entry and those around it.
    std::optional<std::int64_t> asker;
    if (req.has_header("Authorization")) {
        auto player = Authorize(req, res);
        if (!player) return;
        asker = player->id;
    }
    const BoardView view = store_.ReadBoard(board, key, asker, *top, *around);
    Json out{{"board", board}, {"period", period}, {"total", view.total}, {"top", Json::array()}};
    for (const Entry& e : view.top) out["top"].push_back(EntryJson(e));
    if (asker) {
        out["me"] = view.me ? EntryJson(*view.me) : Json(nullptr);
        out["around"] = Json::array();
        for (const Entry& e : view.around) out["around"].push_back(EntryJson(e));
    }
    Send(res, 200, out);
}

void Service::ReportScore(const Request& req, Response& res) {
    const std::string board = req.matches[1];
    auto player = Authorize(req, res);
    if (!player) return;
    if (board == kBestBoard)
        return Fail(res, 400, "not_reportable",
                    "the best-score board takes each game's best: report to the game's own board");
    auto body = Body(req, res);
    if (!body) return;
    if (!body->contains("score") || !(*body)["score"].is_number_integer())
        return Fail(res, 400, "bad_score", "the body has no whole \"score\"");
    const std::int64_t claimed = (*body)["score"].get<std::int64_t>();
    auto refuse = [&](const char* reason, const std::string& message, std::optional<std::size_t> move = {}) {
        metrics_.ProofRefused(reason);
        Json out{{"error", "proof_refused"}, {"reason", reason}, {"message", message}};
        if (move) out["move"] = *move;
        Send(res, 422, out);
    };
    if (!body->contains("log"))
        return refuse("unreadable", "the body has no \"log\": a score needs its game");
    std::string why;
    auto log = game::rules::GameLog::FromJsonValue((*body)["log"], &why);
    if (!log) return refuse("unreadable", why);
    if (log->game != board)
        return refuse("wrong_board", "the log is a game of \"" + log->game + "\", not of \"" + board + "\"");
    // Its start could claim any board and any score: only a board its seed dealt is proof.
    if (log->start)
        return refuse("not_dealt",
                      "the log starts from a stored board, not one its seed dealt: it proves nothing");
    const game::rules::Verdict v = game::rules::Verify(*log);
    if (!v.ok) {
        if (!KnownBoard(board)) return refuse("unknown_game", v.reason);
        // No move to blame: the log is not one of the carousel's games at all (its settings).
        if (!v.badMove) return refuse("unreadable", v.reason);
        return refuse("illegal_move", v.reason, v.badMove);
    }
    if (v.score != claimed)
        return refuse("wrong_score", "the log replays to " + std::to_string(v.score) + ", not to " +
                                         std::to_string(claimed));
    // A game dealt from a seed the server gave this player could not have been picked
    // among many seeds tried at home.
    const bool seeded = !log->start && log->seed <= static_cast<std::uint64_t>(INT64_MAX) &&
                        store_.SeedIssued(player->id, board, static_cast<std::int64_t>(log->seed));
    const std::int64_t best = store_.ReportScore(player->id, {board, kBestBoard}, v.score, NowUs(), seeded);
    metrics_.ScoreAccepted();
    Send(res, 200,
         Json{{"board", board},
              {"score", v.score},
              {"best", best},
              {"moves", v.moves},
              {"over", v.over},
              {"seeded", seeded}});
}

void Service::DealSeed(const Request& req, Response& res) {
    const std::string board = req.matches[1];
    auto player = Authorize(req, res);
    if (!player) return;
    if (board == kBestBoard || !KnownBoard(board))
        return Fail(res, 404, "unknown_board", "no game is called \"" + board + "\"");
    const std::int64_t seed = NewSeed();
    store_.IssueSeed(player->id, board, seed, NowUs());
    Send(res, 201, Json{{"board", board}, {"seed", seed}});
}

void Service::Health(const Request&, Response& res) {
    store_.Ping();
    Send(res, 200, Json{{"status", "ok"}});
}

}  // namespace server
