#pragma once
// The two databases every server suite runs on: the embedded SQLite file and a real
// PostgreSQL cluster of the test's own.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "server/ServerProcess.hpp"
#include "support/TempDir.hpp"

namespace server_test {

enum class Backend { Sqlite, Postgres };

inline std::string BackendName(const testing::TestParamInfo<Backend>& info) {
    return info.param == Backend::Sqlite ? "Sqlite" : "Postgres";
}

// A fresh, empty database of the kind asked for, gone at the end of the test.
class Database {
  public:
    explicit Database(Backend b) {
        if (b == Backend::Postgres) {
            pg_ = std::make_unique<PgCluster>();
            where_ = pg_->url();
        } else {
            where_ = (dir_ / "board.sqlite3").string();
        }
    }
    const std::string& where() const { return where_; }
    const testing_support::TempDir& dir() const { return dir_; }
    // PostgreSQL goes away under a running server.
    void StopPostgres() { pg_.reset(); }

  private:
    testing_support::TempDir dir_;
    std::unique_ptr<PgCluster> pg_;
    std::string where_;
};

}  // namespace server_test
