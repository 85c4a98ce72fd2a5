#pragma once
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>
#include <pqxx/pqxx>
#include <string>

namespace mds {

// The database could not be reached (or went away mid-call): callers answer
// 503 and try again later; the next call connects anew.
struct DbDown : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The connection is read-only (a replica): the call needs the primary.
struct DbReadOnly : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A bounded pool of connections: each call borrows one for its
// transaction, waiting while all are out; a broken one is dropped and the
// next borrower connects anew.
class Db {
 public:
  explicit Db(std::string url, size_t maxConnections = 16) : url_(std::move(url)), max_(maxConnections) {}
  // Runs `fn(pqxx::work&)` in a transaction and commits it; a broken
  // connection becomes DbDown (and is dropped), SQL errors pass as they are.
  template <class Fn>
  auto Transact(Fn&& fn) -> decltype(fn(std::declval<pqxx::work&>()));
  const std::string& url() const { return url_; }

 private:
  struct Lease {
    Db& db;
    std::unique_ptr<pqxx::connection> c;
    bool broken = false;
    ~Lease() { db.Return(std::move(c), broken); }
  };
  std::unique_ptr<pqxx::connection> Borrow();
  void Return(std::unique_ptr<pqxx::connection> c, bool broken);

  std::string url_;
  size_t max_;
  std::mutex mutex_;
  std::condition_variable freed_;
  std::vector<std::unique_ptr<pqxx::connection>> idle_;
  size_t out_ = 0;
};

// Applies the migrations of `dir` (NNN_name.sql, in order) not yet applied,
// each in its own transaction, under a lock so that nodes starting together
// apply each once. Returns false with `error` set on failure; `retry` then
// says whether waiting may help (the database not reachable yet).
bool Migrate(Db& db, const std::string& dir, std::string& error, bool& retry);
// For a node that does not migrate (its --db a read replica): true when every
// migration of `dir` has been applied to the database it reads; otherwise
// `error` says what is missing, and `retry` whether waiting may help (not
// reachable, or a replica that has not caught up).
bool SchemaCurrent(Db& db, const std::string& dir, std::string& error, bool& retry);

template <class Fn>
auto Db::Transact(Fn&& fn) -> decltype(fn(std::declval<pqxx::work&>())) {
  Lease lease{*this, Borrow()};
  try {
    pqxx::work w(*lease.c);
    if constexpr (std::is_void_v<decltype(fn(w))>) {
      fn(w);
      w.commit();
    } else {
      auto r = fn(w);
      w.commit();
      return r;
    }
  } catch (const pqxx::broken_connection& e) {
    lease.broken = true;
    throw DbDown(e.what());
  } catch (const pqxx::in_doubt_error& e) {
    lease.broken = true;
    throw DbDown(e.what());
  } catch (const pqxx::sql_error& e) {
    // A server shutting down answers with an error class of its own.
    const std::string& s = e.sqlstate();
    if (s.rfind("57P", 0) == 0 || s.rfind("08", 0) == 0) {
      lease.broken = true;
      throw DbDown(e.what());
    }
    if (s == "25006") throw DbReadOnly(e.what());
    throw;
  }
}

}  // namespace mds
