#pragma once
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace server {

// A bound parameter: SQL text never carries a value, only $1, $2, ... in its place.
struct Param {
    Param(std::int64_t n) : number(n) {}
    Param(std::string s) : text(std::move(s)), isText(true) {}
    Param(const char* s) : text(s), isText(true) {}
    std::int64_t number = 0;
    std::string text;
    bool isText = false;
};
// A result row, each column as text (the queries leave no column NULL).
using Row = std::vector<std::string>;

// Anything the database refused or could not do; the request that met it answers 503.
struct DatabaseError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

enum class Dialect { Sqlite, Postgres };

enum class Access {
    // Takes the write lock at its start, so two writers never deadlock upgrading a read.
    Write,
    // Reads one snapshot throughout.
    Snapshot,
    // One statement on its own, without the round trips of a transaction around it.
    Statement,
};

// One transaction on a connection leased from the pool; rolled back unless committed, and
// the connection goes back to the pool when it ends.
class Transaction {
  public:
    virtual ~Transaction() = default;
    virtual std::vector<Row> Query(const std::string& sql, const std::vector<Param>& params = {}) = 0;
    virtual void Commit() = 0;
};

class Database {
  public:
    virtual ~Database() = default;
    virtual Dialect dialect() const = 0;
    virtual std::unique_ptr<Transaction> Begin(Access access) = 0;
};

// The embedded database: a file in WAL mode, so readers never wait on the writer and a
// commit is on disk (in the operating system's hands) before its answer goes out.
std::unique_ptr<Database> OpenSqlite(const std::string& path, int connections);
// A PostgreSQL server by its URL (postgresql://user@host:port/db).
std::unique_ptr<Database> OpenPostgres(const std::string& url, int connections);

}  // namespace server
