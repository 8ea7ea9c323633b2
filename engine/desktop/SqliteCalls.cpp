#include "engine/desktop/SqliteCalls.hpp"

#include <map>
#include <utility>

namespace engine::sqlite {

std::string ColumnBytes(sqlite3_stmt* s, int col) {
    const void* data = sqlite3_column_type(s, col) == SQLITE_BLOB ? sqlite3_column_blob(s, col)
                                                                  : sqlite3_column_text(s, col);
    const int n = sqlite3_column_bytes(s, col);
    return data && n > 0 ? std::string(static_cast<const char*>(data), static_cast<size_t>(n))
                         : std::string();
}

int QueryText(sqlite3* db, const char* sql, std::string& out) {
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
    Stmt s(raw);
    if (rc != SQLITE_OK) return rc;
    rc = sqlite3_step(s.get());
    if (rc == SQLITE_ROW) {
        out = ColumnBytes(s.get(), 0);
        return SQLITE_OK;
    }
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

Db OpenConnection(const std::filesystem::path& file, int flags, int& rc) {
    sqlite3* raw = nullptr;
    rc = sqlite3_open_v2(file.c_str(), &raw, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    return Db(raw);  // closed by the deleter even when the open failed
}

std::string OpenError(sqlite3* db, int rc, const char* step) {
    std::string why = step;
    why += ": ";
    why += db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    return why;
}

Row ReadRow(sqlite3_stmt* s) {
    Row r;
    r.key = ColumnBytes(s, 0);
    r.kind = ColumnBytes(s, 1);
    r.type = sqlite3_column_type(s, 2);
    if (r.type == SQLITE_INTEGER) r.intValue = sqlite3_column_int64(s, 2);
    if (r.type == SQLITE_FLOAT) r.floatValue = sqlite3_column_double(s, 2);
    if (r.type == SQLITE_TEXT || r.type == SQLITE_BLOB) r.bytes = ColumnBytes(s, 2);
    return r;
}

void BindRow(Use& u, const Row& r) {
    u.Text(1, r.key).Text(2, r.kind);
    switch (r.type) {
        case SQLITE_INTEGER:
            u.Int(3, r.intValue);
            break;
        case SQLITE_FLOAT:
            u.Real(3, r.floatValue);
            break;
        case SQLITE_TEXT:
            u.Text(3, r.bytes);
            break;
        case SQLITE_BLOB:
            sqlite3_bind_blob64(u.get(), 3, r.bytes.data(), r.bytes.size(), SQLITE_STATIC);
            break;
        default:
            sqlite3_bind_null(u.get(), 3);
    }
}

std::vector<Row> ReadRows(sqlite3* db, int* rcOut) {
    std::vector<Row> rows;
    std::map<std::string, bool, std::less<>> seen;
    int firstError = SQLITE_OK;
    for (const char* sql : {"SELECT key, kind, value FROM prefs NOT INDEXED",
                            "SELECT key, kind, value FROM prefs INDEXED BY sqlite_autoindex_prefs_1"}) {
        sqlite3_stmt* raw = nullptr;
        int rc = sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
        Stmt s(raw);
        if (rc != SQLITE_OK) {
            if (firstError == SQLITE_OK && rows.empty()) firstError = rc;
            continue;
        }
        while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
            Row r = ReadRow(s.get());
            if (seen.emplace(r.key, true).second) rows.push_back(std::move(r));
        }
        if (rc != SQLITE_DONE && firstError == SQLITE_OK) firstError = rc;
        if (firstError == SQLITE_OK) break;  // the table read whole: the index has nothing more
    }
    if (rcOut) *rcOut = firstError;
    return rows;
}

}  // namespace engine::sqlite
