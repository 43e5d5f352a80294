#include "db.h"

#include <algorithm>
#include <charconv>

namespace ironrace::backend {

int64_t Row::Int(std::size_t i) const {
  const auto& c = cols.at(i);
  if (!c) return 0;
  int64_t v = 0;
  auto [end, ec] = std::from_chars(c->data(), c->data() + c->size(), v);
  if (ec != std::errc() || end != c->data() + c->size()) throw DbError("not an integer column: " + *c, false);
  return v;
}

std::unique_ptr<Database> Database::Open(const std::string& url) {
  if (url.rfind("sqlite:", 0) == 0) return OpenSqlite(url.substr(7));
  if (url.rfind("postgresql://", 0) == 0 || url.rfind("postgres://", 0) == 0) return OpenPostgres(url);
  throw DbError("unknown database address (use sqlite:PATH or postgresql://...)", false);
}

Database::Lease Database::Acquire() {
  std::unique_lock lock(mu_);
  freed_.wait(lock, [this] { return !idle_.empty() || open_ < maxConnections_; });
  if (!idle_.empty()) {
    auto c = std::move(idle_.back());
    idle_.pop_back();
    return Lease{this, std::move(c), false, {}};
  }
  ++open_;
  lock.unlock();
  try {
    return Lease{this, Connect(), false, {}};
  } catch (...) {
    lock.lock();
    --open_;
    freed_.notify_one();
    throw;
  }
}

void Database::SetMaxConnections(int n) {
  std::lock_guard lock(mu_);
  maxConnections_ = std::max(1, n);
}

Database::Lease Database::AcquireWriter() {
  if (!oneWriter_) return Acquire();
  std::unique_lock lock(writerMu_);
  auto c = writer_ ? std::move(writer_) : Connect();
  return Lease{this, std::move(c), true, std::move(lock)};
}

void Database::Release(std::unique_ptr<Connection> c) {
  {
    std::lock_guard lock(mu_);
    idle_.push_back(std::move(c));
  }
  freed_.notify_one();
}

void Database::Discard(Lease& lease) {
  lease.conn.reset();
  if (lease.writer) return;  // SQLite's writer is not one of the pool's
  {
    std::lock_guard lock(mu_);
    --open_;
  }
  freed_.notify_one();
}

std::exception_ptr Database::RunGrouped(const std::function<void(Connection&)>& work) {
  // More jobs than this in one transaction would only make the first of them wait longer.
  constexpr std::size_t kMaxBatch = 64;
  // Shared: the leader wakes the others after letting go of the lock, when a job may already be done
  // and its thread gone on.
  auto job = std::make_shared<Job>(&work);
  std::unique_lock lock(groupMu_);
  queued_.push_back(job);
  while (!job->done) {
    if (leading_) {
      job->wake.wait(lock);  // woken when the job is done, or to lead the next group
      continue;
    }
    leading_ = true;
    const std::size_t n = std::min(queued_.size(), kMaxBatch);
    std::vector<std::shared_ptr<Job>> batch(queued_.begin(), queued_.begin() + static_cast<std::ptrdiff_t>(n));
    queued_.erase(queued_.begin(), queued_.begin() + static_cast<std::ptrdiff_t>(n));
    lock.unlock();
    std::vector<Job*> jobs;
    jobs.reserve(batch.size());
    for (const auto& j : batch) jobs.push_back(j.get());
    RunBatch(jobs);
    lock.lock();
    leading_ = false;
    for (const auto& j : batch) j->done = true;
    const std::shared_ptr<Job> next = queued_.empty() ? nullptr : queued_.front();
    lock.unlock();
    // Only the threads whose work is done wake, and one more to lead what queued meanwhile; with the lock
    // free, so that none of them wakes only to wait for it.
    for (const auto& j : batch)
      if (j != job) j->wake.notify_one();
    if (next) next->wake.notify_one();
    lock.lock();
  }
  return job->error;
}

std::exception_ptr Database::RunAlone(const std::function<void(Connection&)>& work) {
  Job job(&work);
  RunBatch({&job});
  return job.error;
}

bool Database::RunTogether(Connection& c, const std::vector<Job*>& batch) {
  // Without savepoints (two statements a job, a thirtieth of a booking's work): a job that fails almost
  // always does so before its first write (an expired ticket; a rule's refusal is an answer, not a
  // failure), and then there is nothing of it to undo.
  for (Job* j : batch) {
    const int64_t writes = c.Writes();
    try {
      (*j->work)(c);
    } catch (...) {
      j->error = std::current_exception();
      if (c.Writes() != writes) return false;
    }
  }
  return true;
}

void Database::RunBatch(const std::vector<Job*>& batch) {
  auto failAll = [&](std::exception_ptr e) {
    for (Job* j : batch)
      if (!j->error) j->error = e;
  };
  try {
    Lease lease = AcquireWriter();
    Connection& c = *lease.conn;
    c.Begin();
    try {
      if (batch.size() == 1) {
        (*batch[0]->work)(c);
      } else if (!RunTogether(c, batch)) {
        // A job failed after it had written: the transaction is undone, and the others run again, each
        // in a savepoint of its own so that a failure undoes its own work only.
        c.Rollback();
        c.Begin();
        for (Job* j : batch) {
          if (j->error) continue;
          c.Exec("SAVEPOINT grouped");
          try {
            (*j->work)(c);
          } catch (...) {
            j->error = std::current_exception();
            c.Exec("ROLLBACK TO grouped");
          }
          c.Exec("RELEASE grouped");
        }
      }
      c.Commit();
    } catch (...) {
      // The commit (or undoing one job) failed: nothing of the batch is kept, and each job is told so.
      failAll(std::current_exception());
      try {
        c.Rollback();
      } catch (...) {
        Discard(lease);  // a broken connection is not pooled again
      }
    }
  } catch (...) {
    failAll(std::current_exception());  // no connection, or BEGIN failed
  }
}

}  // namespace ironrace::backend
