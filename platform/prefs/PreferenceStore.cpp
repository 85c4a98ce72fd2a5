/*
 * Keeps integer preferences and byte strings in an SQLite file, and falls back to memory for
 * integers the file does not take. The constructor opens and checks the file, then settles on it,
 * a sibling, a fresh file, a read-only view or no file at all. Integer reads ask the memory map
 * first, because it holds values newer than the file's. Add, WriteMax and Take try a single
 * RETURNING statement and otherwise read, compute and go through Store. Prefs forwards to the
 * store last given to Use.
 */
#include "platform/prefs/PreferenceStore.h"

#include <sqlite3.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <limits>
#include <set>
#include <thread>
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
constexpr const char* kJournalMode = "delete";
constexpr const char* kSynchronous = "PRAGMA synchronous=FULL;";
// Runs after a single write outside a transaction, or once after a COMMIT, so the page copies a
// finished state. A page that defines no hook is left alone.
void AfterCommit() {
  EM_ASM(if (Module.mdStoreCommitted) Module.mdStoreCommitted(););
}
#else
constexpr const char* kJournalMode = "wal";
constexpr const char* kSynchronous = "PRAGMA synchronous=NORMAL;";
void AfterCommit() {}
#endif

// The constructor acts on these: Foreign switches to a sibling file, Unreadable moves the file
// aside and opens a new one, Unwritable tries a read-only connection, and Failed leaves the store
// in memory.
enum class OpenResult { Ok, Unreadable, Foreign, Unwritable, Failed };

// Another instance writes for microseconds at a time; a store held longer
// than this is treated as not writable.
constexpr int kBusyMs = 5000;

// The stored value as an int32, the way Read sees it: other tools may have
// left text, reals or out-of-range numbers.
#define MD_STORED_V "max(-2147483648, min(2147483647, CAST(v AS INTEGER)))"

constexpr const char* kGetSql = "SELECT v FROM prefs WHERE k = ?1";
constexpr const char* kPutSql = "INSERT INTO prefs(k, v) VALUES(?1, ?2) ON CONFLICT(k) DO UPDATE SET v = excluded.v";
// An absent key is inserted with the delta itself. Otherwise the sum is formed in SQLite's 64-bit
// integers and then clamped: 2147483647 plus 5 is 2147483652, stored as 2147483647.
constexpr const char* kAddSql =
    "INSERT INTO prefs(k, v) VALUES(?1, ?2) ON CONFLICT(k) DO UPDATE"
    " SET v = max(-2147483648, min(2147483647, " MD_STORED_V " + ?2)) RETURNING v";
// The row is rewritten even when the stored value wins, so RETURNING yields the resulting value in
// both cases.
constexpr const char* kMaxSql =
    "INSERT INTO prefs(k, v) VALUES(?1, ?2) ON CONFLICT(k) DO UPDATE SET v = max(" MD_STORED_V ", excluded.v) RETURNING v";
// The WHERE clause is the check for enough: with 10 stored, taking 3 returns a row holding 7,
// while taking 11 matches nothing and returns no row. Run reports that missing row as false.
constexpr const char* kTakeSql = "UPDATE prefs SET v = " MD_STORED_V " - ?2 WHERE k = ?1 AND " MD_STORED_V " >= ?2 RETURNING v";

#undef MD_STORED_V

constexpr const char* kNotice = "Progress cannot be saved: changes last until you quit";

bool IsCorruption(int rc) {
  // Extended result codes carry the primary code in their low byte, so the mask lets one
  // comparison cover them. SQLITE_BUSY_SNAPSHOT, 517, becomes 5, which is SQLITE_BUSY.
  rc &= 0xff;
  return rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT;
}

bool IsBusy(int rc) {
  rc &= 0xff;
  return rc == SQLITE_BUSY || rc == SQLITE_LOCKED;
}

// The file exists but refuses writes: open it read-only instead.
bool IsUnwritable(int rc) {
  rc &= 0xff;
  return rc == SQLITE_READONLY || rc == SQLITE_CANTOPEN || rc == SQLITE_FULL || rc == SQLITE_IOERR ||
         rc == SQLITE_PERM || rc == SQLITE_BUSY || rc == SQLITE_LOCKED;
}

