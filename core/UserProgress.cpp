/*
 * Holds the player's progress in one instance, loaded on first use, and stores it in the
 * preferences as JSON text. The setters for coins, ids and purchases change a field and then call
 * Changed, which saves the whole record and tells the listeners. Game records take a separate
 * path: SetGameState only caches one in memory, and SaveGameState writes it under its own id as
 * the key.
 */
#include "core/UserProgress.hpp"

#include <algorithm>

#include "core/RecordJson.hpp"
#include "core/UserProgressForTests.hpp"
#include "engine/Log.hpp"

namespace game {

using record::Json;

namespace {
constexpr const char* kProgressKey = "UserProgress";

std::unique_ptr<UserProgress>& Instance() {
    // Built on the first call and empty until Current fills it, so the stored text is read once
    // per fill.
    static std::unique_ptr<UserProgress> instance;
    return instance;
}
}  // namespace

UserProgress& UserProgress::Current() {
    auto& instance = Instance();
    if (!instance) instance = Load();
    return *instance;
}

// Destroys the instance, so references taken from an earlier Current dangle; the next Current
// loads from the preferences again.
void ResetUserProgressForTests() { Instance().reset(); }

UserProgress::UserProgress(Key) {
    ProgressUpdate.Add([] {});
}

std::unique_ptr<UserProgress> UserProgress::Load() {
    // With no stored key the text is an empty object, which parses, so a first start keeps the
    // defaults without the warning in FromJson.
    std::string text = engine::Prefs::HasKey(kProgressKey) ? engine::Prefs::GetString(kProgressKey) : "{}";
    engine::Log::Write("UserProgress : " + text);
    auto progress = std::make_unique<UserProgress>(Key{});
    progress->FromJson(text);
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

void UserProgress::FromJson(const std::string& text) {
    auto j = record::ParseObject(text);
    if (!j) {
        engine::Log::Warning("UserProgress : stored text is not a JSON object, starting from defaults");
        return;
    }
    // Each member is read on its own: a bad list keeps its default while the coins still load.
    record::ReadInt(*j, "coins", coins);
    record::ReadStringArray(*j, "purchasedItems", purchasedItems);
    // Each entry is read like a small record; an entry that is not an object spoils the list.
    record::ReadArray(*j, "purchaseInProgress", purchaseInProgress,
                      [](const Json& e) -> std::optional<PurchaseProgress> {
                          if (!e.is_object()) return std::nullopt;
                          // A missing or mistyped item or value keeps its default here, and the
                          // entry still counts as read.
                          PurchaseProgress p;
                          record::ReadString(e, "item", p.item);
                          record::ReadInt(e, "value", p.value);
                          return p;
                      });
    record::ReadString(*j, "currentGameId", currentGameId);
    record::ReadString(*j, "currentThemeId", currentThemeId);
}

void UserProgress::Save() const { engine::Prefs::SetString(kProgressKey, ToJson()); }

void UserProgress::Changed() {
    // Saved first, so the stored text already holds the change when the listeners run.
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
    // No search for an earlier entry: a repeated item is listed twice, and IsItemPurchased answers
    // the same.
    purchasedItems.emplace_back(item);
    Changed();
}

int UserProgress::GetItemPurchaseProgress(std::string_view item) const {
    auto it = std::find_if(purchaseInProgress.begin(), purchaseInProgress.end(),
                           [&](const PurchaseProgress& p) { return p.item == item; });
    // 0 stands both for an item with no entry and for one stored with 0.
    return it == purchaseInProgress.end() ? 0 : it->value;
}

void UserProgress::SetItemPurchaseProgress(std::string_view item, int value) {
    // Removing before adding leaves one entry per item, which the first-match lookup relies on.
    // The item moves to the end: a:1, b:2 with a set to 3 becomes b:2, a:3.
    std::erase_if(purchaseInProgress, [&](const PurchaseProgress& p) { return p.item == item; });
    purchaseInProgress.push_back({std::string(item), value});
    Changed();
}

void UserProgress::SetGameState(std::string_view id, std::shared_ptr<GameState> state) {
    // A null record is no record: caching it would hide the stored one.
    if (!state) return;
    // A replaced record lives on for whoever still shares it, but SaveGameState writes the new one
    // from here on.
    auto cached = gameStates.find(id);
    if (cached != gameStates.end())
        cached->second = std::move(state);
    else
        gameStates.emplace(std::string(id), std::move(state));
}

void UserProgress::SaveGameState(std::string_view id) const {
    auto cached = gameStates.find(id);
    // An id that was never cached writes nothing, so its stored text stays.
    if (cached != gameStates.end()) engine::Prefs::SetString(id, cached->second->ToJson());
}

void UserProgress::ReadGameState(std::string_view id, GameState& state) {
    if (!state.FromJson(engine::Prefs::GetString(id)))
        engine::Log::Warning("GameState " + std::string(id) +
                             " : stored text is not a JSON object, starting from defaults");
}

}  // namespace game
