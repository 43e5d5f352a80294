#include "db.h"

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
  {
    std::lock_guard lock(mu_);
    if (!idle_.empty()) {
      auto c = std::move(idle_.back());
      idle_.pop_back();
      return Lease{this, std::move(c), false, {}};
    }
  }
  return Lease{this, Connect(), false, {}};
}

Database::Lease Database::AcquireWriter() {
  if (!oneWriter_) return Acquire();
  std::unique_lock lock(writerMu_);
  auto c = writer_ ? std::move(writer_) : Connect();
  return Lease{this, std::move(c), true, std::move(lock)};
}

void Database::Release(std::unique_ptr<Connection> c) {
  std::lock_guard lock(mu_);
  idle_.push_back(std::move(c));
}

}  // namespace ironrace::backend
