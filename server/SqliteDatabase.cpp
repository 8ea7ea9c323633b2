#include <sqlite3.h>

#include <string>
#include <unordered_map>

#include "server/Database.hpp"
#include "server/Pool.hpp"

namespace server {
namespace {

struct Connection {
    sqlite3* db = nullptr;
    // Prepared once per connection: the same few statements run for every request.
    std::unordered_map<std::string, sqlite3_stmt*> statements;

    ~Connection() {
        for (auto& [sql, stmt] : statements) sqlite3_finalize(stmt);
        sqlite3_close_v2(db);
    }
    [[noreturn]] void Fail(const std::string& what) const {
        throw DatabaseError(what + ": " + sqlite3_errmsg(db));
    }
    void Exec(const char* sql) {
        if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) Fail(sql);
    }
    sqlite3_stmt* Prepare(const std::string& sql) {
        auto it = statements.find(sql);
        if (it != statements.end()) return it->second;
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v3(db, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                               &stmt, nullptr) != SQLITE_OK)
            Fail("prepare");
        statements.emplace(sql, stmt);
        return stmt;
    }
};

std::unique_ptr<Connection> Open(const std::string& path) {
    auto c = std::make_unique<Connection>();
    const int rc = sqlite3_open_v2(path.c_str(), &c->db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        std::string why = c->db ? sqlite3_errmsg(c->db) : sqlite3_errstr(rc);
        throw DatabaseError("cannot open " + path + ": " + why);
    }
    sqlite3_busy_timeout(c->db, 5000);
    c->Exec("PRAGMA journal_mode=WAL");
    // In WAL mode NORMAL loses nothing to a killed process: a commit is in the log file
    // before the call returns. Only a power cut can take the last commits.
    c->Exec("PRAGMA synchronous=NORMAL");
    c->Exec("PRAGMA foreign_keys=ON");
    return c;
}

class SqliteTransaction : public Transaction {
  public:
    SqliteTransaction(Pool<Connection>& pool, Access access)
        : pool_(pool), c_(pool.Lease()), open_(access != Access::Statement) {
        try {
            if (open_) c_->Exec(access == Access::Write ? "BEGIN IMMEDIATE" : "BEGIN");
        } catch (...) {
            pool_.Return(std::move(c_));
            throw;
        }
    }
    ~SqliteTransaction() override {
        if (!c_) return;
        if (open_ && !done_) sqlite3_exec(c_->db, "ROLLBACK", nullptr, nullptr, nullptr);
        pool_.Return(std::move(c_));
    }

    std::vector<Row> Query(const std::string& sql, const std::vector<Param>& params) override {
        sqlite3_stmt* stmt = c_->Prepare(sql);
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        for (std::size_t i = 0; i < params.size(); ++i) {
            const std::string name = "$" + std::to_string(i + 1);
            const int at = sqlite3_bind_parameter_index(stmt, name.c_str());
            if (at == 0) continue;
            int rc;
            const Param& p = params[i];
            rc = p.isText ? sqlite3_bind_text(stmt, at, p.text.data(), static_cast<int>(p.text.size()),
                                              SQLITE_TRANSIENT)
                          : sqlite3_bind_int64(stmt, at, p.number);
            if (rc != SQLITE_OK) c_->Fail("bind");
        }
        std::vector<Row> rows;
        for (;;) {
            const int rc = sqlite3_step(stmt);
            if (rc == SQLITE_DONE) break;
            if (rc != SQLITE_ROW) {
                sqlite3_reset(stmt);
                c_->Fail("step");
            }
            Row row(static_cast<std::size_t>(sqlite3_column_count(stmt)));
            for (std::size_t k = 0; k < row.size(); ++k) {
                const auto* text = sqlite3_column_text(stmt, static_cast<int>(k));
                if (text) row[k].assign(reinterpret_cast<const char*>(text));
            }
            rows.push_back(std::move(row));
        }
        sqlite3_reset(stmt);
        return rows;
    }

    void Commit() override {
        if (open_) c_->Exec("COMMIT");
        done_ = true;
    }

  private:
    Pool<Connection>& pool_;
    std::unique_ptr<Connection> c_;
    bool open_;
    bool done_ = false;
};

class SqliteDatabase : public Database {
  public:
    SqliteDatabase(const std::string& path, int connections)
        : pool_(connections, [path] { return Open(path); }) {
        // Open one now, so a file that cannot be opened stops the start, not the first request.
        pool_.Return(pool_.Lease());
    }
    Dialect dialect() const override { return Dialect::Sqlite; }
    std::unique_ptr<Transaction> Begin(Access access) override {
        return std::make_unique<SqliteTransaction>(pool_, access);
    }

  private:
    Pool<Connection> pool_;
};

}  // namespace

std::unique_ptr<Database> OpenSqlite(const std::string& path, int connections) {
    return std::make_unique<SqliteDatabase>(path, connections);
}

}  // namespace server
