#include "server/Db.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace mds {

std::unique_ptr<pqxx::connection> Db::Borrow() {
  {
    std::unique_lock lock(mutex_);
    freed_.wait(lock, [&] { return !idle_.empty() || out_ < max_; });
    ++out_;
    if (!idle_.empty()) {
      auto c = std::move(idle_.back());
      idle_.pop_back();
      if (c->is_open()) return c;
    }
  }
  // Connecting happens outside the lock: a slow server holds up only this caller.
  try {
    return std::make_unique<pqxx::connection>(url_);
  } catch (const pqxx::broken_connection& e) {
    Return(nullptr, true);
    throw DbDown(e.what());
  }
}

void Db::Return(std::unique_ptr<pqxx::connection> c, bool broken) {
  {
    std::lock_guard lock(mutex_);
    --out_;
    if (c && !broken) idle_.push_back(std::move(c));
  }
  freed_.notify_one();
}

bool Migrate(Db& db, const std::string& dir, std::string& error) {
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  for (auto& e : std::filesystem::directory_iterator(dir, ec))
    if (e.path().extension() == ".sql") files.push_back(e.path());
  if (ec || files.empty()) {
    error = "no migrations in " + dir;
    return false;
  }
  std::sort(files.begin(), files.end());
  try {
    db.Transact([](pqxx::work& w) {
      w.exec("SELECT pg_advisory_xact_lock(7011)");
      w.exec("CREATE TABLE IF NOT EXISTS schema_migrations (version integer PRIMARY KEY, name text NOT NULL, "
             "applied_at timestamptz NOT NULL DEFAULT now())");
    });
    for (auto& f : files) {
      const std::string name = f.filename().string();
      int version = std::atoi(name.c_str());
      if (version <= 0) {
        error = "migration " + name + " does not start with its number";
        return false;
      }
      std::ifstream in(f);
      std::stringstream sql;
      sql << in.rdbuf();
      db.Transact([&](pqxx::work& w) {
        w.exec("SELECT pg_advisory_xact_lock(7011)");
        if (!w.exec_params("SELECT 1 FROM schema_migrations WHERE version = $1", version).empty()) return;
        w.exec(sql.str());
        w.exec_params("INSERT INTO schema_migrations (version, name) VALUES ($1, $2)", version, name);
      });
    }
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
  return true;
}

}  // namespace mds
