#pragma once
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Prefs.hpp"

namespace engine {

// Preferences in an SQLite file: one table prefs(key TEXT PRIMARY KEY, kind TEXT NOT NULL,
// value) with kind 'int', 'float' or 'string' (other tools read it). The rows are read once at
// open and kept in memory, so a read never touches the file. Every write is committed before
// the call returns, so a killed process loses nothing it wrote; when another program holds
// the file's write lock, or the store rewinds a WAL that saves without a pause have filled,
// the write stays pending (reads see it) and is retried by RetryPending on later frames, so
// no call waits more than a few milliseconds. Other programs may read the file meanwhile.
// The file is looked at after every commit (deleted, replaced, cut short, overwritten, its
// WAL gone) and checked whole every so many saves and at the end; a spoiled one is moved
// aside and written afresh from the rows in memory.
class SqlitePrefStore final : public PrefStore {
  public:
    static constexpr const char* kFileName = "prefs.sqlite3";

    // One row as the file holds it, whatever its kind or SQL type: what recovery copies.
    struct Row {
        std::string key;
        std::string kind;
        int type = 0;  // SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB or SQLITE_NULL
        long long intValue = 0;
        double floatValue = 0;
        std::string bytes;  // TEXT and BLOB values
    };

    enum class OpenFailure {
        None,
        NotAStore,    // not a usable store (garbage, damaged, foreign schema, refuses writes)
        Unavailable,  // no store can be had now (nothing readable there, or locked by another program)
    };
    struct OpenResult {
        std::unique_ptr<SqlitePrefStore> store;
        OpenFailure failure = OpenFailure::None;
        std::string why;
        // NotAStore: the rows that could still be read, for a fresh store.
        std::vector<Row> recovered;
    };
    // Opens or creates the store file. Touches nothing on failure; see OpenPrefStore. A file
    // that can be read but not written (read-only file or folder, full disk) opens as a
    // store in memory only: ReadOnlyReason() says why.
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
    bool RetryPending() override;
    bool HasPending() const override;

    // Writes rows recovered from a damaged store (kinds and SQL types as they were).
    void Restore(const std::vector<Row>& rows);
    // Keeps retrying pending writes for up to `seconds` (the end of a run).
    bool FlushPending(double seconds);
    // Empty when writes reach the file; otherwise why this run keeps them in memory only.
    const std::string& ReadOnlyReason() const;
    std::string NotKeptReason() const override;
    const std::filesystem::path& File() const;

  private:
    void Apply(Row row);
    void Erase(std::string_view key);
    void AfterWrite(int rc);
    // Moves the file aside (`what` says what became of it) and writes every row into a fresh one.
    void Rebuild(const std::string& what);

    std::unique_ptr<Impl> impl_;
};

// The store for `dataDir`: its prefs.sqlite3, created if missing. A file that is not a usable
// store is moved aside (renamed with a time suffix) and a fresh one started with every row
// that could still be read; a folder in the place of the store or its WAL is moved aside too.
// When no file can be written (read-only store or folder, full disk) the saved values are
// read and kept in memory; when nothing can be read, an empty memory store. `notKept`, when
// given, gets the reason progress will not be kept this run (empty when it will). Each of
// these is logged. Never fails.
std::unique_ptr<PrefStore> OpenPrefStore(const std::filesystem::path& dataDir,
                                         std::string* notKept = nullptr);

}  // namespace engine
