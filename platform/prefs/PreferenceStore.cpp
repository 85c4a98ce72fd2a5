#include "platform/prefs/PreferenceStore.h"

#include <sqlite3.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <limits>
#include <set>
#include <unordered_map>

#include "platform/core/Log.h"

namespace fs = std::filesystem;

namespace plat {

namespace {

#ifdef __EMSCRIPTEN__
// In a page the file lives in memory and the page copies it, file by file, to
// the browser's storage after each commit. A write-ahead log would need a
// shared-memory index the in-memory file system lacks, and the copy must find
// every commit in the database file itself: so a rollback journal, which is
// gone again when the commit returns.
constexpr const char* kJournal = "PRAGMA journal_mode=DELETE;PRAGMA synchronous=FULL;";
void AfterCommit() {
  EM_ASM(if (Module.mdStoreCommitted) Module.mdStoreCommitted(););
}
#else
constexpr const char* kJournal = "PRAGMA journal_mode=WAL;PRAGMA synchronous=NORMAL;";
void AfterCommit() {}
#endif

enum class OpenResult { Ok, Unreadable, Failed };

bool IsCorruption(int rc) {
  rc &= 0xff;
  return rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT;
}

std::string Timestamp() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
  return buf;
}

std::string AsideName(const std::string& path) {
  const std::string base = path + ".corrupt-" + Timestamp();
  std::string name = base;
  std::error_code ec;
  for (int n = 2; fs::exists(name, ec) || fs::exists(name + "-wal", ec); ++n) name = base + "-" + std::to_string(n);
  return name;
}

}  // namespace

struct PreferenceStore::Impl {
  std::string path;
  sqlite3* db = nullptr;
  sqlite3_stmt* get = nullptr;
  sqlite3_stmt* put = nullptr;
  // Values of this run that the file did not take (memory-only store or refused writes).
  std::unordered_map<std::string, int32_t> memory;
  mutable std::set<std::string> clampLogged;
  bool writeFailureLogged = false;

  ~Impl() { Close(); }

  void Close() {
    sqlite3_finalize(get);
    sqlite3_finalize(put);
    sqlite3_close(db);
    get = put = nullptr;
    db = nullptr;
  }

  std::string Error() const { return db ? sqlite3_errmsg(db) : "out of memory"; }

  // Opens the file and proves it is a usable store; on failure leaves it closed
  // with `why` saying what went wrong.
  OpenResult Open(std::string& why) {
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) return Fail(rc, why);
    // Another instance of the game may hold the lock for a moment.
    sqlite3_busy_timeout(db, 2000);
    // SQLite reads the header lazily; these are the first statements to touch the file.
    const std::string setup = std::string("PRAGMA schema_version;") + kJournal +
                              "CREATE TABLE IF NOT EXISTS prefs(k TEXT PRIMARY KEY, v INTEGER NOT NULL) WITHOUT ROWID;";
    if ((rc = sqlite3_exec(db, setup.c_str(), nullptr, nullptr, nullptr)) != SQLITE_OK) return Fail(rc, why);

    sqlite3_stmt* check = nullptr;
    rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &check, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_step(check);
    const unsigned char* verdict = rc == SQLITE_ROW ? sqlite3_column_text(check, 0) : nullptr;
    bool healthy = verdict && std::string(reinterpret_cast<const char*>(verdict)) == "ok";
    sqlite3_finalize(check);
    if (!healthy) {
      why = rc == SQLITE_ROW ? "integrity check failed" : Error();
      Close();
      return (rc == SQLITE_ROW || IsCorruption(rc)) ? OpenResult::Unreadable : OpenResult::Failed;
    }

