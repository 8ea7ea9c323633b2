#include "sdk/GamesService.hpp"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>

#include "engine/Engine.hpp"
#include "engine/JsonRead.hpp"
#include "engine/Log.hpp"
#include "engine/Prefs.hpp"
#include "engine/Time.hpp"
#include "sdk/Settings.hpp"
#include "sdk/StandIn.hpp"

namespace sdk {
namespace {

constexpr float kSignInSeconds = 0.3f;
constexpr const char* kUnreadableKey = "sdk.games.scores.unreadable";

class Service : public engine::Component {
  public:
    bool initialized = false, active = false, debugLog = false;
    bool signedIn = false;
    std::string name;
    long pictureFrame = 0;  // the frame from which the picture exists
    engine::SpriteRef picture;
    engine::Ref<engine::Object> board;
};

Service& Svc() { return Host::Get().State<Service>(); }

void Debug(const std::string& line) {
    if (Svc().debugLog) engine::Log::Write("games service stand-in: " + line);
}

// A symmetric 5 x 5 pattern in a colour taken from the name, like a default avatar.
engine::SpriteRef MakePicture(const std::string& name) {
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : name) h = (h ^ c) * 1099511628211ull;
    auto s = std::make_shared<engine::Sprite>();
    s->name = "sdk.player";
    s->shape = engine::SpriteShape::Bitmap;
    s->width = s->height = 60;
    s->rgba.assign(60 * 60 * 4, 0);
    const std::uint8_t r = static_cast<std::uint8_t>(80 + (h >> 8) % 150),
                       g = static_cast<std::uint8_t>(80 + (h >> 16) % 150),
                       b = static_cast<std::uint8_t>(80 + (h >> 24) % 150);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x) {
            const int cx = x / 12, cy = y / 12;
            const int col = cx < 3 ? cx : 4 - cx;
            const bool on = (h >> (32 + cy * 3 + col)) & 1;
            std::uint8_t* p = &s->rgba[static_cast<size_t>((y * 60 + x) * 4)];
            p[0] = on ? r : 240;
            p[1] = on ? g : 240;
            p[2] = on ? b : 240;
            p[3] = 255;
        }
    return s;
}

using Json = nlohmann::ordered_json;

// The kept scores; an unreadable record is moved aside once and a fresh one begun.
Json ReadScores() {
    const std::string text = engine::Prefs::GetString(GamesService::kScoresKey, "");
    if (text.empty()) return Json::object();
    std::string why = "not an object";
    Json j = engine::ParseJson<Json>(text, &why);
    if (j.is_object()) return j;
    // One copy of each unreadable text: the same text again (a store that kept it) is there.
    std::string aside = kUnreadableKey;
    for (int n = 2; engine::Prefs::HasKey(aside) && engine::Prefs::GetString(aside) != text; ++n)
        aside = kUnreadableKey + ("." + std::to_string(n));
    if (!engine::Prefs::HasKey(aside)) engine::Prefs::SetString(aside, text);
    engine::Log::Write("games service stand-in: unreadable scores (" + why + ") kept aside under " + aside);
    engine::Prefs::DeleteKey(GamesService::kScoresKey);
    return Json::object();
}

std::vector<std::int64_t> Scores(const Json& all, const std::string& id) {
    std::vector<std::int64_t> out;
    auto it = all.find(id);
    if (it == all.end() || !it->is_array()) return out;
    for (auto& v : *it) {
        if (v.is_number_unsigned() && v.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX))
            continue;
        if (v.is_number_integer()) out.push_back(v.get<std::int64_t>());
    }
    // Only the best are kept on writing; a longer stored list is cut the same way on reading.
    const size_t keep = std::min(out.size(), static_cast<size_t>(GamesService::kKept));
    std::partial_sort(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(keep), out.end(),
                      std::greater<>());
    out.resize(keep);
    return out;
}

// At most `max` characters of UTF-8 text, cut on a character boundary, with an ellipsis.
std::string Fit(const std::string& text, size_t max) {
    size_t chars = 0, i = 0;
    while (i < text.size() && chars < max) {
        ++i;
        while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
        ++chars;
    }
    return i < text.size() ? text.substr(0, i) + "\u2026" : text;
}

