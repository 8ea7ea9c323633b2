#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/Event.hpp"
#include "engine/Prefs.hpp"
#include "records/GameState.hpp"

namespace game {

// The player's progress: coins, bought items, partial payments, the game last started and
// the chosen theme. One record per run, loaded from the preference key "UserProgress" on
// first use and written back whole after every change. Also caches the games' state
// records, each stored under its game id.
class UserProgress {
    class Key {
        friend class UserProgress;
        Key() = default;
    };

  public:
    // The record of the running game; loads it on first use. Throws when no run is going.
    static UserProgress& Current();
    // The runtime's hook: the record lives in `*slot` (loaded there on first use) until
    // another slot or none (null) is set. game::Runtime owns the slot of its run.
    static void UseSlot(std::unique_ptr<UserProgress>* slot);

    explicit UserProgress(Key);
    UserProgress(const UserProgress&) = delete;
    UserProgress& operator=(const UserProgress&) = delete;

    // Raised after every change, once the record is saved. Holds a do-nothing listener from
    // the start, so it is never empty.
    engine::Event<> ProgressUpdate;

    // Writes the whole record under "UserProgress".
    void Save() const;

    // The setters store the value unchecked, save, then raise ProgressUpdate.
    int Coins() const { return coins; }
    void SetCoins(int value);
    // None until a game or theme is set; none is stored as "" and reads back as "".
    const std::optional<std::string>& CurrentGameId() const { return currentGameId; }
    void SetCurrentGameId(std::optional<std::string> id);
    const std::optional<std::string>& CurrentThemeId() const { return currentThemeId; }
    void SetCurrentThemeId(std::optional<std::string> id);

    bool IsItemPurchased(std::string_view item) const;
    // Appends the item (bought twice, listed twice), saves, raises ProgressUpdate.
    void OnItemPurchased(std::string_view item);
    // The partial payment towards the item, 0 when none was made.
    int GetItemPurchaseProgress(std::string_view item) const;
    // Replaces the item's entry with one at the end of the list, saves, raises ProgressUpdate.
    void SetItemPurchaseProgress(std::string_view item, int value);

    // The state record of game `id` as a T (GameState or a subclass): the cached one if it is
    // a T, else parsed from the store (replacing a cached record of another class), else
    // null. Null for an empty id.
    template <class T>
    std::shared_ptr<T> GetGameState(std::string_view id);
    // Caches `state` under `id`, replacing any entry. Saves nothing.
    void SetGameState(std::string_view id, std::shared_ptr<GameState> state);
    // Writes the cached record of `id` under the key `id`; does nothing when none is cached.
    void SaveGameState(std::string_view id) const;

  private:
    struct PurchaseProgress {
        std::string item;
        std::int32_t value = 0;
    };

    static std::unique_ptr<UserProgress> Load();
    std::string ToJson() const;
    // False when the text is not a JSON object; `problems` gets a line per unreadable member.
    bool FromJson(const std::string& text, std::vector<std::string>& problems);
    void Changed();
    // Fills `state` from the text stored under `id`.
    static void ReadGameState(std::string_view id, GameState& state);

    std::map<std::string, std::shared_ptr<GameState>, std::less<>> gameStates;
    std::int32_t coins = 0;
    std::vector<std::string> purchasedItems;
    std::vector<PurchaseProgress> purchaseInProgress;
    std::optional<std::string> currentGameId;
    std::optional<std::string> currentThemeId;
};

template <class T>
std::shared_ptr<T> UserProgress::GetGameState(std::string_view id) {
    static_assert(std::is_base_of_v<GameState, T>, "game state records derive from GameState");
    if (id.empty()) return nullptr;
    auto cached = gameStates.find(id);
    if (cached != gameStates.end())
        if (auto state = std::dynamic_pointer_cast<T>(cached->second)) return state;
    if (!engine::Prefs::HasKey(id)) return nullptr;
    // Parsed again as the requested class; the cached record of another class is replaced,
    // so from now on every holder of this id sees one record.
    auto state = std::make_shared<T>();
    ReadGameState(id, *state);
    if (cached != gameStates.end())
        cached->second = state;
    else
        gameStates.emplace(std::string(id), state);
    return state;
}

}  // namespace game
