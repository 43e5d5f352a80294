// PostgreSQL engine on libpq. Values travel as separate text parameters (PQexecPrepared), never inside the
// statement. Several service processes share one database: a player's transactions queue on a row lock
// of that player (LockPlayer), and a lost race (serialization failure, deadlock, a key inserted meanwhile)
// makes the transaction run again.
#include <libpq-fe.h>

#include <cstring>
#include <map>

#include "db.h"

namespace ironrace::backend {

namespace {

// "?" placeholders become "$1", "$2", ... (the statements of this service hold no "?" in literals).
std::string Numbered(std::string_view sql) {
  std::string out;
  out.reserve(sql.size() + 8);
  int n = 0;
  for (char ch : sql) {
    if (ch == '?')
      out += "$" + std::to_string(++n);
    else
      out += ch;
  }
  return out;
}

class PgConnection : public Connection {
 public:
  explicit PgConnection(const std::string& url) : conn_(PQconnectdb(url.c_str())) {
    if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
      // The message may name the host and user but never the password of the address.
      std::string msg = conn_ ? PQerrorMessage(conn_) : "out of memory";
      PQfinish(conn_);
      conn_ = nullptr;
      throw DbError("cannot connect to PostgreSQL: " + msg, false);
    }
    Exec("SET client_min_messages TO WARNING", {});
  }
  ~PgConnection() override { PQfinish(conn_); }

  std::vector<Row> Query(std::string_view sql, const std::vector<Value>& params = {}) override {
    std::vector<Row> rows;
    Run(sql, params, &rows);
    return rows;
  }
  int64_t Exec(std::string_view sql, const std::vector<Value>& params = {}) override { return Run(sql, params, nullptr); }
  void Begin() override { Exec("BEGIN", {}); }
  void Commit() override { Exec("COMMIT", {}); }
  void Rollback() override { Exec("ROLLBACK", {}); }
  void LockPlayer(const std::string& playerId) override {
    Exec("SELECT id FROM players WHERE id = ? FOR UPDATE", {playerId});
  }
  Dialect dialect() const override { return Dialect::Postgres; }

 private:
  int64_t Run(std::string_view sql, const std::vector<Value>& params, std::vector<Row>* rows) {
    std::vector<std::string> storage(params.size());
    std::vector<const char*> values(params.size(), nullptr);
    for (std::size_t i = 0; i < params.size(); ++i) {
      if (auto* n = std::get_if<int64_t>(&params[i])) {
        storage[i] = std::to_string(*n);
        values[i] = storage[i].c_str();
      } else if (auto* s = std::get_if<std::string>(&params[i])) {
        values[i] = s->c_str();
      }
    }
    PGresult* res = params.empty() ? PQexecParams(conn_, std::string(sql).c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0)
                                   : PQexecPrepared(conn_, Prepared(sql).c_str(), static_cast<int>(params.size()),
                                                    values.data(), nullptr, nullptr, 0);
    struct Clear {
      PGresult* r;
      ~Clear() { PQclear(r); }
    } guard{res};
    const auto status = PQresultStatus(res);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
      const char* state = PQresultErrorField(res, PG_DIAG_SQLSTATE);
      const std::string code = state ? state : "";
      const bool retry = code == "40001" || code == "40P01" || code == "23505";
      throw DbError(std::string(PQerrorMessage(conn_)) + " in: " + std::string(sql.substr(0, 80)), retry);
    }
    if (rows) {
      const int n = PQntuples(res), m = PQnfields(res);
      for (int r = 0; r < n; ++r) {
        Row row;
        for (int c = 0; c < m; ++c) {
          if (PQgetisnull(res, r, c))
            row.cols.emplace_back();
          else
            row.cols.emplace_back(std::string(PQgetvalue(res, r, c), static_cast<std::size_t>(PQgetlength(res, r, c))));
        }
        rows->push_back(std::move(row));
      }
    }
    const char* affected = PQcmdTuples(res);
    return affected && *affected ? std::atoll(affected) : 0;
  }
  // Statements with parameters are parsed and planned once per connection, then only executed: the
  // texts are the service's own, so the cache stays small. One without parameters (BEGIN, DDL) runs as
  // it is.
  const std::string& Prepared(std::string_view sql) {
    if (auto it = prepared_.find(sql); it != prepared_.end()) return it->second;
    std::string name = "s" + std::to_string(prepared_.size() + 1);
    PGresult* res = PQprepare(conn_, name.c_str(), Numbered(sql).c_str(), 0, nullptr);
    const auto status = PQresultStatus(res);
    const char* state = PQresultErrorField(res, PG_DIAG_SQLSTATE);
    const std::string code = state ? state : "";
    PQclear(res);
    if (status != PGRES_COMMAND_OK)
      throw DbError(std::string(PQerrorMessage(conn_)) + " in: " + std::string(sql.substr(0, 80)),
                    code == "40001" || code == "40P01");
    return prepared_.emplace(std::string(sql), std::move(name)).first->second;
  }
  PGconn* conn_ = nullptr;
  std::map<std::string, std::string, std::less<>> prepared_;
};

class PgDatabase : public Database {
 public:
  explicit PgDatabase(std::string url) : Database(Dialect::Postgres, false), url_(std::move(url)) {
    Read([](Connection&) {});
  }

 protected:
  std::unique_ptr<Connection> Connect() override { return std::make_unique<PgConnection>(url_); }

 private:
  std::string url_;
};

}  // namespace

std::unique_ptr<Database> OpenPostgres(const std::string& url) { return std::make_unique<PgDatabase>(url); }

}  // namespace ironrace::backend
