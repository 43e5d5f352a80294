// The storage interface of the backend: SQL connections to one of two engines, SQLite (one file, WAL) or
// PostgreSQL. Statements are written once with "?" placeholders; each engine binds the values itself, so
// no outside text ever becomes part of a statement.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace ironrace::backend {

using Value = std::variant<std::nullptr_t, int64_t, std::string>;

struct Row {
  std::vector<std::optional<std::string>> cols;
  bool IsNull(std::size_t i) const { return !cols.at(i); }
  std::string Text(std::size_t i) const { return cols.at(i).value_or(""); }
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

class Connection {
 public:
  virtual ~Connection() = default;
  virtual std::vector<Row> Query(std::string_view sql, const std::vector<Value>& params = {}) = 0;
  // Rows changed.
  virtual int64_t Exec(std::string_view sql, const std::vector<Value>& params = {}) = 0;
  // A write transaction. On SQLite it takes the write lock at once, so two writers never deadlock.
  virtual void Begin() = 0;
  virtual void Commit() = 0;
  virtual void Rollback() = 0;
  // Serialises the transactions of one player (a row lock on PostgreSQL; SQLite has one writer anyway).
  virtual void LockPlayer(const std::string& playerId) = 0;
  virtual Dialect dialect() const = 0;
};

class Database {
 public:
  // "sqlite:PATH" or "postgresql://..." (also "postgres://..."). Throws DbError when it cannot connect.
  static std::unique_ptr<Database> Open(const std::string& url);
  virtual ~Database() = default;

  // Runs `work` in one transaction on a pooled connection, again (a few times) when it lost a race.
  // Any other exception rolls back and propagates.
  template <class F>
  auto Transact(F&& work) -> decltype(work(std::declval<Connection&>()));

  // A connection for reads outside a transaction.
  template <class F>
  auto Read(F&& work) -> decltype(work(std::declval<Connection&>()));

  Dialect dialect() const { return dialect_; }

 protected:
  // `oneWriter`: the engine lets one transaction write at a time (SQLite). Write transactions then take
  // turns on a single connection, whose page cache stays warm from one to the next; a connection that
  // did not write the last commit has to drop its whole cache and read the pages again.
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
  Lease Acquire();
  Lease AcquireWriter();
  void Release(std::unique_ptr<Connection> c);
  Dialect dialect_;
  bool oneWriter_;
  std::mutex mu_;
  std::vector<std::unique_ptr<Connection>> idle_;
  std::mutex writerMu_;
  std::unique_ptr<Connection> writer_;
};

std::unique_ptr<Database> OpenSqlite(const std::string& path);
std::unique_ptr<Database> OpenPostgres(const std::string& url);

template <class F>
auto Database::Transact(F&& work) -> decltype(work(std::declval<Connection&>())) {
  constexpr int kAttempts = 8;
  for (int attempt = 1;; ++attempt) {
    Lease lease = AcquireWriter();
    Connection& c = *lease.conn;
    try {
      c.Begin();
      if constexpr (std::is_void_v<decltype(work(c))>) {
        work(c);
        c.Commit();
        return;
      } else {
        auto result = work(c);
        c.Commit();
        return result;
      }
    } catch (const DbError& e) {
      try {
        c.Rollback();
      } catch (...) {
        lease.conn.reset();  // a broken connection is not pooled again
      }
      if (!e.retry() || attempt == kAttempts) throw;
    } catch (...) {
      try {
        c.Rollback();
      } catch (...) {
        lease.conn.reset();
      }
      throw;
    }
  }
}

template <class F>
auto Database::Read(F&& work) -> decltype(work(std::declval<Connection&>())) {
  Lease lease = Acquire();
  return work(*lease.conn);
}

}  // namespace ironrace::backend