// Some lock waits (changing the journal mode, a snapshot another writer just
// moved on) return at once instead of calling the busy handler: try again.
template <class F>
int Retry(F&& f) {
  // The deadline is checked after each attempt, so f runs at least once. A call that already
  // waited out the busy timeout inside SQLite is therefore not repeated for another full period.
  // The steady clock keeps changes of the system time out of this.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyMs);
  for (;;) {
    int rc = f();
    if (!IsBusy(rc) || std::chrono::steady_clock::now() > until) return rc;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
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
  // The log's name is tested too, so that a log left from an earlier move is not overwritten. The
  // first name carries no counter; the next ones end in -2, -3 and so on.
  for (int n = 2; fs::exists(name, ec) || fs::exists(name + "-wal", ec); ++n) name = base + "-" + std::to_string(n);
  return name;
}

// "file:" URI of a path, with what a URI would read as syntax escaped.
std::string FileUri(const std::string& path, const char* query) {
  std::string uri = "file:";
  for (unsigned char c : path) {
    // The byte is unsigned, so the shifts below index the table correctly. A '#' is 0x23 and
    // becomes "%23"; without that SQLite would take the rest of the path for a fragment.
    if (c == '?' || c == '#' || c == '%' || c < 0x20) {
      static const char* hex = "0123456789abcdef";
      uri += '%';
      uri += hex[c >> 4];
      uri += hex[c & 15];
    } else {
      uri += char(c);
    }
  }
  return uri + "?" + query;
}

// A stored text for a log line: short, printable.
std::string Shown(const unsigned char* text, int bytes) {
  std::string out = "\"";
  // Cuts by bytes, not characters: a 40-byte text shows its first 32 bytes and then dots, and a
  // two-byte UTF-8 letter shows as two question marks.
  for (int i = 0; i < bytes && i < 32; ++i) out += (text[i] >= 0x20 && text[i] < 0x7f) ? char(text[i]) : '?';
  return out + (bytes > 32 ? "...\"" : "\"");
}

}  // namespace

struct PreferenceStore::Impl {
  std::string path;
  sqlite3* db = nullptr;
  sqlite3_stmt* get = nullptr;
  sqlite3_stmt* put = nullptr;
  sqlite3_stmt* add = nullptr;
  sqlite3_stmt* max = nullptr;
  sqlite3_stmt* take = nullptr;
  bool readOnly = false;
  // Values of this run that the file did not take (memory-only store or refused writes).
  std::unordered_map<std::string, int32_t> memory;
  // Keys whose odd value was already logged. Mutable because const reads add to it; Kept removes a
  // key again, so a bad value that appears after a good write is logged anew.
  mutable std::set<std::string> clampLogged;
  bool writeFailureLogged = false;
  // Inside Atomically: what the transaction wrote, and the memory values from before it.
  bool inTransaction = false;
  // The first lets Atomically carry values over to memory when COMMIT is refused; the second
  // undoes what the body did to the memory map.
  std::unordered_map<std::string, int32_t> written, memoryBefore;
  bool noticeDue = false, noticeGiven = false;

  ~Impl() { Close(); }

  void Close() {
    // Statements go first, because sqlite3_close refuses a connection that still has some. Null
    // handles are harmless to both calls, so Close may run on a store that is closed or half open.
    for (sqlite3_stmt* s : {get, put, add, max, take}) sqlite3_finalize(s);
    sqlite3_close(db);
    get = put = add = max = take = nullptr;
    db = nullptr;
    readOnly = false;
  }

  // After a failed open the handle is null only when SQLite could not allocate it, hence the text.
  std::string Error() const { return db ? sqlite3_errmsg(db) : "out of memory"; }

  void Notice() {
    // Once the player has been told, later failures do not raise the notice again.
    if (!noticeGiven) noticeDue = true;
  }

