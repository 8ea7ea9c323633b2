#pragma once
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Prefs.hpp"

namespace engine {

// Preferences in an SQLite file: one table prefs(key TEXT PRIMARY KEY, kind TEXT NOT NULL,
// value) with kind 'int', 'float' or 'string' (other tools read it). Every write is committed
// before the call returns, so a killed process loses nothing it wrote.
class SqlitePrefStore final : public PrefStore {
  public:
    static constexpr const char* kFileName = "prefs.sqlite3";

    enum class OpenFailure {
        None,
        NotAStore,    // the file is not a usable store (garbage, damaged, foreign schema)
        Unavailable,  // no store can be had now (folder unwritable, file locked or read-only)
    };
    struct OpenResult {
        std::unique_ptr<SqlitePrefStore> store;
        OpenFailure failure = OpenFailure::None;
        std::string why;
    };
    // Opens or creates the store file. Touches nothing on failure; see OpenPrefStore.
    static OpenResult Open(const std::filesystem::path& file);

    struct Impl;
    class Key {
        friend class SqlitePrefStore;
        Key() = default;
    };
    SqlitePrefStore(Key, std::unique_ptr<Impl> impl);

    ~SqlitePrefStore() override;
    SqlitePrefStore(const SqlitePrefStore&) = delete;
    SqlitePrefStore& operator=(const SqlitePrefStore&) = delete;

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

    const std::filesystem::path& File() const;

  private:
    std::unique_ptr<Impl> impl_;
};

// The store for `dataDir`: its prefs.sqlite3, created if missing. A file that is not a usable
// store is moved aside (renamed with a time suffix) and a fresh one started; when no file
// store can be had at all, a memory store. Each of these is logged. Never fails.
std::unique_ptr<PrefStore> OpenPrefStore(const std::filesystem::path& dataDir);

}  // namespace engine
