// SQLite engine: one file in WAL mode, a connection per pooled slot. Writers take the lock at BEGIN
// (BEGIN IMMEDIATE) and wait for each other up to the busy timeout instead of failing at once.
#include <sqlite3.h>

#include <charconv>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "db.h"

namespace ironrace::backend {

namespace {

class SqliteConnection : public Connection {
 public:
  // `writers` is shared by every connection of one database: SQLite has one writer at a time, and
  // queueing on a mutex spares the busy handler's sleeps (up to 100 ms each) under contention.
  SqliteConnection(const std::string& path, std::mutex& writers) : writers_(writers) {
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
      std::string msg = db_ ? sqlite3_errmsg(db_) : "out of memory";
      sqlite3_close(db_);
      db_ = nullptr;
      throw DbError("cannot open " + path + ": " + msg, false);
    }
    sqlite3_busy_timeout(db_, 10000);
    // WAL: readers never wait for the writer. NORMAL synchronisation keeps every committed transaction
    // through a crash of the process (the log is written before COMMIT returns); only a power loss may
    // lose the last ones.
    Exec("PRAGMA journal_mode=WAL");
    Exec("PRAGMA synchronous=NORMAL");
    // Checkpoints (which flush to disk) run on the database's own thread, not inside a commit.
    Exec("PRAGMA wal_autocheckpoint=0");
    Exec("PRAGMA foreign_keys=ON");
  }
  ~SqliteConnection() override {
    for (auto& [sql, st] : cache_) sqlite3_finalize(st);
    sqlite3_close_v2(db_);
  }

  std::vector<Row> Query(std::string_view sql, const std::vector<Value>& params = {}) override {
    std::vector<Row> rows;
    Run(sql, params, &rows);
    return rows;
  }
  int64_t Exec(std::string_view sql, const std::vector<Value>& params = {}) override {
    Run(sql, params, nullptr);
    return sqlite3_changes64(db_);
  }
  void Begin() override {
    writing_ = std::unique_lock<std::mutex>(writers_);
    try {
      Exec("BEGIN IMMEDIATE");
    } catch (...) {
      writing_ = {};
      throw;
    }
  }
  void Commit() override {
    Exec("COMMIT");
    writing_ = {};
  }
  void Rollback() override {
    if (!sqlite3_get_autocommit(db_)) Exec("ROLLBACK");
    writing_ = {};
  }
  void LockPlayer(const std::string&) override {}
  int64_t Writes() const override { return writes_; }
  Dialect dialect() const override { return Dialect::Sqlite; }

 private:
  // Statements are prepared once per connection and reused.
  sqlite3_stmt* Prepare(std::string_view sql) {
    if (auto it = cache_.find(sql); it != cache_.end()) return it->second;
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &st, nullptr);
    if (rc != SQLITE_OK) Fail(rc, sql);
    cache_.emplace(std::string(sql), st);
    return st;
  }
  void Run(std::string_view sql, const std::vector<Value>& params, std::vector<Row>* rows) {
    sqlite3_stmt* st = Prepare(sql);
    if (!sqlite3_stmt_readonly(st)) ++writes_;
    struct Reset {
      sqlite3_stmt* s;
      ~Reset() {
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
      }
    } guard{st};
    int rc = SQLITE_OK;
    for (std::size_t i = 0; i < params.size(); ++i) {
      const int idx = static_cast<int>(i + 1);
      if (std::holds_alternative<std::nullptr_t>(params[i]))
        sqlite3_bind_null(st, idx);
      else if (auto* n = std::get_if<int64_t>(&params[i]))
        sqlite3_bind_int64(st, idx, *n);
      else {
        const auto& s = std::get<std::string>(params[i]);
        // Not copied: the values outlive every step of the statement, whose bindings are cleared before
        // this returns.
        sqlite3_bind_text(st, idx, s.data(), static_cast<int>(s.size()), SQLITE_STATIC);
      }
    }
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
      if (!rows) continue;
      Row r;
      const int n = sqlite3_column_count(st);
      for (int c = 0; c < n; ++c) {
        const int type = sqlite3_column_type(st, c);
        if (type == SQLITE_NULL) {
          r.cols.emplace_back();
        } else if (type == SQLITE_INTEGER) {
          // Written here: asking SQLite for an integer's text makes it convert and allocate.
          char digits[24];
          auto end = std::to_chars(digits, digits + sizeof digits, sqlite3_column_int64(st, c)).ptr;
          r.cols.emplace_back(std::string(digits, end));
        } else {
          const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
          r.cols.emplace_back(std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(st, c))));
        }
      }
      rows->push_back(std::move(r));
    }
    if (rc != SQLITE_DONE) Fail(rc, sql);
  }
  [[noreturn]] void Fail(int rc, std::string_view sql) {
    const int base = rc & 0xff;
    const bool retry = base == SQLITE_BUSY || base == SQLITE_LOCKED;
    throw DbError(std::string(sqlite3_errmsg(db_)) + " in: " + std::string(sql.substr(0, 80)), retry);
  }
  sqlite3* db_ = nullptr;
  std::mutex& writers_;
  std::unique_lock<std::mutex> writing_;
  std::map<std::string, sqlite3_stmt*, std::less<>> cache_;
  int64_t writes_ = 0;
};

class SqliteDatabase : public Database {
 public:
  explicit SqliteDatabase(std::string path) : Database(Dialect::Sqlite, true), path_(std::move(path)) {
    Read([](Connection&) {});  // fails here, at start, when the file cannot be opened
    checkpointer_ = std::thread([this] { Checkpoints(); });
  }
  ~SqliteDatabase() override {
    {
      std::lock_guard lock(stopMu_);
      stop_ = true;
    }
    stopCv_.notify_all();
    checkpointer_.join();
  }

 protected:
  std::unique_ptr<Connection> Connect() override { return std::make_unique<SqliteConnection>(path_, writers_); }

 private:
  // Copies the write-ahead log into the database file twice a second without blocking writers, and once
  // more, fully, at the end.
  void Checkpoints() {
    try {
      SqliteConnection c(path_, writers_);
      std::unique_lock lock(stopMu_);
      while (!stopCv_.wait_for(lock, std::chrono::milliseconds(500), [this] { return stop_; }))
        c.Query("PRAGMA wal_checkpoint(PASSIVE)");
      c.Query("PRAGMA wal_checkpoint(TRUNCATE)");
    } catch (const DbError&) {
      // A failed checkpoint loses nothing: the log keeps every commit until the next one succeeds.
    }
  }
  std::string path_;
  std::mutex writers_;
  std::mutex stopMu_;
  std::condition_variable stopCv_;
  bool stop_ = false;
  std::thread checkpointer_;
};

}  // namespace

std::unique_ptr<Database> OpenSqlite(const std::string& path) {
  if (path.empty()) throw DbError("sqlite: needs a file path", false);
  // SQLite's count of its own memory takes a process-wide lock at every allocation; nothing here reads
  // it. Only possible before SQLite starts (later it refuses, which changes nothing).
  static const int memstatus = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
  (void)memstatus;
  return std::make_unique<SqliteDatabase>(path);
}

}  // namespace ironrace::backend