  bool Prepare(const char* sql, sqlite3_stmt** out, int& rc) {
    rc = Retry([&] { return sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, out, nullptr); });
    return rc == SQLITE_OK;
  }

  // Our file holds nothing but the prefs table of our shape and the byte
  // strings beside it (or nothing yet).
  // Touches nothing, so another program's database stays as it was; this is
  // the first read of the file, so a garbage file fails here.
  OpenResult Identify(std::string& why) {
    sqlite3_stmt* s = nullptr;
    int rc = SQLITE_OK;
    // An underscore is a wildcard in LIKE, so it is escaped to match only SQLite's own "sqlite_"
    // names.
    if (!Prepare("SELECT name FROM sqlite_master WHERE type IN ('table', 'view') AND name NOT LIKE 'sqlite!_%' ESCAPE '!'",
                 &s, rc))
      return Fail(rc, why);
    std::string others;
    bool ours = false;
    while (rc == SQLITE_OK || rc == SQLITE_ROW) {
      rc = Retry([&] { return sqlite3_step(s); });
      if (rc != SQLITE_ROW) break;
      const std::string name = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
      // A new, empty file yields no rows and passes as ours. A "blobs" table is accepted but does
      // not set the flag, so the column check below runs only when prefs exists.
      if (name == "prefs") ours = true;
      else if (name != "blobs") others += (others.empty() ? "" : ", ") + name;
    }
    // Finalized before any Fail or Close below, since an open statement would keep the connection
    // from closing.
    sqlite3_finalize(s);
    if (rc != SQLITE_DONE) return Fail(rc, why);
    if (ours && others.empty()) {
      std::set<std::string> columns;
      s = nullptr;
      if (Prepare("SELECT name FROM pragma_table_info('prefs')", &s, rc))
        while ((rc = Retry([&] { return sqlite3_step(s); })) == SQLITE_ROW)
          columns.insert(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
      sqlite3_finalize(s);
      if (rc != SQLITE_DONE) return Fail(rc, why);
      // Compared as sets, so column order does not matter, but a missing or additional column
      // makes the file foreign.
      if (columns != std::set<std::string>{"k", "v"}) others = "prefs of another shape";
    }
    if (others.empty()) return OpenResult::Ok;
    why = "tables: " + others;
    Close();
    return OpenResult::Foreign;
  }

  // Opens the file and proves it is a usable store; on failure leaves it closed
  // with `why` saying what went wrong.
  OpenResult Open(std::string& why) {
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // A failed open usually still hands back a connection, which Fail reads the message from and
    // then closes.
    if (rc != SQLITE_OK) return Fail(rc, why);
    sqlite3_busy_timeout(db, kBusyMs);
    if (OpenResult r = Identify(why); r != OpenResult::Ok) return r;
    // SQLite may open a write-protected file read-only although read-write was asked for, and
    // reports success. Without this test the refusal would only show up at a later statement.
    if (sqlite3_db_readonly(db, "main") == 1) {
      why = "the file is read-only";
      Close();
      return OpenResult::Unwritable;
    }
    // Asking first: setting the mode takes a lock that another instance may hold.
    std::string mode;
    rc = Retry([&] {
      return sqlite3_exec(db, "PRAGMA journal_mode", [](void* out, int, char** v, char**) {
        *static_cast<std::string*>(out) = v[0] ? v[0] : "";
        return 0;
      }, &mode, nullptr);
    });
    // Write-ahead logging is recorded in the file itself, so on later starts the mode normally
    // matches and the lock is not needed.
    if (rc == SQLITE_OK && mode != kJournalMode) {
      const std::string set = std::string("PRAGMA journal_mode=") + kJournalMode;
      rc = Retry([&] { return sqlite3_exec(db, set.c_str(), nullptr, nullptr, nullptr); });
    }
    if (rc == SQLITE_OK) {
      // The synchronous level belongs to the connection, not the file, and so is set at each open.
      // The table is created only where it is absent, which makes the step repeatable.
      const std::string setup = std::string(kSynchronous) +
                                "CREATE TABLE IF NOT EXISTS prefs(k TEXT PRIMARY KEY, v INTEGER NOT NULL) WITHOUT ROWID;";
      rc = Retry([&] { return sqlite3_exec(db, setup.c_str(), nullptr, nullptr, nullptr); });
    }
    if (rc != SQLITE_OK) return Fail(rc, why);
    if (OpenResult r = Check(why); r != OpenResult::Ok) return r;

    // These stay prepared until Close. A non-null put is what the rest of the code takes as "the
    // file accepts writes", and Fail releases the ones already made if a later one fails.
    if (!Prepare(kGetSql, &get, rc) || !Prepare(kPutSql, &put, rc) || !Prepare(kAddSql, &add, rc) ||
        !Prepare(kMaxSql, &max, rc) || !Prepare(kTakeSql, &take, rc))
      return Fail(rc, why);
    return OpenResult::Ok;
  }

  OpenResult Check(std::string& why) {
    sqlite3_stmt* check = nullptr;
    int rc = SQLITE_OK;
    if (Prepare("PRAGMA quick_check", &check, rc)) rc = Retry([&] { return sqlite3_step(check); });
    const unsigned char* verdict = rc == SQLITE_ROW ? sqlite3_column_text(check, 0) : nullptr;
    // The text belongs to the statement, so it is compared before sqlite3_finalize frees it. A
    // sound file gives the single row "ok"; any other row describes damage.
    bool healthy = verdict && std::string(reinterpret_cast<const char*>(verdict)) == "ok";
    sqlite3_finalize(check);
    if (healthy) return OpenResult::Ok;
    if (rc == SQLITE_ROW) {
      why = "integrity check failed";
      Close();
      return OpenResult::Unreadable;
    }
    return Fail(rc, why);
  }

  // The file cannot take writes: read what it holds. A read-only connection
  // still needs the write-ahead log's index file; where even that cannot be
  // made the file is read as it stands on disk.
  bool OpenReadOnly(std::string& why) {
    for (const char* query : {"mode=ro", "immutable=1"}) {
      int rc = sqlite3_open_v2(FileUri(path, query).c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
      if (rc != SQLITE_OK) {
        Fail(rc, why);
        continue;
      }
      sqlite3_busy_timeout(db, kBusyMs);
      // Identify has closed the connection when it does not return Ok, so the next attempt starts
      // from a clean state.
      if (Identify(why) != OpenResult::Ok) continue;
      // Only the read statement is prepared. The others stay null, which sends Store and Run to
      // the memory path.
      if (Prepare(kGetSql, &get, rc)) {
        readOnly = true;
        return true;
      }
      Fail(rc, why);
    }
    return false;
  }

  OpenResult Fail(int rc, std::string& why) {
    // The message must be fetched before Close, because it lives in the connection.
    why = Error();
    Close();
    if (IsCorruption(rc)) return OpenResult::Unreadable;
    return IsUnwritable(rc) ? OpenResult::Unwritable : OpenResult::Failed;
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
    // SQLite finds a log by the database's name plus suffix. The log has to follow the renamed
    // file, or it would sit beside the fresh database created under the old name.
    for (const char* side : {"-wal", "-shm"}) {
      if (fs::exists(path + side, ec)) fs::rename(path + side, aside + side, ec);
    }
    return true;
  }

  // Row lookup; false when absent or unreadable.
  bool Lookup(const std::string& key, int32_t& out) const {
    // Memory wins over the file: an entry here is a later value that the file did not take.
    if (auto it = memory.find(key); it != memory.end()) {
      out = it->second;
      return true;
    }
    if (!get) return false;
    sqlite3_bind_text(get, 1, key.data(), int(key.size()), SQLITE_STATIC);
    int rc = Retry([&] {
      int r = sqlite3_step(get);
      if (IsBusy(r)) sqlite3_reset(get);
      return r;
    });
    bool found = rc == SQLITE_ROW;
    if (found) out = Convert(get, key);
    else if (rc != SQLITE_DONE) Log::Write("Preference store " + path + ": reading " + key + " failed: " + Error());
    // The reset ends the read, so it neither holds a lock nor pins an old snapshot. Clearing the
    // bindings matters as well, since SQLITE_STATIC left a pointer into the caller's key.
    sqlite3_reset(get);
    sqlite3_clear_bindings(get);
    return found;
  }

  int32_t Convert(sqlite3_stmt* s, const std::string& key) const {
    // The type is taken first because the column calls below may convert the value in place.
    int type = sqlite3_column_type(s, 0);
    int64_t v = sqlite3_column_int64(s, 0);  // SQLite saturates reals and parses text here
    constexpr int64_t lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
    int32_t clamped = int32_t(v < lo ? lo : v > hi ? hi : v);
    // insert reports whether the key was new, which limits the log to one line per key. A stored
    // 3000000000 reads as 2147483647 and is logged; a text "12" reads as 12 and is logged as well,
    // because its type is not integer.
    if ((type != SQLITE_INTEGER || clamped != v) && clampLogged.insert(key).second) {
      std::string held;
      if (type == SQLITE_BLOB) held = "a blob of " + std::to_string(sqlite3_column_bytes(s, 0)) + " bytes";
      else if (type == SQLITE_TEXT) held = "the text " + Shown(sqlite3_column_text(s, 0), sqlite3_column_bytes(s, 0));
      else if (type == SQLITE_NULL) held = "null";
      else held = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
      Log::Write("Preference " + key + " holds " + held + ", not a 32-bit integer; read as " + std::to_string(clamped));
    }
    return clamped;
  }

  void Refused(const std::string& key) {
    // One line for the life of the store, whichever key was refused first; later refusals are
    // silent.
    if (!writeFailureLogged) {
      Log::Write("Preference store " + path + ": writing " + key + " failed (" + Error() +
                 "); changes are kept for this run only");
      writeFailureLogged = true;
    }
  }

  void Kept(const std::string& key, int32_t value) {
    // Lookup prefers memory, so a stale entry left here would hide the value the file has just
    // taken.
    memory.erase(key);
    clampLogged.erase(key);
    // Inside a transaction nothing is committed yet, so the value is only noted and AfterCommit is
    // left to Atomically.
    if (inTransaction) written[key] = value;
    else AfterCommit();
  }

  void Store(const std::string& key, int32_t value) {
    if (put) {
      sqlite3_bind_text(put, 1, key.data(), int(key.size()), SQLITE_STATIC);
      sqlite3_bind_int(put, 2, value);
      int rc = Retry([&] {
        int r = sqlite3_step(put);
        // A statement that stopped early has to be reset before it can be stepped again; its
        // bindings survive the reset.
        if (r != SQLITE_DONE) sqlite3_reset(put);
        return r;
      });
      sqlite3_reset(put);
      sqlite3_clear_bindings(put);
      if (rc == SQLITE_DONE) return Kept(key, value);
      Refused(key);
    }
    memory[key] = value;
    Notice();
  }

  // Runs one of the RETURNING statements; nullopt when the file refused it,
  // else whether it changed a row and the value it left.
  std::optional<std::pair<bool, int32_t>> Run(sqlite3_stmt* s, const std::string& key, int32_t arg) {
    // A key held in memory must not be computed from the file's older value. The caller then works
    // from the memory value and Store offers the result to the file again.
    if (!s || memory.count(key)) return std::nullopt;
    sqlite3_bind_text(s, 1, key.data(), int(key.size()), SQLITE_STATIC);
    sqlite3_bind_int(s, 2, arg);
    bool row = false;
    int32_t value = 0;
    int rc = Retry([&] {
      int r = sqlite3_step(s);
      row = r == SQLITE_ROW;
      if (row) {
        value = Convert(s, key);
        // If this second step is busy, the statement is reset and the whole change runs anew, so
        // row and value are set afresh on each attempt.
        r = sqlite3_step(s);  // the change commits as the statement finishes
      }
      if (r != SQLITE_DONE) sqlite3_reset(s);
      return r;
    });
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    if (rc != SQLITE_DONE) {
      Refused(key);
      return std::nullopt;
    }
    if (row) Kept(key, value);
    // A pair with false means the statement succeeded but matched no row, which among the three
    // statements only the one for Take can give. Its value is then 0.
    return std::pair{row, value};
  }

  int32_t Current(const std::string& key) const {
    int32_t v = 0;
    Lookup(key, v);
    return v;
  }

  std::optional<std::vector<uint8_t>> ReadBytes(const std::string& key) const {
    if (!db) return std::nullopt;
    sqlite3_stmt* st = nullptr;
    // No table yet simply means nothing was ever written.
    if (sqlite3_prepare_v2(db, "SELECT v FROM blobs WHERE k = ?1", -1, &st, nullptr) != SQLITE_OK) return std::nullopt;
    sqlite3_bind_text(st, 1, key.data(), int(key.size()), SQLITE_STATIC);
    std::optional<std::vector<uint8_t>> out;
    // A value of another type under the key counts as absent. The bytes are copied out here
    // because SQLite frees them when the statement is finalized.
    if (Retry([&] { return sqlite3_step(st); }) == SQLITE_ROW && sqlite3_column_type(st, 0) == SQLITE_BLOB) {
      auto* p = static_cast<const uint8_t*>(sqlite3_column_blob(st, 0));
      out.emplace(p, p + sqlite3_column_bytes(st, 0));
    }
    sqlite3_finalize(st);
    return out;
  }

  bool InsertBytes(const std::string& key, const std::vector<uint8_t>& bytes) {
    // Called within StoreWithBytes' transaction, so a table made here disappears again if that is
    // rolled back.
    if (sqlite3_exec(db, "CREATE TABLE IF NOT EXISTS blobs(k TEXT PRIMARY KEY, v BLOB NOT NULL) WITHOUT ROWID", nullptr,
                     nullptr, nullptr) != SQLITE_OK)
      return false;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "INSERT INTO blobs(k, v) VALUES(?1, ?2) ON CONFLICT(k) DO UPDATE SET v = excluded.v", -1,
                           &st, nullptr) != SQLITE_OK)
      return false;
    sqlite3_bind_text(st, 1, key.data(), int(key.size()), SQLITE_STATIC);
    sqlite3_bind_blob(st, 2, bytes.data(), int(bytes.size()), SQLITE_STATIC);
    const bool ok = sqlite3_step(st) == SQLITE_DONE;
    sqlite3_finalize(st);
    return ok;
  }

  bool StoreWithBytes(const std::string& key, int32_t value, const std::string& bytesKey,
                      const std::vector<uint8_t>& bytes) {
    const bool ok = put && Atomically([&] {
      // The bytes go first: if they are refused, the body returns false before the integer is
      // touched.
      if (!InsertBytes(bytesKey, bytes)) return false;
      Store(key, value);
      return true;
    });
    if (ok) return true;
    Refused(bytesKey);
    memory[key] = value;
    Notice();
    return false;
  }

  bool Atomically(const std::function<bool()>& body) {
    // Without a writable file there is nothing to begin, and a call from inside another body
    // simply joins the outer transaction.
    if (!put || inTransaction) return body();
    // IMMEDIATE takes the write lock before body runs. A plain BEGIN would take it at the first
    // write, which could then fail because another instance had changed what body had already
    // read.
    int rc = Retry([&] { return sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr); });
    if (rc != SQLITE_OK) {
      Refused("a transaction");
      return body();
    }
    inTransaction = true;
    written.clear();
    memoryBefore = memory;
    const bool keep = body();
    inTransaction = false;
    if (keep) rc = Retry([&] { return sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr); });
    if (keep && rc == SQLITE_OK) {
      AfterCommit();
      return true;
    }
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    // Undoes both entries the body added and entries that Kept erased for writes now rolled back.
    memory = memoryBefore;
    if (keep) {
      // The file refused the whole: this run keeps it.
      Refused("a transaction");
      // If body wrote 5 to a key and COMMIT was refused, the file has its old value back and
      // memory now holds 5, so reads in this run still give 5.
      for (const auto& [k, v] : written) memory[k] = v;
      Notice();
    }
    return keep;
  }
};

