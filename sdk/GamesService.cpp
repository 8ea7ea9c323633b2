#include "sdk/GamesService.hpp"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <unordered_map>

#include "engine/Engine.hpp"
#include "engine/JsonRead.hpp"
#include "engine/Log.hpp"
#include "engine/Prefs.hpp"
#include "engine/StoredJson.hpp"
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
    // The hash depends on the name alone, so a player gets the same picture in every run. Unsigned
    // overflow simply wraps.
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : name) h = (h ^ c) * 1099511628211ull;
    auto s = std::make_shared<engine::Sprite>();
    s->name = "sdk.player";
    s->shape = engine::SpriteShape::Bitmap;
    s->width = s->height = 60;
    s->rgba.assign(60 * 60 * 4, 0);
    // Each channel lands in 80..229, which fits a byte and stays darker than the 240 grey of the
    // empty cells.
    const std::uint8_t r = static_cast<std::uint8_t>(80 + (h >> 8) % 150),
                       g = static_cast<std::uint8_t>(80 + (h >> 16) % 150),
                       b = static_cast<std::uint8_t>(80 + (h >> 24) % 150);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x) {
            // Cells are 12 pixels wide. Columns 3 and 4 map back to 1 and 0, which gives the
            // mirror symmetry, so 15 bits (32 to 46 of the hash) describe all 25 cells.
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
    return engine::ReadStoredObject(GamesService::kScoresKey, kUnreadableKey,
                                    "games service stand-in: unreadable scores");
}

using Standing = GamesService::Standing;

// Whose scores a list of plain numbers holds: it was written before each player's best was
// kept, when every score came from the one local player.
std::string OldListPlayer() {
    // Authenticate stores this name at each sign-in; the setting stands in only when none has been
    // stored.
    const std::string stored = engine::Prefs::GetString(GamesService::kPlayerKey, "");
    return stored.empty() ? Settings::Current().playerName : stored;
}

bool ReadScore(const Json& v, std::int64_t& out) {
    // The library also counts unsigned values as integers, and converting one above INT64_MAX
    // would turn it negative, so these are refused first. Fractions such as 12.5 fail the next
    // test.
    if (v.is_number_unsigned() && v.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX))
        return false;
    if (!v.is_number_integer()) return false;
    out = v.get<std::int64_t>();
    return true;
}

// Each player's best once, highest first (equal scores in stored order): the best kKept and
// the entry of `keep` wherever it ranks. Entries are {"player": name, "score": n}; a plain
// number is a score of OldListPlayer().
std::vector<Standing> Standings(const Json& all, const std::string& id, const std::string& keep) {
    std::vector<Standing> out;
    auto it = all.find(id);
    // An unknown id or a value that is not an array reads as an empty leaderboard.
    if (it == all.end() || !it->is_array()) return out;
    std::string oldPlayer;
    std::unordered_map<std::string, size_t> index;  // a long stored list is read in one pass
    for (auto& v : *it) {
        Standing s;
        if (ReadScore(v, s.score)) {
            if (oldPlayer.empty()) oldPlayer = OldListPlayer();
            s.player = oldPlayer;
        } else if (v.is_object() && v.contains("player") && v["player"].is_string() && v.contains("score") &&
                   ReadScore(v["score"], s.score)) {
            s.player = v["player"].get<std::string>();
        } else {
            // Entries of any other form are skipped. As ReportScore writes back what this function
            // returns, they leave the store with the next improved score.
            continue;
        }
        // The index holds positions in `out`, valid only until the sort below. A repeated player
        // raises the first entry: A 50, B 70, A 90 becomes A 90, B 70.
        auto [at, added] = index.try_emplace(s.player, out.size());
        if (added)
            out.push_back(std::move(s));
        else
            out[at->second].score = std::max(out[at->second].score, s.score);
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const Standing& a, const Standing& b) { return a.score > b.score; });
    // Only the best are kept on writing; a longer stored list is cut the same way on reading.
    std::vector<Standing> kept;
    // The test uses the sorted position, so a `keep` player in 14th place is added as an eleventh
    // entry. Other players beyond the tenth are dropped, and a later write makes that permanent.
    // An empty `keep` adds nobody.
    for (size_t i = 0; i < out.size(); ++i)
        if (i < static_cast<size_t>(GamesService::kKept) || (!keep.empty() && out[i].player == keep))
            kept.push_back(std::move(out[i]));
    return kept;
}

Json ToJson(const std::vector<Standing>& standings) {
    Json list = Json::array();
    for (const Standing& s : standings) list.push_back(Json{{"player", s.player}, {"score", s.score}});
    return list;
}