void CloseBoard() {
    Service& s = Svc();
    if (!s.board) return;
    engine::Destroy(s.board.get());
    s.board = nullptr;
}

}  // namespace

void GamesService::Initialize(const ClientConfig&) { Svc().initialized = true; }
void GamesService::SetDebugLog(bool on) { Svc().debugLog = on; }
void GamesService::Activate() {
    Service& s = Svc();
    s.active = s.initialized;
    Debug(s.active ? "active" : "not initialised, stays inactive");
}
bool GamesService::Active() { return Svc().active; }

void GamesService::Authenticate(std::function<void(bool)> done) {
    Debug("signing in");
    Host::Get().After(kSignInSeconds, [done = std::move(done)] {
        Service& s = Svc();
        const bool ok = s.active && !Settings::Current().gamesFail;
        if (ok) {
            s.signedIn = true;
            s.name = Settings::Current().playerName;
            s.picture = nullptr;
            s.pictureFrame = engine::Time::frameCount() + 2;
            engine::Prefs::SetString(kPlayerKey, s.name);
        }
        Debug(ok ? "signed in as " + s.name : "sign-in failed");
        if (done) done(ok);
    });
}

bool GamesService::IsAuthenticated() { return Svc().signedIn; }

void GamesService::SignOut() {
    Service& s = Svc();
    s.signedIn = false;
    s.picture = nullptr;
    CloseBoard();
    Debug("signed out");
}

std::string GamesService::UserName() { return Svc().signedIn ? Svc().name : ""; }

engine::SpriteRef GamesService::UserImage() {
    Service& s = Svc();
    if (!s.signedIn || engine::Time::frameCount() < s.pictureFrame) return nullptr;
    if (!s.picture) s.picture = MakePicture(s.name);
    return s.picture;
}

void GamesService::ShowLeaderboard(const std::string& id) {
    Service& s = Svc();
    if (!s.signedIn || s.board) return;
    engine::Object* root = OpenOverlay("leaderboard", CloseBoard);
    Caption(root, "Title", "Leaderboard", 40, {0, 330}, {500, 60})->bold = true;
    Caption(root, "Board", "best scores sent as " + Fit(s.name, 24), 18, {0, 285}, {500, 30},
            {0.8f, 0.8f, 0.85f, 1});
    const auto scores = Scores(ReadScores(), id);
    if (scores.empty()) Caption(root, "Empty", "no scores yet", 24, {0, 150}, {500, 40});
    for (size_t i = 0; i < scores.size(); ++i) {
        const float y = 220 - static_cast<float>(i) * 44;
        engine::Object* row = Box("Row" + std::to_string(i + 1), root, {0, y}, {440, 38}, {1, 1, 1, 0.08f});
        Caption(row, "Rank", std::to_string(i + 1) + ".", 22, {-185, 0}, {60, 38});
        Caption(row, "Score", std::to_string(scores[i]), 22, {120, 0}, {180, 38})->bold = true;
        auto* who = Caption(row, "Name", Fit(s.name, 14), 20, {-60, 0}, {200, 38});
        who->align = engine::TextAlign::Left;
    }
    PlainButton(root, "leaderboardClose", "CLOSE", {0, -320}, {220, 68})->onClick.Add(*root, CloseBoard);
    s.board = root;
}

void GamesService::ReportScore(std::int64_t score, const std::string& id, std::function<void(bool)> done) {
    Host::Get().After(0, [score, id, done = std::move(done)] {
        const bool ok = Svc().signedIn && !Settings::Current().gamesFail;
        if (ok) {
            Json all = ReadScores();
            auto scores = Scores(all, id);
            if (std::find(scores.begin(), scores.end(), score) == scores.end()) {
                scores.push_back(score);
                std::sort(scores.rbegin(), scores.rend());
                if (scores.size() > static_cast<size_t>(kKept)) scores.resize(kKept);
                all[id] = scores;
                // An id is any bytes the caller chose; text that is not UTF-8 is written replaced.
                engine::Prefs::SetString(kScoresKey,
                                         all.dump(-1, ' ', false, Json::error_handler_t::replace));
            }
        }
        if (done) done(ok);
    });
}

std::vector<std::int64_t> GamesService::BestScores(const std::string& id) { return Scores(ReadScores(), id); }

}  // namespace sdk
