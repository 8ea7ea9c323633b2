#include <pqxx/pqxx>
#include <string>
#include <unordered_map>

#include "server/Database.hpp"
#include "server/Pool.hpp"

namespace server {
namespace {

struct Connection {
    explicit Connection(const std::string& url) : c(url) {}
    pqxx::connection c;
    // Each statement is prepared once per connection, under a name of its own.
    std::unordered_map<std::string, std::string> prepared;

    const std::string& Prepared(const std::string& sql) {
        auto it = prepared.find(sql);
        if (it != prepared.end()) return it->second;
        std::string name = "s" + std::to_string(prepared.size());
        c.prepare(name, sql);
        return prepared.emplace(sql, std::move(name)).first->second;
    }
};

class PostgresTransaction : public Transaction {
  public:
    PostgresTransaction(Pool<Connection>& pool, Access access) : pool_(pool), c_(pool.Lease()) {
        try {
            if (access == Access::Write)
                tx_ = std::make_unique<pqxx::work>(c_->c);
            else if (access == Access::Snapshot)
                tx_ = std::make_unique<pqxx::transaction<pqxx::repeatable_read, pqxx::read_only>>(c_->c);
            else
                tx_ = std::make_unique<pqxx::nontransaction>(c_->c);
        } catch (const std::exception& e) {
            Release(true);
            throw DatabaseError(e.what());
        }
    }
    ~PostgresTransaction() override {
        try {
            tx_.reset();
        } catch (...) {
            broken_ = true;
        }
        Release(broken_);
    }

    std::vector<Row> Query(const std::string& sql, const std::vector<Param>& params) override {
        try {
            std::vector<std::string> text;
            text.reserve(params.size());
            for (const Param& p : params) text.push_back(p.isText ? p.text : std::to_string(p.number));
            const pqxx::result r = tx_->exec_prepared(
                c_->Prepared(sql), pqxx::prepare::make_dynamic_params(text.begin(), text.end()));
            std::vector<Row> rows;
            rows.reserve(r.size());
            for (const auto& row : r) {
                Row out;
                out.reserve(row.size());
                for (const auto& field : row) out.emplace_back(field.is_null() ? "" : field.c_str());
                rows.push_back(std::move(out));
            }
            return rows;
        } catch (const pqxx::broken_connection& e) {
            broken_ = true;
            throw DatabaseError(e.what());
        } catch (const DatabaseError&) {
            throw;
        } catch (const std::exception& e) {
            throw DatabaseError(e.what());
        }
    }

    void Commit() override {
        try {
            tx_->commit();
        } catch (const pqxx::broken_connection& e) {
            broken_ = true;
            throw DatabaseError(e.what());
        } catch (const std::exception& e) {
            throw DatabaseError(e.what());
        }
    }

  private:
    void Release(bool broken) {
        if (!c_) return;
        if (broken || !c_->c.is_open()) {
            c_.reset();
            pool_.Drop();
        } else {
            pool_.Return(std::move(c_));
        }
    }

    Pool<Connection>& pool_;
    std::unique_ptr<Connection> c_;
    std::unique_ptr<pqxx::transaction_base> tx_;
    bool broken_ = false;
};

class PostgresDatabase : public Database {
  public:
    PostgresDatabase(const std::string& url, int connections)
        : pool_(connections, [url] {
              try {
                  return std::make_unique<Connection>(url);
              } catch (const std::exception& e) {
                  throw DatabaseError(std::string("cannot connect to PostgreSQL: ") + e.what());
              }
          }) {
        pool_.Return(pool_.Lease());
    }
    Dialect dialect() const override { return Dialect::Postgres; }
    std::unique_ptr<Transaction> Begin(Access access) override {
        return std::make_unique<PostgresTransaction>(pool_, access);
    }

  private:
    Pool<Connection> pool_;
};

}  // namespace

std::unique_ptr<Database> OpenPostgres(const std::string& url, int connections) {
    return std::make_unique<PostgresDatabase>(url, connections);
}

}  // namespace server
