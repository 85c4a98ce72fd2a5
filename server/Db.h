#pragma once
#include <memory>
#include <pqxx/pqxx>
#include <string>

namespace mds {

// The database could not be reached (or went away mid-call): callers answer
// 503 and try again later; the next call connects anew.
struct DbDown : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// One connection per thread, made on first use and again after it broke.
class Db {
 public:
  explicit Db(std::string url) : url_(std::move(url)) {}
  // Runs `fn(pqxx::work&)` in a transaction and commits it; a broken
  // connection becomes DbDown (and is dropped), SQL errors pass as they are.
  template <class Fn>
  auto Transact(Fn&& fn) -> decltype(fn(std::declval<pqxx::work&>()));
  pqxx::connection& Connection();
  void Drop();
  const std::string& url() const { return url_; }

 private:
  std::string url_;
};

// Applies the migrations of `dir` (NNN_name.sql, in order) not yet applied,
// each in its own transaction, under a lock so that nodes starting together
// apply each once. Returns false with `error` set on failure.
bool Migrate(Db& db, const std::string& dir, std::string& error);

template <class Fn>
auto Db::Transact(Fn&& fn) -> decltype(fn(std::declval<pqxx::work&>())) {
  try {
    pqxx::work w(Connection());
    if constexpr (std::is_void_v<decltype(fn(w))>) {
      fn(w);
      w.commit();
    } else {
      auto r = fn(w);
      w.commit();
      return r;
    }
  } catch (const pqxx::broken_connection& e) {
    Drop();
    throw DbDown(e.what());
  } catch (const pqxx::in_doubt_error& e) {
    Drop();
    throw DbDown(e.what());
  } catch (const pqxx::sql_error& e) {
    // A server shutting down answers with an error class of its own.
    const std::string& s = e.sqlstate();
    if (s.rfind("57P", 0) == 0 || s.rfind("08", 0) == 0) {
      Drop();
      throw DbDown(e.what());
    }
    throw;
  }
}

}  // namespace mds
