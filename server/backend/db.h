// The storage interface of the backend: SQL connections to one of two engines, SQLite (one file, WAL) or
// PostgreSQL. Statements are written once with "?" placeholders; each engine binds the values itself, so
// no outside text ever becomes part of a statement.
#pragma once

#include <cstdint>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace ironrace::backend {

using Value = std::variant<std::nullptr_t, int64_t, std::string>;

struct Row {
  std::vector<std::optional<std::string>> cols;
  bool IsNull(std::size_t i) const { return !cols.at(i); }
  std::string Text(std::size_t i) const { return cols.at(i).value_or(""); }
  // The text, moved out of the row.
  std::string Take(std::size_t i) { return std::move(cols.at(i)).value_or(""); }
  int64_t Int(std::size_t i) const;
};

class DbError : public std::runtime_error {
 public:
  // `retry`: the transaction lost a race with another one (busy, serialization, a duplicate key
  // inserted meanwhile) and may simply run again.
  DbError(const std::string& what, bool retry) : std::runtime_error(what), retry_(retry) {}
  bool retry() const { return retry_; }

 private:
  bool retry_;
};

enum class Dialect { Sqlite, Postgres };

struct Statement {
  std::string sql;
  std::vector<Value> params;
};

class Connection {
 public:
  virtual ~Connection() = default;
  virtual std::vector<Row> Query(std::string_view sql, const std::vector<Value>& params = {}) = 0;
  // Rows changed.
  virtual int64_t Exec(std::string_view sql, const std::vector<Value>& params = {}) = 0;
  // A write whose answer nobody waits for. It runs at the latest with the next Query, Exec, QueryEach or
  // Commit, and its failure is thrown from that call (on PostgreSQL, all of them travel to the server
  // together, one round trip instead of one each).
  virtual void Defer(std::string_view sql, const std::vector<Value>& params = {}) { Exec(sql, params); }
  // The rows of each statement, in order; on PostgreSQL in one round trip.
  virtual std::vector<std::vector<Row>> QueryEach(const std::vector<Statement>& statements) {
    std::vector<std::vector<Row>> out;
    for (const auto& s : statements) out.push_back(Query(s.sql, s.params));
    return out;
  }
  // A write transaction. On SQLite it takes the write lock at once, so two writers never deadlock.
  virtual void Begin() = 0;
  virtual void Commit() = 0;
  virtual void Rollback() = 0;
  // Serialises the transactions of one player (a row lock on PostgreSQL; SQLite has one writer anyway).
  virtual void LockPlayer(const std::string& playerId) = 0;
  // How many statements that may change the database (any not read-only) this connection has run or
  // queued: a group commit tells by it a job that failed before it wrote from one that left part of
  // its work in the transaction.
  virtual int64_t Writes() const = 0;
  virtual Dialect dialect() const = 0;
};

class Database {
 public:
  // "sqlite:PATH" or "postgresql://..." (also "postgres://..."). Throws DbError when it cannot connect.
  static std::unique_ptr<Database> Open(const std::string& url);
  virtual ~Database() = default;

  // Runs `work` in one transaction on a pooled connection, again (a few times) when it lost a race.
  // Any other exception rolls back and propagates. `work` must not start another transaction.
  template <class F>
  auto Transact(F&& work) -> decltype(work(std::declval<Connection&>()));

  // A connection for reads outside a transaction.
  template <class F>
  auto Read(F&& work) -> decltype(work(std::declval<Connection&>()));

  Dialect dialect() const { return dialect_; }
  // Pooled connections open at most at once (SQLite's one writer aside); a request finding them all
  // busy waits for one. A service process must stay within the database's own limit of connections
  // whatever number of requests it serves at once.
  void SetMaxConnections(int n);

 protected:
  // `oneWriter`: the engine lets one transaction write at a time (SQLite). Write transactions then take
  // turns on a single connection, whose page cache stays warm from one to the next (a connection that
  // did not write the last commit has to drop its whole cache and read the pages again), and the work of
  // every request waiting meanwhile is committed together (see RunGrouped).
  Database(Dialect d, bool oneWriter) : dialect_(d), oneWriter_(oneWriter) {}
  virtual std::unique_ptr<Connection> Connect() = 0;

 private:
  struct Lease {
    Database* db;
    std::unique_ptr<Connection> conn;
    bool writer = false;
    std::unique_lock<std::mutex> writing;  // held by the writer's lease; released after it is put back
    ~Lease() {
      if (!conn) return;
      if (writer)
        db->writer_ = std::move(conn);
      else
        db->Release(std::move(conn));
    }
  };
  // One request's work waiting for a group commit; `error` is what it threw, or what the commit threw.
  struct Job {
    explicit Job(const std::function<void(Connection&)>* w) : work(w) {}
    const std::function<void(Connection&)>* work;
    std::exception_ptr error = nullptr;
    bool done = false;
    std::condition_variable wake;
  };
  Lease Acquire();
  Lease AcquireWriter();
  void Release(std::unique_ptr<Connection> c);
  // A pooled connection that broke is closed instead of pooled again.
  void Discard(Lease& lease);
  // Group commit: the first waiting thread becomes the leader, runs every job queued so far in one
  // transaction, commits once and wakes the others. No job returns before the commit that holds it has
  // returned. A job that fails has its own work undone only (see RunBatch).
  std::exception_ptr RunGrouped(const std::function<void(Connection&)>& work);
  // A job in a transaction of its own, on a pooled connection (an engine of many writers).
  std::exception_ptr RunAlone(const std::function<void(Connection&)>& work);
  void RunBatch(const std::vector<Job*>& batch);
  // Runs the batch's jobs one after another in the open transaction; false when one failed after it had
  // written (its error is set, and the jobs after it have not run).
  bool RunTogether(Connection& c, const std::vector<Job*>& batch);

  Dialect dialect_;
  bool oneWriter_;
  std::mutex mu_;
  std::condition_variable freed_;
  std::vector<std::unique_ptr<Connection>> idle_;
  int open_ = 0;  // pooled connections in use or idle
  int maxConnections_ = 16;
  std::mutex writerMu_;
  std::unique_ptr<Connection> writer_;
  std::mutex groupMu_;
  std::vector<std::shared_ptr<Job>> queued_;
  bool leading_ = false;
};

std::unique_ptr<Database> OpenSqlite(const std::string& path);
std::unique_ptr<Database> OpenPostgres(const std::string& url);

template <class F>
auto Database::Transact(F&& work) -> decltype(work(std::declval<Connection&>())) {
  using R = decltype(work(std::declval<Connection&>()));
  constexpr int kAttempts = 8;
  for (int attempt = 1;; ++attempt) {
    std::optional<std::conditional_t<std::is_void_v<R>, bool, R>> result;
    const std::function<void(Connection&)> job = [&](Connection& c) {
      if constexpr (std::is_void_v<R>) {
        work(c);
        result.emplace(true);
      } else {
        result.emplace(work(c));
      }
    };
    std::exception_ptr error = oneWriter_ ? RunGrouped(job) : RunAlone(job);
    if (!error) {
      if constexpr (std::is_void_v<R>)
        return;
      else
        return std::move(*result);
    }
    try {
      std::rethrow_exception(error);
    } catch (const DbError& e) {
      if (!e.retry() || attempt == kAttempts) throw;
    }
  }
}

template <class F>
auto Database::Read(F&& work) -> decltype(work(std::declval<Connection&>())) {
  Lease lease = Acquire();
  return work(*lease.conn);
}

}  // namespace ironrace::backend