    // A table of another shape (from some other program) fails to prepare here.
    rc = sqlite3_prepare_v3(db, "SELECT v FROM prefs WHERE k = ?1", -1, SQLITE_PREPARE_PERSISTENT, &get, nullptr);
    if (rc == SQLITE_OK)
      rc = sqlite3_prepare_v3(db, "INSERT INTO prefs(k, v) VALUES(?1, ?2) ON CONFLICT(k) DO UPDATE SET v = excluded.v",
                              -1, SQLITE_PREPARE_PERSISTENT, &put, nullptr);
    if (rc != SQLITE_OK) {
      why = Error();
      Close();
      return (rc & 0xff) == SQLITE_ERROR || IsCorruption(rc) ? OpenResult::Unreadable : OpenResult::Failed;
    }
    return OpenResult::Ok;
  }

  OpenResult Fail(int rc, std::string& why) {
    why = Error();
    Close();
    return IsCorruption(rc) ? OpenResult::Unreadable : OpenResult::Failed;
  }

  // Moves the unreadable file (and its write-ahead log, which belongs to it) aside.
  bool MoveAside(std::string& aside, std::string& why) {
    aside = AsideName(path);
    std::error_code ec;
    fs::rename(path, aside, ec);
    if (ec) {
      why = ec.message();
      return false;
    }
    for (const char* side : {"-wal", "-shm"}) {
      if (fs::exists(path + side, ec)) fs::rename(path + side, aside + side, ec);
    }
    return true;
  }

  // Row lookup; false when absent or unreadable.
  bool Lookup(const std::string& key, int32_t& out) const {
    if (auto it = memory.find(key); it != memory.end()) {
      out = it->second;
      return true;
    }
    if (!get) return false;
    sqlite3_bind_text(get, 1, key.data(), int(key.size()), SQLITE_STATIC);
    int rc = sqlite3_step(get);
    bool found = rc == SQLITE_ROW;
    if (found) out = Convert(key);
    else if (rc != SQLITE_DONE) Log::Write("Preference store " + path + ": reading " + key + " failed: " + Error());
    sqlite3_reset(get);
    sqlite3_clear_bindings(get);
    return found;
  }

  int32_t Convert(const std::string& key) const {
    int type = sqlite3_column_type(get, 0);
    int64_t v = sqlite3_column_int64(get, 0);  // SQLite saturates reals and parses text here
    constexpr int64_t lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
    int32_t clamped = int32_t(v < lo ? lo : v > hi ? hi : v);
    if ((type != SQLITE_INTEGER || clamped != v) && clampLogged.insert(key).second) {
      const unsigned char* text = sqlite3_column_text(get, 0);
      Log::Write("Preference " + key + " holds " + (text ? reinterpret_cast<const char*>(text) : "null") +
                 ", not a 32-bit integer; read as " + std::to_string(clamped));
    }
    return clamped;
  }

  void Store(const std::string& key, int32_t value) {
    if (put) {
      sqlite3_bind_text(put, 1, key.data(), int(key.size()), SQLITE_STATIC);
      sqlite3_bind_int(put, 2, value);
      int rc = sqlite3_step(put);
      sqlite3_reset(put);
      sqlite3_clear_bindings(put);
      if (rc == SQLITE_DONE) {
        memory.erase(key);
        clampLogged.erase(key);
        AfterCommit();
        return;
      }
      if (!writeFailureLogged) {
        Log::Write("Preference store " + path + ": writing " + key + " failed (" + Error() +
                   "); changes are kept for this run only");
        writeFailureLogged = true;
      }
    }
    memory[key] = value;
  }
};

PreferenceStore::PreferenceStore(const std::string& path) : impl_(std::make_unique<Impl>()) {
  impl_->path = path;
  std::error_code ec;
  fs::path parent = fs::path(path).parent_path();
  if (!parent.empty()) fs::create_directories(parent, ec);

  std::string why;
  OpenResult r = impl_->Open(why);
  if (r == OpenResult::Unreadable) {
    std::string aside, moveWhy;
    if (!impl_->MoveAside(aside, moveWhy)) {
      Log::Write("Preference store " + path + " was not readable (" + why + ") and could not be moved aside (" +
                 moveWhy + "); settings are kept in memory for this run only");
      return;
    }
    Log::Write("Preference store " + path + " was not readable; moved aside to " + aside);
    r = impl_->Open(why);
  }
  if (r != OpenResult::Ok)
    Log::Write("Preference store " + path + " could not be opened (" + why +
               "); settings are kept in memory for this run only");
}

PreferenceStore::~PreferenceStore() = default;

int32_t PreferenceStore::Read(const std::string& key) const { return Read(key, 0); }

int32_t PreferenceStore::Read(const std::string& key, int32_t fallback) const {
  int32_t v = fallback;
  return impl_->Lookup(key, v) ? v : fallback;
}

bool PreferenceStore::Has(const std::string& key) const {
  int32_t v = 0;
  return impl_->Lookup(key, v);
}

void PreferenceStore::Write(const std::string& key, int32_t value) { impl_->Store(key, value); }

const std::string& PreferenceStore::path() const { return impl_->path; }

bool PreferenceStore::persistent() const { return impl_->db != nullptr; }

std::string PreferenceStore::DefaultPath() {
  // Relative XDG paths are to be ignored, as the base directory rules say.
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && xdg[0] == '/') return std::string(xdg) + "/meadowdash/prefs.db";
  const char* home = std::getenv("HOME");
  if (home && home[0]) return std::string(home) + "/.local/share/meadowdash/prefs.db";
  return "./meadowdash-prefs.db";
}

namespace {
PreferenceStore* gCurrent = nullptr;
}

void Prefs::Use(PreferenceStore* store) { gCurrent = store; }
PreferenceStore* Prefs::Current() { return gCurrent; }
int32_t Prefs::GetInt(const std::string& key) { return gCurrent ? gCurrent->Read(key) : 0; }
int32_t Prefs::GetInt(const std::string& key, int32_t fallback) {
  return gCurrent ? gCurrent->Read(key, fallback) : fallback;
}
bool Prefs::HasKey(const std::string& key) { return gCurrent && gCurrent->Has(key); }
void Prefs::SetInt(const std::string& key, int32_t value) {
  if (gCurrent) gCurrent->Write(key, value);
  else Log::Write("Preference " + key + " not saved: no preference store in use");
}

}  // namespace plat