PreferenceStore::PreferenceStore(const std::string& path) : impl_(std::make_unique<Impl>()) {
  impl_->path = path;
  std::error_code ec;
  fs::path parent = fs::path(path).parent_path();
  // An error here is not examined, as opening the file then fails and reports it. A bare file name
  // has no parent to create.
  if (!parent.empty()) fs::create_directories(parent, ec);

  std::string why;
  OpenResult r = impl_->Open(why);
  if (r == OpenResult::Foreign) {
    impl_->path = path + ".meadowdash.db";
    Log::Write("Preference store " + path + " belongs to another program (" + why + "); left as it is, using " +
               impl_->path);
    r = impl_->Open(why);
    // Only one sibling name is tried; if that is foreign too, the store stays in memory.
    if (r == OpenResult::Foreign) r = OpenResult::Failed;
  }
  const std::string& used = impl_->path;
  if (r == OpenResult::Unreadable) {
    std::string aside, moveWhy;
    if (!impl_->MoveAside(aside, moveWhy)) {
      Log::Write("Preference store " + used + " was not readable (" + why + ") and could not be moved aside (" +
                 moveWhy + "); settings are kept in memory for this run only");
      impl_->Notice();
      return;
    }
    Log::Write("Preference store " + used + " was not readable; moved aside to " + aside);
    // The old name is free now, so Open creates a new, empty store under it.
    r = impl_->Open(why);
  }
  // SQLite also reports "cannot open" when a missing file could not be created. The existence test
  // keeps that case out, as there would be nothing to read.
  if (r == OpenResult::Unwritable && fs::exists(used, ec) && impl_->OpenReadOnly(why)) {
    Log::Write("Preference store " + used + " cannot be written (" + why +
               "); progress is read from it and this run's changes are kept in memory");
    impl_->Notice();
    return;
  }
  if (r != OpenResult::Ok) {
    Log::Write("Preference store " + used + " could not be opened (" + why +
               "); settings are kept in memory for this run only");
    impl_->Notice();
  }
}

