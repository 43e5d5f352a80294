// PostgreSQL engine on libpq. Values travel as separate text parameters (PQexecPrepared), never inside the
// statement. Several service processes share one database: a player's transactions queue on a row lock
// of that player (LockPlayer), and a lost race (serialization failure, deadlock, a key inserted meanwhile)
// makes the transaction run again.
#include <libpq-fe.h>

#include <cstring>
#include <map>
#include <optional>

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
    if (pending_.empty()) {
      Run(sql, params, &rows);
    } else {
      pending_.push_back(Statement{std::string(sql), params});
      std::vector<std::vector<Row>> out(1);
      Flush(&out);
      rows = std::move(out[0]);
    }
    return rows;
  }
  int64_t Exec(std::string_view sql, const std::vector<Value>& params = {}) override {
    ++writes_;
    if (pending_.empty()) return Run(sql, params, nullptr);
    pending_.push_back(Statement{std::string(sql), params});
    return Flush(nullptr);
  }
  void Defer(std::string_view sql, const std::vector<Value>& params = {}) override {
    ++writes_;
    pending_.push_back(Statement{std::string(sql), params});
  }
  int64_t Writes() const override { return writes_; }
  std::vector<std::vector<Row>> QueryEach(const std::vector<Statement>& statements) override {
    for (const auto& st : statements) pending_.push_back(st);
    std::vector<std::vector<Row>> out(statements.size());
    Flush(&out);
    return out;
  }
  // BEGIN waits for the first statement that needs an answer and travels with it.
  void Begin() override { Defer("BEGIN"); }
  void Commit() override { Exec("COMMIT"); }
  void Rollback() override {
    // A BEGIN still waiting here never reached the server: there is nothing to undo there.
    const bool begun = pending_.empty() || pending_.front().sql != "BEGIN";
    pending_.clear();
    if (begun) Run("ROLLBACK", {}, nullptr);
  }
  void LockPlayer(const std::string& playerId) override {
    Defer("SELECT id FROM players WHERE id = ? FOR UPDATE", {playerId});
  }
  Dialect dialect() const override { return Dialect::Postgres; }

 private:
  // Text values of the parameters; `storage` keeps the numbers' texts alive.
  static std::vector<const char*> Texts(const std::vector<Value>& params, std::vector<std::string>& storage) {
    storage.assign(params.size(), {});
    std::vector<const char*> values(params.size(), nullptr);
    for (std::size_t i = 0; i < params.size(); ++i) {
      if (auto* n = std::get_if<int64_t>(&params[i])) {
        storage[i] = std::to_string(*n);
        values[i] = storage[i].c_str();
      } else if (auto* s = std::get_if<std::string>(&params[i])) {
        values[i] = s->c_str();
      }
    }
    return values;
  }
  [[noreturn]] void Fail(PGresult* res, std::string_view sql) {
    const char* state = PQresultErrorField(res, PG_DIAG_SQLSTATE);
    const std::string code = state ? state : "";
    const char* message = PQresultErrorMessage(res);
    const std::string text = std::string(message && *message ? message : PQerrorMessage(conn_)) + " in: " +
                             std::string(sql.substr(0, 80));
    throw DbError(text, code == "40001" || code == "40P01" || code == "23505");
  }
  static void Collect(PGresult* res, std::vector<Row>& rows) {
    const int n = PQntuples(res), m = PQnfields(res);
    for (int r = 0; r < n; ++r) {
      Row row;
      for (int c = 0; c < m; ++c) {
        if (PQgetisnull(res, r, c))
          row.cols.emplace_back();
        else
          row.cols.emplace_back(std::string(PQgetvalue(res, r, c), static_cast<std::size_t>(PQgetlength(res, r, c))));
      }
      rows.push_back(std::move(row));
    }
  }
  static int64_t Affected(PGresult* res) {
    const char* affected = PQcmdTuples(res);
    return affected && *affected ? std::atoll(affected) : 0;
  }
  int64_t Run(std::string_view sql, const std::vector<Value>& params, std::vector<Row>* rows) {
    std::vector<std::string> storage;
    const auto values = Texts(params, storage);
    PGresult* res = params.empty() ? PQexecParams(conn_, std::string(sql).c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0)
                                   : PQexecPrepared(conn_, Prepared(sql).c_str(), static_cast<int>(params.size()),
                                                    values.data(), nullptr, nullptr, 0);
    struct Clear {
      PGresult* r;
      ~Clear() { PQclear(r); }
    } guard{res};
    const auto status = PQresultStatus(res);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) Fail(res, sql);
    if (rows) Collect(res, *rows);
    return Affected(res);
  }
  // Sends every waiting statement in one pipeline and reads all the answers. The rows of the last
  // `out->size()` statements go to `out`; the rows changed by the last one are returned. The first
  // failure is thrown once every answer has been read (the ones after it are skipped by the server).
  int64_t Flush(std::vector<std::vector<Row>>* out) {
    std::vector<Statement> batch = std::move(pending_);
    pending_.clear();
    for (const auto& st : batch)
      if (!st.params.empty()) Prepared(st.sql);  // prepared beforehand, outside the pipeline
    if (PQenterPipelineMode(conn_) != 1) throw DbError(std::string("cannot pipeline: ") + PQerrorMessage(conn_), false);
    struct Leave {
      PGconn* c;
      ~Leave() { PQexitPipelineMode(c); }
    } leave{conn_};
    bool sent = true;
    for (const auto& st : batch) {
      std::vector<std::string> storage;
      const auto values = Texts(st.params, storage);
      sent = st.params.empty()
                 ? PQsendQueryParams(conn_, st.sql.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0) == 1
                 : PQsendQueryPrepared(conn_, prepared_.find(st.sql)->second.c_str(), static_cast<int>(st.params.size()),
                                       values.data(), nullptr, nullptr, 0) == 1;
      if (!sent) break;
    }
    if (!sent || PQpipelineSync(conn_) != 1)
      throw DbError(std::string("cannot send to PostgreSQL: ") + PQerrorMessage(conn_), false);
    const std::size_t firstOut = out ? batch.size() - out->size() : batch.size();
    std::optional<DbError> failure;
    int64_t affected = 0;
    for (std::size_t i = 0; i < batch.size(); ++i) {
      PGresult* res = PQgetResult(conn_);
      if (!res) throw DbError(std::string("PostgreSQL closed the connection: ") + PQerrorMessage(conn_), false);
      const auto status = PQresultStatus(res);
      if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) {
        if (i >= firstOut) Collect(res, (*out)[i - firstOut]);
        affected = Affected(res);
      } else if (status != PGRES_PIPELINE_ABORTED && !failure) {
        try {
          Fail(res, batch[i].sql);
        } catch (const DbError& e) {
          failure = e;
        }
      }
      PQclear(res);
      while ((res = PQgetResult(conn_)) != nullptr) PQclear(res);  // the end of this statement's answer
    }
    PGresult* sync = PQgetResult(conn_);
    const bool synced = sync && PQresultStatus(sync) == PGRES_PIPELINE_SYNC;
    PQclear(sync);
    if (!synced) throw DbError(std::string("PostgreSQL pipeline out of step: ") + PQerrorMessage(conn_), false);
    if (failure) throw *failure;
    return affected;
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
  std::vector<Statement> pending_;
  int64_t writes_ = 0;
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
