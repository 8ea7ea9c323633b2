#pragma once
#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/desktop/SqlitePrefStore.hpp"

// The few SQLite calls every part of the store makes, wrapped so that a connection or a
// statement cannot leak and an error code says what kind of trouble it is.
namespace engine::sqlite {

using Row = SqlitePrefStore::Row;

struct CloseDb {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Db = std::unique_ptr<sqlite3, CloseDb>;

struct FinalizeStmt {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Stmt = std::unique_ptr<sqlite3_stmt, FinalizeStmt>;

// One use of a prepared statement. Resets it and drops its bindings at the end of the call,
// so bound views never outlive it.
class Use {
  public:
    explicit Use(sqlite3_stmt* s) : s_(s) {}
    ~Use() {
        sqlite3_reset(s_);
        sqlite3_clear_bindings(s_);
    }
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;

    Use& Text(int i, std::string_view text) {
        // A non-null pointer even for an empty view, so the value is '' and not NULL.
        sqlite3_bind_text64(s_, i, text.data() ? text.data() : "", text.size(), SQLITE_STATIC, SQLITE_UTF8);
        return *this;
    }
    Use& Int(int i, long long v) {
        sqlite3_bind_int64(s_, i, v);
        return *this;
    }
    Use& Real(int i, double v) {
        sqlite3_bind_double(s_, i, v);
        return *this;
    }
    int Step() { return sqlite3_step(s_); }
    sqlite3_stmt* get() const { return s_; }

  private:
    sqlite3_stmt* s_;
};

inline int Exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

std::string ColumnBytes(sqlite3_stmt* s, int col);
// Runs a statement that yields one text row (a pragma) and returns that text.
int QueryText(sqlite3* db, const char* sql, std::string& out);
Db OpenConnection(const std::filesystem::path& file, int flags, int& rc);
std::string OpenError(sqlite3* db, int rc, const char* step);

inline int Primary(int rc) { return rc & 0xff; }
inline bool IsDamage(int rc) { return Primary(rc) == SQLITE_NOTADB || Primary(rc) == SQLITE_CORRUPT; }
inline bool IsBusy(int rc) { return Primary(rc) == SQLITE_BUSY || Primary(rc) == SQLITE_LOCKED; }
// The file or its folder takes no writes now, though it may be read.
inline bool IsNoWrite(int rc) {
    const int p = Primary(rc);
    return p == SQLITE_READONLY || p == SQLITE_FULL || p == SQLITE_CANTOPEN || p == SQLITE_IOERR ||
           p == SQLITE_PERM || p == SQLITE_AUTH;
}

Row ReadRow(sqlite3_stmt* s);
void BindRow(Use& u, const Row& r);
// Every row that can be read, in table order first, then through the key index for what a
// damaged table hid. Stops quietly at damage.
std::vector<Row> ReadRows(sqlite3* db, int* rcOut = nullptr);

}  // namespace engine::sqlite