// One plus the number of strictly higher scores, so 90, 70, 70, 50 rank 1, 2, 2, 4. Only the given
// list is counted: after the cut in Standings a rank is at most 11. An empty or absent player
// gives 0.
int RankOf(const std::vector<Standing>& standings, const std::string& player) {
    auto own = std::find_if(standings.begin(), standings.end(),
                            [&](const Standing& s) { return s.player == player; });
    if (player.empty() || own == standings.end()) return 0;
    return 1 + static_cast<int>(std::count_if(standings.begin(), standings.end(),
                                              [&](const Standing& s) { return s.score > own->score; }));
}

// At most `max` characters of UTF-8 text, cut on a character boundary, with an ellipsis.
std::string Fit(const std::string& text, size_t max) {
    size_t chars = 0, i = 0;
    while (i < text.size() && chars < max) {
        // Takes one lead byte, then its continuation bytes (those of the form 10xxxxxx), so a
        // multi-byte character is kept or dropped whole. The ellipsis comes on top of `max`:
        // "Anna" with 3 becomes "Ann" plus the ellipsis.
        ++i;
        while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
        ++chars;
    }
    return i < text.size() ? text.substr(0, i) + "\u2026" : text;
}

// Fills its raw image with the player's picture when the service has it.
class PictureWhenReady : public engine::Component {
  protected:
    void Update() override {
        auto* image = GetComponent<engine::RawImage>();
        if (!image || image->texture) return;
        image->texture = GamesService::UserImage();
        if (!image->texture) engine::Engine::Current().RequestFrames();
    }
};

// The leaderboard screen's card, first of its parts: all the others lie on it.
constexpr engine::Vec2 kCard{520, 828};
constexpr float kCardY = 46;

// Shared by the overlay, the CLOSE button and SignOut; with no board open it does nothing, so
// repeated calls are harmless.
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
    // Copies the state at this moment, so an Initialize that comes later takes effect only with
    // another Activate.
    s.active = s.initialized;
    Debug(s.active ? "active" : "not initialised, stays inactive");
}
bool GamesService::Active() { return Svc().active; }

