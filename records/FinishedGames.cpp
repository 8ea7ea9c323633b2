#include "records/FinishedGames.hpp"

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <nlohmann/json.hpp>

#include "board/Saturate.hpp"
#include "engine/JsonRead.hpp"
#include "engine/Log.hpp"
#include "engine/Prefs.hpp"
#include "engine/StoredJson.hpp"

namespace game {
namespace {

using Json = nlohmann::ordered_json;
constexpr const char* kUnreadableKey = "finishedGames.unreadable";

// The stored tables; an unreadable value is moved aside once and an empty one begun.
Json ReadAll() {
    return engine::ReadStoredObject(FinishedGames::kKey, kUnreadableKey, "finished games: unreadable table");
}

// A date as written: YYYY-MM-DD, digits where digits belong.
bool IsDate(const std::string& d) {
    if (d.size() != 10 || d[4] != '-' || d[7] != '-') return false;
    for (size_t i = 0; i < d.size(); ++i)
        if (i != 4 && i != 7 && (d[i] < '0' || d[i] > '9')) return false;
    return true;
}

std::vector<FinishedGames::Entry> Table(const Json& all, std::string_view gameId) {
    std::vector<FinishedGames::Entry> out;
    auto it = all.find(std::string(gameId));
    if (it == all.end() || !it->is_array()) return out;
    for (const Json& v : *it) {
        if (!v.is_object()) continue;
        auto score = v.find("score");
        auto date = v.find("date");
        if (score == v.end() || date == v.end() || !date->is_string() || !IsDate(date->get<std::string>()))
            continue;
        FinishedGames::Entry e;
        if (score->is_number_unsigned())
            e.score = score->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)
                          ? ClampToInt(INT64_MAX)
                          : ClampToInt(score->get<std::int64_t>());
        else if (score->is_number_integer())
            e.score = ClampToInt(score->get<std::int64_t>());
        else
            continue;
        e.date = date->get<std::string>();
        out.push_back(std::move(e));
    }
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.score > b.score; });
    if (out.size() > static_cast<size_t>(FinishedGames::kKept)) out.resize(FinishedGames::kKept);
    return out;
}

}  // namespace

std::vector<FinishedGames::Entry> FinishedGames::Best(std::string_view gameId) {
    return Table(ReadAll(), gameId);
}

void FinishedGames::Record(std::string_view gameId, int score, const std::string& date) {
    Json all = ReadAll();
    auto table = Table(all, gameId);
    if (table.size() == static_cast<size_t>(kKept) && table.back().score >= score) return;
    // After the equal scores already kept: the earlier game keeps its place.
    auto at = std::find_if(table.begin(), table.end(), [&](const Entry& e) { return e.score < score; });
    table.insert(at, Entry{score, date});
    if (table.size() > static_cast<size_t>(kKept)) table.resize(kKept);
    Json list = Json::array();
    for (const Entry& e : table) list.push_back(Json{{"score", e.score}, {"date", e.date}});
    all[std::string(gameId)] = std::move(list);
    engine::Prefs::SetString(kKey, all.dump());
}

std::string FinishedGames::LocalDate() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

}  // namespace game