// Defined here, where Impl is complete, because unique_ptr needs the full type to delete it.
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

int32_t PreferenceStore::Add(const std::string& key, int32_t delta) {
  if (auto r = impl_->Run(impl_->add, key, delta)) return r->second;
  // Reached when the file refused the statement, is not writable, or the key lives in memory. The
  // 64-bit sum cannot overflow, so it is clamped as in SQL: 2147483647 plus 1 stays 2147483647.
  const int64_t sum = int64_t(impl_->Current(key)) + delta;
  constexpr int64_t lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
  const int32_t v = int32_t(sum < lo ? lo : sum > hi ? hi : sum);
  impl_->Store(key, v);
  return v;
}

int32_t PreferenceStore::WriteMax(const std::string& key, int32_t value) {
  if (auto r = impl_->Run(impl_->max, key, value)) return r->second;
  int32_t v = value;
  // An absent key is stored even when value is negative, just as the SQL insert does; it is not
  // compared with 0.
  if (impl_->Lookup(key, v) && v >= value) return v;
  impl_->Store(key, value);
  return value;
}

bool PreferenceStore::Take(const std::string& key, int32_t amount) {
  // A negative amount would pass the check for enough and increase the value.
  if (amount <= 0) return false;
  if (auto r = impl_->Run(impl_->take, key, amount)) return r->first;
  const int32_t have = impl_->Current(key);
  if (have < amount) return false;
  impl_->Store(key, have - amount);
  return true;
}

