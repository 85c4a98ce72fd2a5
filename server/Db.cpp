/*
 * Keeps a bounded pool of PostgreSQL connections and brings a schema up to date, or checks that it
 * is. Transact, in the header, takes a connection from Borrow and its Lease hands it back through
 * Return, so the counting here holds on every way out. Migrate and SchemaCurrent both read the
 * migration folder through the same helper and run their SQL through Transact. They report
 * failures by result, with `retry` telling the caller whether another attempt makes sense.
 */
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
    // The slot is taken before connecting, so callers connecting outside the lock still count
    // against max_. Idle plus borrowed connections thus never exceed it.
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
    // Gives the slot back without a connection; otherwise each failed connect would shrink the
    // pool for good.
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

namespace {

// The migrations of `dir`, in order, with their numbers.
bool MigrationFiles(const std::string& dir, std::vector<std::pair<int, std::filesystem::path>>& out,
                    std::string& error) {
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  for (auto& e : std::filesystem::directory_iterator(dir, ec))
    if (e.path().extension() == ".sql") files.push_back(e.path());
  if (ec || files.empty()) {
    error = "no migrations in " + dir;
    return false;
  }
  // Paths sort as text, so numbers need equal width: 010_b.sql follows 009_a.sql, but 10_b.sql
  // would come before 9_a.sql.
  std::sort(files.begin(), files.end());
  for (auto& f : files) {
    const std::string name = f.filename().string();
    // Reads the leading digits: 007_x.sql gives 7, and a name without any gives 0, which is
    // refused.
    int version = std::atoi(name.c_str());
    if (version <= 0) {
      error = "migration " + name + " does not start with its number";
      return false;
    }
    out.emplace_back(version, f);
  }
  return true;
}

}  // namespace

bool Migrate(Db& db, const std::string& dir, std::string& error, bool& retry) {
  retry = false;
  std::vector<std::pair<int, std::filesystem::path>> files;
  if (!MigrationFiles(dir, files, error)) return false;
  try {
    db.Transact([](pqxx::work& w) {
      w.exec("SELECT pg_advisory_xact_lock(7011)");
      w.exec("CREATE TABLE IF NOT EXISTS schema_migrations (version integer PRIMARY KEY, name text NOT NULL, "
             "applied_at timestamptz NOT NULL DEFAULT now())");
    });
    for (auto& [version, f] : files) {
      const std::string name = f.filename().string();
      std::ifstream in(f);
      std::stringstream sql;
      sql << in.rdbuf();
      db.Transact([&, version = version](pqxx::work& w) {
        // The lock ends with each transaction, so it is taken again here. A node that waited for
        // it then finds the other's row and skips the file.
        w.exec("SELECT pg_advisory_xact_lock(7011)");
        if (!w.exec_params("SELECT 1 FROM schema_migrations WHERE version = $1", version).empty()) return;
        w.exec(sql.str());
        // Recorded in the script's own transaction: both commit or neither does.
        w.exec_params("INSERT INTO schema_migrations (version, name) VALUES ($1, $2)", version, name);
      });
    }
  } catch (const DbDown& e) {
    error = e.what();
    retry = true;
    return false;
  } catch (const DbReadOnly&) {
    error = "the database is read-only (a replica?): migrate against the primary, and start this node with --no-migrate";
    return false;
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
  return true;
}

bool SchemaCurrent(Db& db, const std::string& dir, std::string& error, bool& retry) {
  retry = false;
  std::vector<std::pair<int, std::filesystem::path>> files;
  if (!MigrationFiles(dir, files, error)) return false;
  try {
    const auto applied = db.Transact([](pqxx::work& w) {
      std::vector<int> v;
      // No table yet reads as nothing applied.
      if (w.exec("SELECT to_regclass('schema_migrations') IS NOT NULL")[0][0].as<bool>())
        for (auto row : w.exec("SELECT version FROM schema_migrations")) v.push_back(row[0].as<int>());
      return v;
    });
    std::string missing;
    for (auto& [version, f] : files)
      if (std::find(applied.begin(), applied.end(), version) == applied.end())
        missing += (missing.empty() ? "" : ", ") + f.filename().string();
    if (missing.empty()) return true;
    error = "the schema lacks " + missing + " (a node with migrations on the primary applies them)";
    // A replica may still receive the missing migrations, so this failure is worth waiting on.
    retry = true;
  } catch (const DbDown& e) {
    error = e.what();
    retry = true;
  } catch (const std::exception& e) {
    error = e.what();
  }
  return false;
}

}  // namespace mds