void GamesService::Authenticate(std::function<void(bool)> done) {
    Debug("signing in");
    Host::Get().After(kSignInSeconds, [done = std::move(done)] {
        Service& s = Svc();
        // Evaluated after the delay, so a setting changed during the wait counts. A failed attempt
        // leaves an earlier sign-in as it was.
        const bool ok = s.active && !Settings::Current().gamesFail;
        if (ok) {
            s.signedIn = true;
            s.name = Settings::Current().playerName;
            // Dropped so that a new name does not keep the previous player's picture. After a
            // sign-in in frame 100, UserImage returns null in frames 100 and 101 and can give a
            // picture from 102 on.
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
    // The open board shows this player's standing, so it goes with the session. The stored name
    // and scores remain.
    CloseBoard();
    Debug("signed out");
}

std::string GamesService::UserName() { return Svc().signedIn ? Svc().name : ""; }

engine::SpriteRef GamesService::UserImage() {
    Service& s = Svc();
    if (!s.signedIn || engine::Time::frameCount() < s.pictureFrame) return nullptr;
    // Made on the first request and then kept, so later calls share one sprite until the next
    // sign-in or sign-out.
    if (!s.picture) s.picture = MakePicture(s.name);
    return s.picture;
}

void GamesService::ShowLeaderboard(const std::string& id, std::function<void(engine::Object&)> more) {
    Service& s = Svc();
    if (!s.signedIn || s.board) return;
    const auto leaders = Standings(ReadScores(), id, s.name);
    const int rank = RankOf(leaders, s.name);
    engine::Object* root = OpenOverlay("leaderboard", CloseBoard);
    // A card of its own under every part, from over the title to under CLOSE: the board's
    // bricks do not show through the rows.
    Box("Card", root, {0, kCardY}, kCard, {0.15f, 0.15f, 0.19f, 0.98f}, true);
    Caption(root, "Title", "Leaderboard", 34, {0, 418}, {500, 50})->bold = true;
    Caption(root, "Board", "signed in as " + Fit(s.name, 24), 18, {0, 380}, {500, 26},
            {0.8f, 0.8f, 0.85f, 1});

    // The player's own standing first, then the leaders, the player's row marked.
    // The player's picture at its left, once the service has it (a moment after the sign-in
    // that opened the screen): the screen is its one place.
    engine::Object* you = Box("You", root, {0, 328}, {480, 64}, {1, 1, 1, 0.16f});
    engine::Object* frame = engine::CreateObject("Picture", you);
    frame->rect().setAnchors({0.5f, 0.5f});
    frame->rect().setAnchoredPosition({-207, 0});
    frame->rect().setSizeDelta({48, 48});
    frame->AddComponent<engine::RawImage>()->texture = UserImage();
    frame->AddComponent<PictureWhenReady>();
    auto* yourLabel = Caption(you, "Label", "Your best", 16, {-84, 16}, {168, 24}, {0.8f, 0.8f, 0.85f, 1});
    yourLabel->align = engine::TextAlign::Left;
    const auto own =
        std::find_if(leaders.begin(), leaders.end(), [&](const Standing& l) { return l.player == s.name; });
    Caption(you, "Score", own == leaders.end() ? "no score yet" : std::to_string(own->score), 24, {27, -12},
            {406, 34})
        ->bold = true;
    auto* rankText = Caption(
        you, "Rank", rank ? "rank " + std::to_string(rank) + " of " + std::to_string(leaders.size()) : "", 16,
        {110, 16}, {220, 24}, {0.8f, 0.8f, 0.85f, 1});
    rankText->align = engine::TextAlign::Right;

    // The first rows, the last one given to the player when they rank below them.
    constexpr size_t kRows = 5;
    std::vector<size_t> shown;
    for (size_t i = 0; i < leaders.size() && shown.size() < kRows; ++i) shown.push_back(i);
    const size_t ownIndex = static_cast<size_t>(own - leaders.begin());
    if (own != leaders.end() && ownIndex >= kRows) shown.back() = ownIndex;
    for (size_t row = 0; row < shown.size(); ++row) {
        const Standing& l = leaders[shown[row]];
        const float y = 272 - static_cast<float>(row) * 30;
        const bool mine = l.player == s.name;
        engine::Object* r =
            Box("Row" + std::to_string(row + 1), root, {0, y}, {480, 28}, {1, 1, 1, mine ? 0.16f : 0.06f});
        Caption(r, "Rank", std::to_string(RankOf(leaders, l.player)) + ".", 16, {-215, 0}, {46, 28});
        auto* who = Caption(r, "Name", Fit(l.player, 14), 18, {-95, 0}, {190, 28});
        who->align = engine::TextAlign::Left;
        auto* score = Caption(r, "Score", std::to_string(l.score), 16, {115, 0}, {230, 28});
        score->align = engine::TextAlign::Right;
        score->bold = true;
    }
    if (more) more(*root);
    PlainButton(root, "leaderboardClose", "CLOSE", {0, kCloseY}, {220, 64})->onClick.Add(*root, CloseBoard);
    s.board = root;
}

void GamesService::ReportScore(std::int64_t score, const std::string& id, std::function<void(bool)> done) {
    Host::Get().After(0, [score, id, done = std::move(done)] {
        Service& s = Svc();
        const bool ok = s.signedIn && !Settings::Current().gamesFail;
        if (ok) {
            // The whole record is read and written back, so the lists of other leaderboards are
            // carried along.
            Json all = ReadScores();
            auto leaders = Standings(all, id, s.name);
            auto own = std::find_if(leaders.begin(), leaders.end(),
                                    [&](const Standing& l) { return l.player == s.name; });
            // A score that is not better writes nothing, yet `done` still receives true: success
            // means the report was accepted, not that it set a new best.
            if (own == leaders.end() || own->score < score) {
                if (own == leaders.end())
                    leaders.push_back({s.name, score});
                else
                    own->score = score;
                // Sorted and cut as on reading: the best kKept and the player's own entry.
                all[id] = ToJson(leaders);
                // A raised entry still sits at its old place and a new one at the end. If the
                // player's 50 in 90, 70, 50 becomes 80, the list reads 90, 70, 80 until this pass
                // makes it 90, 80, 70.
                all[id] = ToJson(Standings(all, id, s.name));
                // An id is any bytes the caller chose; text that is not UTF-8 is written replaced.
                engine::Prefs::SetString(kScoresKey,
                                         all.dump(-1, ' ', false, Json::error_handler_t::replace));
            }
        }
        if (done) done(ok);
    });
}

std::vector<GamesService::Standing> GamesService::Leaders(const std::string& id) {
    // Signed out there is no entry to keep, so the list has at most kKept players; signed in it
    // can have one more.
    return Standings(ReadScores(), id, Svc().signedIn ? Svc().name : "");
}

std::vector<std::int64_t> GamesService::BestScores(const std::string& id) {
    std::vector<std::int64_t> out;
    for (const Standing& l : Leaders(id)) out.push_back(l.score);
    return out;
}

int GamesService::Rank(const std::string& id) {
    if (!Svc().signedIn) return 0;
    // Leaders keeps the signed-in player's entry even beyond the cut, so 0 here means they have no
    // score on this leaderboard.
    return RankOf(Leaders(id), Svc().name);
}

}  // namespace sdk
