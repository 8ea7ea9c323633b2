#include "engine/desktop/StoreOpen.hpp"

#include <cctype>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "engine/desktop/StoreWrite.hpp"

namespace engine::sqlite {

namespace {

constexpr const char* kCreateTable = "CREATE TABLE prefs(key TEXT PRIMARY KEY, kind TEXT NOT NULL, value)";

}  // namespace

std::string ForeignShape(sqlite3* db) {
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT type, name, sql FROM sqlite_schema WHERE tbl_name = 'prefs'", -1,
                                &raw, nullptr);
    Stmt s(raw);
    if (rc != SQLITE_OK) return OpenError(db, rc, "schema");
    std::string why;
    while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
        const std::string type = ColumnBytes(s.get(), 0), name = ColumnBytes(s.get(), 1);
        if (type == "table" && ColumnBytes(s.get(), 2) == kCreateTable) continue;
        if (type == "index" && name == "sqlite_autoindex_prefs_1") continue;
        if (why.empty()) why = "its prefs table has another shape (" + type + " " + name + ")";
    }
    if (rc != SQLITE_DONE) return OpenError(db, rc, "schema");
    return why;
}

std::string OtherTablesOnly(sqlite3* db) {
    std::string name, any;
    int rc = QueryText(db, "SELECT name FROM sqlite_schema WHERE type = 'table' AND name = 'prefs'", name);
    if (rc == SQLITE_OK && name == "prefs") return {};
    if (rc == SQLITE_OK) rc = QueryText(db, "SELECT type || ' ' || name FROM sqlite_schema LIMIT 1", any);
    if (rc != SQLITE_OK) return OpenError(db, rc, "schema");
    return any.empty() ? std::string() : "it is another program's database (" + any + ", no prefs table)";
}

int ProbeWrite(sqlite3* db, std::string& why) {
    int rc = Exec(
        db,
        "BEGIN IMMEDIATE;"
        "INSERT INTO prefs(key, kind, value) VALUES(' probe int', 'int', 1), (' probe float', 'float', 0.5),"
        " (' probe string', 'string', 'x');"
        "INSERT INTO prefs(key, kind, value) VALUES(' probe int', 'string', 'y') "
        " ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value;"
        "DELETE FROM prefs WHERE key IN (' probe int', ' probe float', ' probe string');"
        "COMMIT");
    if (rc != SQLITE_OK) {
        why = std::string("first write: ") + sqlite3_errmsg(db);
        Exec(db, "ROLLBACK");
    }
    return rc;
}

Db OpenForReading(const std::filesystem::path& file, int& rc) {
    Db db = OpenConnection(file, SQLITE_OPEN_READONLY, rc);
    std::string check;
    if (rc == SQLITE_OK && QueryText(db.get(), "PRAGMA schema_version", check) == SQLITE_OK) return db;
    std::string uri = "file:";
    for (unsigned char c : file.string()) {
        if (std::isalnum(c) ||
            std::string_view("/._-~").find(static_cast<char>(c)) != std::string_view::npos) {
            uri += static_cast<char>(c);
        } else {
            static constexpr char kHex[] = "0123456789ABCDEF";
            uri += '%';
            uri += kHex[c >> 4];
            uri += kHex[c & 0xF];
        }
    }
    uri += "?immutable=1";
    sqlite3* raw = nullptr;
    rc = sqlite3_open_v2(uri.c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX,
                         nullptr);
    return Db(raw);
}

}  // namespace engine::sqlite