bool PreferenceStore::Atomically(const std::function<bool()>& body) { return impl_->Atomically(body); }

std::optional<std::vector<uint8_t>> PreferenceStore::ReadBytes(const std::string& key) const {
  return impl_->ReadBytes(key);
}

bool PreferenceStore::WriteWithBytes(const std::string& key, int32_t value, const std::string& bytesKey,
                                     const std::vector<uint8_t>& bytes) {
  return impl_->StoreWithBytes(key, value, bytesKey, bytes);
}

const std::string& PreferenceStore::path() const { return impl_->path; }

// Also true for a read-only store; writable tells the two apart.
bool PreferenceStore::persistent() const { return impl_->db != nullptr; }

bool PreferenceStore::writable() const { return impl_->put != nullptr; }

std::optional<std::string> PreferenceStore::TakeNotice() {
  if (!impl_->noticeDue) return std::nullopt;
  impl_->noticeDue = false;
  impl_->noticeGiven = true;
  return kNotice;
}

std::string PreferenceStore::DefaultPath() {
  // Relative XDG paths are to be ignored, as the base directory rules say.
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && xdg[0] == '/') return std::string(xdg) + "/meadowdash/prefs.db";
  const char* home = std::getenv("HOME");
  if (home && home[0]) return std::string(home) + "/.local/share/meadowdash/prefs.db";
  return "./meadowdash-prefs.db";
}

