#include "records/UserProgress.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <optional>
#include <stdexcept>

#include "engine/Log.hpp"
#include "records/RecordJson.hpp"

namespace game {

using record::Json;

namespace {
constexpr const char* kProgressKey = "UserProgress";

std::unique_ptr<UserProgress>* slot = nullptr;

// Copies the value under `key` to "<key>.unreadable-<time>" before anything can write over
// it, in the kind it was stored in, and returns the new key. A value kept aside already (a
// record that stays unreadable from start to start) is not copied again: its key is returned.
std::string KeepAside(std::string_view key) {
    using Kind = engine::PrefStore::Kind;
    const auto all = engine::Prefs::Store().All();
    std::optional<engine::PrefStore::Entry> value;
    for (const auto& e : all)
        if (e.key == key) value = e;
    if (!value) {  // a row of a kind this store does not list reads as its text
        value.emplace();
        value->kind = Kind::String;
        value->stringValue = engine::Prefs::GetString(key);
    }
    const std::string prefix = std::string(key) + ".unreadable-";
    for (const auto& e : all)
        if (e.key.starts_with(prefix) && e.kind == value->kind && e.intValue == value->intValue &&
            e.stringValue == value->stringValue &&
            (e.floatValue == value->floatValue ||
             (e.floatValue != e.floatValue && value->floatValue != value->floatValue)))
            return e.key;

    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string base = prefix + stamp;
    std::string aside = base;
    for (int n = 2; engine::Prefs::HasKey(aside); ++n) aside = base + "-" + std::to_string(n);
    // A number the store's own kinds cannot hold (another program wrote 2^40, or 1e300) is kept
    // as its exact text rather than changed.
    switch (value->kind) {
        case Kind::Int:
            if (value->intValue >= INT_MIN && value->intValue <= INT_MAX)
                engine::Prefs::SetInt(aside, static_cast<int>(value->intValue));
            else
                engine::Prefs::SetString(aside, std::to_string(value->intValue));
            break;
        case Kind::Float:
            if (!std::isfinite(value->floatValue) ||
                static_cast<double>(static_cast<float>(value->floatValue)) == value->floatValue) {
                engine::Prefs::SetFloat(aside, static_cast<float>(value->floatValue));
            } else {
                char text[32];
                std::snprintf(text, sizeof text, "%.17g", value->floatValue);
                engine::Prefs::SetString(aside, text);
            }
            break;
        case Kind::String:
            engine::Prefs::SetString(aside, value->stringValue);
            break;
    }
    return aside;
}

void LogProblems(std::string_view record, const std::vector<std::string>& problems) {
    for (const auto& p : problems) engine::Log::Warning(std::string(record) + " : " + p);
}

// Reads `key` into `fill` (text -> readable); keeps an unreadable stored value aside.
template <class Fill>
void ReadRecord(std::string_view key, std::string_view name, Fill fill) {
    const bool stored = engine::Prefs::HasKey(key);
    const std::string text = stored ? engine::Prefs::GetString(key) : "{}";
    if (name == "UserProgress") engine::Log::Write("UserProgress : " + text);
    std::vector<std::string> problems;
    if (fill(text, problems)) {
        LogProblems(name, problems);
        // What could not be read is replaced at the next save: the text it was is kept first.
        if (stored && !problems.empty())
            engine::Log::Warning(std::string(name) + " : the stored text is kept as \"" + KeepAside(key) +
                                 "\"");
        return;
    }
    if (!stored) return;
    const std::string aside = KeepAside(key);
    engine::Log::Warning(std::string(name) + " : stored text is not a JSON object, kept as \"" + aside +
                         "\", starting from defaults");
}
}  // namespace

UserProgress& UserProgress::Current() {
    if (!slot) throw std::logic_error("no progress record: no game::Runtime is running");
    if (!*slot) *slot = Load();
    return **slot;
}

void UserProgress::UseSlot(std::unique_ptr<UserProgress>* s) { slot = s; }

UserProgress::UserProgress(Key) {
    ProgressUpdate.Add([] {});
}

std::unique_ptr<UserProgress> UserProgress::Load() {
    auto progress = std::make_unique<UserProgress>(Key{});
    ReadRecord(kProgressKey, "UserProgress",
               [&](const std::string& text, std::vector<std::string>& problems) {
                   return progress->FromJson(text, problems);
               });
    return progress;
}

std::string UserProgress::ToJson() const {
    Json j = Json::object();
    j["coins"] = coins;
    j["purchasedItems"] = purchasedItems;
    Json progress = Json::array();
    for (const auto& p : purchaseInProgress) {
        Json entry = Json::object();
        entry["item"] = p.item;
        entry["value"] = p.value;
        progress.push_back(std::move(entry));
    }
    j["purchaseInProgress"] = std::move(progress);
    j["currentGameId"] = currentGameId.value_or("");
    j["currentThemeId"] = currentThemeId.value_or("");
    return record::Dump(j);
}

bool UserProgress::FromJson(const std::string& text, std::vector<std::string>& problems) {
    auto j = record::ParseObject(text);
    if (!j) return false;
    record::Problems found;
    record::ReadInt(*j, "coins", coins, &found);
    record::ReadIdList(*j, "purchasedItems", purchasedItems, &found);
    // An entry needs an item id and an integer value; one without either is dropped. No
    // payment is negative.
    record::ReadList(
        *j, "purchaseInProgress", purchaseInProgress,
        [](const Json& e) -> std::optional<PurchaseProgress> {
            const Json* item = e.is_object() ? record::Member(e, "item") : nullptr;
            const Json* value = e.is_object() ? record::Member(e, "value") : nullptr;
            auto id = item ? record::AsId(*item) : std::nullopt;
            auto v = value ? record::AsInt(*value) : std::nullopt;
            if (!id || !v) return std::nullopt;
            return PurchaseProgress{std::move(*id), std::max(*v, 0)};
        },
        &found);
    record::ReadId(*j, "currentGameId", currentGameId, &found);
    record::ReadId(*j, "currentThemeId", currentThemeId, &found);
    problems = found.Lines();
    return true;
}

void UserProgress::Save() const { engine::Prefs::SetString(kProgressKey, ToJson()); }

void UserProgress::Changed() {
    Save();
    ProgressUpdate.Raise();
}

void UserProgress::SetCoins(int value) {
    coins = value;
    Changed();
}

void UserProgress::SetCurrentGameId(std::optional<std::string> id) {
    currentGameId = std::move(id);
    Changed();
}

void UserProgress::SetCurrentThemeId(std::optional<std::string> id) {
    currentThemeId = std::move(id);
    Changed();
}

bool UserProgress::IsItemPurchased(std::string_view item) const {
    return std::find(purchasedItems.begin(), purchasedItems.end(), item) != purchasedItems.end();
}

void UserProgress::OnItemPurchased(std::string_view item) {
    purchasedItems.emplace_back(item);
    Changed();
}

int UserProgress::GetItemPurchaseProgress(std::string_view item) const {
    auto it = std::find_if(purchaseInProgress.begin(), purchaseInProgress.end(),
                           [&](const PurchaseProgress& p) { return p.item == item; });
    return it == purchaseInProgress.end() ? 0 : it->value;
}

void UserProgress::SetItemPurchaseProgress(std::string_view item, int value) {
    std::erase_if(purchaseInProgress, [&](const PurchaseProgress& p) { return p.item == item; });
    purchaseInProgress.push_back({std::string(item), value});
    Changed();
}

void UserProgress::SetGameState(std::string_view id, std::shared_ptr<GameState> state) {
    // A null record is no record: caching it would hide the stored one.
    if (!state) return;
    auto cached = gameStates.find(id);
    if (cached != gameStates.end())
        cached->second = std::move(state);
    else
        gameStates.emplace(std::string(id), std::move(state));
}

void UserProgress::SaveGameState(std::string_view id) const {
    auto cached = gameStates.find(id);
    if (cached != gameStates.end()) engine::Prefs::SetString(id, cached->second->ToJson());
}

void UserProgress::ReadGameState(std::string_view id, GameState& state) {
    ReadRecord(id, "GameState " + std::string(id),
               [&](const std::string& text, std::vector<std::string>& problems) {
                   return state.FromJson(text, &problems);
               });
}

}  // namespace game