namespace engine {

using namespace sqlite;

namespace {

// At open, before the first frame, another program's lock may be waited out longer.
constexpr int kOpenBusyMs = 1000;
// Keeps the WAL file from staying large after a burst of writes.
constexpr const char* kJournalSizeLimit = "PRAGMA journal_size_limit=1048576";

}  // namespace

SqlitePrefStore::OpenResult SqlitePrefStore::Open(const std::filesystem::path& file) {
    auto impl = std::make_unique<Impl>();
    impl->file = file;
    OpenResult result;
    auto failed = [&](OpenFailure failure, std::string why) {
        result.failure = failure;
        result.why = std::move(why);
        return std::move(result);
    };

    int rc = SQLITE_OK;
    bool forReading = false;  // opened by OpenForReading, which reads without the WAL's files
    impl->db = OpenConnection(file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, rc);
    if (rc != SQLITE_OK) {
        std::error_code ec;
        // Something that is not a file (a folder, say) in the store's place is moved aside.
        if (std::filesystem::exists(file, ec) && !std::filesystem::is_regular_file(file, ec))
            return failed(OpenFailure::NotAStore, OpenError(impl->db.get(), rc, "open"));
        // A file that cannot be opened for writing may still be read.
        std::string why = OpenError(impl->db.get(), rc, "open");
        if (!std::filesystem::exists(file, ec)) return failed(OpenFailure::Unavailable, why);
        impl->db = OpenForReading(file, rc);
        if (rc != SQLITE_OK) return failed(OpenFailure::Unavailable, why);
        impl->readOnly = why;
        forReading = true;
    }
    sqlite3* db = impl->db.get();
    if (impl->readOnly.empty() && sqlite3_db_readonly(db, "main") == 1)
        impl->readOnly = "the file is read-only";
    sqlite3_busy_timeout(db, kOpenBusyMs);
    auto kindOf = [](int stepRc) {
        return IsDamage(stepRc) ? OpenFailure::NotAStore : OpenFailure::Unavailable;
    };

    // Nothing is written before the file is known to be a store (or empty), so a file that is
    // moved aside keeps its bytes. The first read shows garbage as "file is not a database".
    // The full check also sees an index that no longer matches its table.
    std::string check;
    rc = QueryText(db, "PRAGMA integrity_check(1)", check);
    if (rc != SQLITE_OK && !forReading && IsNoWrite(rc)) {
        // A folder that takes no files (the WAL's shared memory) may still let the file be read,
        // whether or not the file itself takes writes.
        std::string why = impl->readOnly.empty() ? OpenError(db, rc, "open") : impl->readOnly;
        impl->db = OpenForReading(file, rc);
        db = impl->db.get();
        sqlite3_busy_timeout(db, kOpenBusyMs);
        if (rc == SQLITE_OK) rc = QueryText(db, "PRAGMA integrity_check(1)", check);
        impl->readOnly = why;
    }
    if (rc != SQLITE_OK) {
        if (IsDamage(rc)) result.recovered = ReadRows(db);
        return failed(kindOf(rc), OpenError(db, rc, "integrity check"));
    }
    if (check != "ok") {
        result.recovered = ReadRows(db);
        return failed(OpenFailure::NotAStore, "integrity check: " + check);
    }
    std::string foreign = ForeignShape(db);
    if (foreign.empty()) foreign = OtherTablesOnly(db);
    if (!foreign.empty()) {
        result.recovered = ReadRows(db);
        return failed(OpenFailure::NotAStore, foreign);
    }

    if (impl->readOnly.empty()) {
        std::string mode;
        rc = QueryText(db, "PRAGMA journal_mode=WAL", mode);
        for (const char* sql :
             {"PRAGMA synchronous=NORMAL", "PRAGMA wal_autocheckpoint=0", kJournalSizeLimit,
              "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY, kind TEXT NOT NULL, value)"})
            if (rc == SQLITE_OK) rc = Exec(db, sql);
        std::string why;
        if (rc == SQLITE_OK)
            rc = ProbeWrite(db, why);
        else
            why = OpenError(db, rc, "setting up");
        if (IsDamage(rc)) {
            result.recovered = ReadRows(db);
            return failed(OpenFailure::NotAStore, why);
        }
        if (IsNoWrite(rc)) {
            impl->readOnly = why;
        } else if (rc != SQLITE_OK && !IsBusy(rc)) {
            // Constraints, triggers or types that refuse our rows: every later write would fail.
            result.recovered = ReadRows(db);
            return failed(OpenFailure::NotAStore, why);
        }
        // Busy: another program holds the write lock; writes wait for it like any busy write.
        if (mode == "wal" && impl->readOnly.empty()) impl->checkpointer = Checkpointer::Start(file);
    }

    bool hasTable = false;
    {
        std::string name;
        rc = QueryText(db, "SELECT name FROM sqlite_schema WHERE type = 'table' AND name = 'prefs'", name);
        if (rc != SQLITE_OK) return failed(kindOf(rc), OpenError(db, rc, "schema"));
        hasTable = name == "prefs";
    }
    if (hasTable) {
        rc = SQLITE_OK;
        std::vector<Row> all = ReadRows(db, &rc);
        if (rc != SQLITE_OK) {
            result.recovered = std::move(all);
            return failed(kindOf(rc), OpenError(db, rc, "reading"));
        }
        for (Row& r : all) {
            std::string key = r.key;
            impl->rows.emplace(std::move(key), std::move(r));
        }
    }

    if (impl->readOnly.empty()) {
        struct {
            Stmt* stmt;
            const char* sql;
        } const statements[] = {
            {&impl->upsert,
             "INSERT INTO prefs(key, kind, value) VALUES(?1, ?2, ?3) "
             "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value"},
            {&impl->erase, "DELETE FROM prefs WHERE key = ?1"},
            {&impl->eraseAll, "DELETE FROM prefs"},
        };
        for (const auto& [stmt, sql] : statements) {
            sqlite3_stmt* raw = nullptr;
            rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr);
            stmt->reset(raw);
            if (rc != SQLITE_OK) return failed(kindOf(rc), OpenError(db, rc, "prepare"));
        }
        impl->ArmBusy(kBusyWait);
        impl->WatchWal();
        impl->NoteFile();
    } else {
        impl->checkpointer.reset();
        impl->db.reset();  // the rows are in memory; the file is left as it is
    }
    result.store = std::make_unique<SqlitePrefStore>(Key{}, std::move(impl));
    return result;
}

}  // namespace engine