namespace {
// Not owned: whoever calls Use must keep the store alive until another one, or null, is set.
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
int32_t Prefs::AddInt(const std::string& key, int32_t delta) {
  if (gCurrent) return gCurrent->Add(key, delta);
  Log::Write("Preference " + key + " not saved: no preference store in use");
  // Gives 0 and not delta, since nothing was kept and a following GetInt would also read 0.
  return 0;
}
int32_t Prefs::SetIntMax(const std::string& key, int32_t value) {
  if (gCurrent) return gCurrent->WriteMax(key, value);
  Log::Write("Preference " + key + " not saved: no preference store in use");
  return 0;
}
bool Prefs::TakeInt(const std::string& key, int32_t amount) { return gCurrent && gCurrent->Take(key, amount); }
std::optional<std::vector<uint8_t>> Prefs::GetBytes(const std::string& key) {
  return gCurrent ? gCurrent->ReadBytes(key) : std::nullopt;
}
bool Prefs::SetIntWithBytes(const std::string& key, int32_t value, const std::string& bytesKey,
                            const std::vector<uint8_t>& bytes) {
  if (gCurrent) return gCurrent->WriteWithBytes(key, value, bytesKey, bytes);
  Log::Write("Preference " + key + " not saved: no preference store in use");
  return false;
}
// Without a store body still runs and its result is returned, but a SetInt inside it is dropped
// with a log line and a false return has nothing to roll back.
bool Prefs::Atomically(const std::function<bool()>& body) { return gCurrent ? gCurrent->Atomically(body) : body(); }

}  // namespace plat
