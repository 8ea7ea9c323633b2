#pragma once
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Prefs.hpp"

namespace engine {

// A storage that holds text under text keys and nothing else (a browser's localStorage).
class TextStorage {
  public:
    virtual ~TextStorage() = default;
    virtual std::vector<std::string> Keys() const = 0;
    virtual std::optional<std::string> Get(const std::string& key) const = 0;
    // False when the storage refused the write (full, or switched off).
    virtual bool Set(const std::string& key, const std::string& value) = 0;
    virtual void Remove(const std::string& key) = 0;
};

// Preferences over a TextStorage, under the same keys as the desktop store. Each value is
// one JSON object naming its kind: {"kind":"int","value":3}, {"kind":"float","value":0.5},
// {"kind":"string","value":"..."}; a float that is not finite is written as the string
// "nan", "inf" or "-inf". Every write goes to the storage at once.
//
// A value that cannot be read reads as absent and is left untouched (the storage may be
// shared with other pages of the same site) until the game writes or deletes that key: then
// the old text is first kept aside under kAsidePrefix + key (a number is added when that is
// taken) and logged, never overwritten. Kept-aside keys are never read as preferences.
class TextPrefStore final : public PrefStore {
  public:
    static constexpr const char* kAsidePrefix = "unreadable:";

    explicit TextPrefStore(std::unique_ptr<TextStorage> storage);

    static std::string Encode(const Entry& entry);
    // Nothing when `text` is not a value in the encoding above.
    static std::optional<Entry> Decode(std::string_view key, std::string_view text);

    void SetInt(std::string_view key, int value) override;
    void SetFloat(std::string_view key, float value) override;
    void SetString(std::string_view key, std::string_view value) override;
    int GetInt(std::string_view key, int def = 0) const override;
    float GetFloat(std::string_view key, float def = 0) const override;
    std::string GetString(std::string_view key, std::string_view def = "") const override;
    bool HasKey(std::string_view key) const override;
    void DeleteKey(std::string_view key) override;
    void DeleteAll() override;
    std::vector<Entry> All() const override;
    // Writes the storage refused are tried again at every later write and now and then here;
    // the player is told until every one of them is kept.
    bool RetryPending() override;
    bool HasPending() const override { return !unkept_.empty(); }
    std::string NotKeptReason() const override { return unkept_.empty() ? "" : "the page's storage is full"; }

  private:
    const Entry* Find(std::string_view key, Kind kind) const;
    void Write(Entry entry);
    // Writes what memory holds for `key` to the storage; false when it was refused.
    bool Store(const std::string& key);
    // Tries every unkept key again; those the storage takes are kept from then on.
    void RetryUnkept();
    // Moves an unreadable value at `key` aside; false when it is there and cannot be moved.
    bool KeepAside(const std::string& key);

    std::unique_ptr<TextStorage> storage_;
    std::map<std::string, Entry, std::less<>> entries_;  // what the storage holds, read once
    std::set<std::string> unreadable_;                   // keys whose text was no value of ours
    std::set<std::string, std::less<>> unkept_;          // keys whose value the storage refused
    int retryCountdown_ = 0;                             // calls of RetryPending to the next try
};

}  // namespace engine
