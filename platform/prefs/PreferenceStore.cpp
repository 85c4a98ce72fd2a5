#include "platform/prefs/PreferenceStore.h"

#include <sqlite3.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <limits>
#include <set>
#include <thread>
#include <unordered_map>

#include "platform/core/Log.h"
#include "platform/core/Words.h"

namespace fs = std::filesystem;

namespace plat {

namespace {

#ifdef __EMSCRIPTEN__
// In a page the file lives in memory and the page copies it, file by file, to
// the browser's storage after each commit. A write-ahead log would need a
// shared-memory index the in-memory file system lacks, and the copy must find
// every commit in the database file itself: so a rollback journal, which is
// empty again when the commit returns. No other program can reach the page's
// files, so the connection keeps its lock: each read then skips the journal
// and change checks, which in a page are slow calls out to the file system's
// script.
constexpr const char* kJournalMode = "truncate";
constexpr const char* kSynchronous = "PRAGMA locking_mode=EXCLUSIVE; PRAGMA synchronous=FULL;";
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

// Opening and closing wait this long for an instance that holds the file
// (they are not inside a frame).
constexpr int kOpenBusyMs = 5000;
// A write in a frame waits at most this for the lock: another instance holds
// it for microseconds. Past it the write is kept and retried, never waited for.
constexpr int kFrameBusyMs = 4;
// Kept writes are retried every this many steps (Tick) without waiting, and
// at each new write as that write would wait.
constexpr int kRetrySteps = 6;
// Byte strings are a few kilobytes (a ghost of five minutes is under 80 KB);
// one past this is not ours, and is refused before it is read.
constexpr int64_t kMaxBytes = int64_t(4) << 20;

// The stored value as an int32, the way Read sees it: other tools may have
// left text, reals or out-of-range numbers.
#define MD_STORED_V "max(-2147483648, min(2147483647, CAST(v AS INTEGER)))"

constexpr const char* kGetSql = "SELECT v FROM prefs WHERE k = ?1";
constexpr const char* kPutSql =
    "INSERT INTO prefs(k, v) VALUES(?1, ?2) ON CONFLICT(k) DO UPDATE SET v = excluded.v RETURNING v";
constexpr const char* kAddSql =
    "INSERT INTO prefs(k, v) VALUES(?1, ?2) ON CONFLICT(k) DO UPDATE"
    " SET v = max(-2147483648, min(2147483647, " MD_STORED_V " + ?2)) RETURNING v";
constexpr const char* kMaxSql =
    "INSERT INTO prefs(k, v) VALUES(?1, ?2) ON CONFLICT(k) DO UPDATE SET v = max(" MD_STORED_V ", excluded.v) RETURNING v";
constexpr const char* kTakeSql = "UPDATE prefs SET v = " MD_STORED_V " - ?2 WHERE k = ?1 AND " MD_STORED_V " >= ?2 RETURNING v";
// Keeps the lower of the stored and the new value in one statement, unless
// the stored one is not a value of ?3..?4 (then the new one replaces it):
// a row comes back only when the new value went in.
constexpr const char* kLowerSql =
    "INSERT INTO prefs(k, v) VALUES(?1, ?2) ON CONFLICT(k) DO UPDATE SET v = excluded.v"
    " WHERE NOT (" MD_STORED_V " BETWEEN ?3 AND ?4 AND " MD_STORED_V " <= excluded.v) RETURNING v";

#undef MD_STORED_V

constexpr const char* kNotice = N_("Progress cannot be saved: changes last until you quit");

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
// moved on) return at once instead of calling the busy handler: try again,
// for at most `ms`.
template <class F>
int Retry(int ms, F&& f) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    int rc = f();
    if (!IsBusy(rc) || std::chrono::steady_clock::now() >= until) return rc;
    std::this_thread::sleep_for(std::chrono::milliseconds(ms > 50 ? 2 : 1));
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

// What a path is when it is not a regular file, else empty. Opening a FIFO
// blocks until a writer comes, a device may be anything: only regular files
// are stores (and the files the database keeps beside it).
std::string NotARegularFile(const std::string& path) {
  for (const char* side : {"", "-wal", "-shm", "-journal"}) {
    const std::string p = path + side;
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0 || S_ISREG(st.st_mode)) continue;
    const char* what = S_ISDIR(st.st_mode)    ? "a folder"
                       : S_ISFIFO(st.st_mode) ? "a FIFO"
                       : S_ISSOCK(st.st_mode) ? "a socket"
                       : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? "a device"
                                                                    : "not a file";
    return p + " is " + what + ", not a regular file";
  }
  return {};
}

struct FileIdentity {
  dev_t dev = 0;
  ino_t ino = 0;
  bool exists = false;
  static FileIdentity Of(const std::string& path) {
    FileIdentity id;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) id = {st.st_dev, st.st_ino, true};
    return id;
  }
  bool operator==(const FileIdentity& o) const { return exists == o.exists && dev == o.dev && ino == o.ino; }
};

// Holds a lock on the folder of a store while a start moves it aside, so two
// starts never both move (the second would move the first one's fresh store).
class FolderLock {
 public:
  explicit FolderLock(const std::string& path) {
    std::string folder = fs::path(path).parent_path().string();
    if (folder.empty()) folder = ".";
    fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ >= 0) ::flock(fd_, LOCK_EX);
  }
  ~FolderLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  int fd_ = -1;
};

}  // namespace

struct PreferenceStore::Impl {
  // A write the file could not take while another program held its lock,
  // kept in order to be made when the lock frees.
  enum class Op { Put, Add, Max, Take, Lower };
  struct Pending {
    Op op = Op::Put;
    std::string key;
    int32_t arg = 0;
    std::string bytesKey;  // Lower: the byte string that goes with the value
    std::vector<uint8_t> bytes;
    int32_t lo = 1, hi = 0;  // Lower: stored values outside lo..hi are replaced

    static Pending Of(Op op, const std::string& key, int32_t arg) {
      Pending p;
      p.op = op;
      p.key = key;
      p.arg = arg;
      return p;
    }
  };

  std::string path;
  sqlite3* db = nullptr;
  sqlite3_stmt* get = nullptr;
  sqlite3_stmt* put = nullptr;
  sqlite3_stmt* add = nullptr;
  sqlite3_stmt* max = nullptr;
  sqlite3_stmt* take = nullptr;
  sqlite3_stmt* lower = nullptr;
  bool readOnly = false;
  // The file's own words for the last statement that failed.
  std::string lastError;
  // Values of this run that the file did not take (memory-only store or refused writes).
  std::unordered_map<std::string, int32_t> memory;
  mutable std::set<std::string> clampLogged;
  bool writeFailureLogged = false;
  // Inside Atomically: what the transaction wrote, and the memory values from before it.
  bool inTransaction = false;
  std::unordered_map<std::string, int32_t> written, memoryBefore;
  bool noticeDue = false, noticeGiven = false;
  // Writes kept while the file is busy, and what reads see meanwhile.
  std::vector<Pending> pending;
  std::unordered_map<std::string, int32_t> pendingValues;
  std::unordered_map<std::string, std::vector<uint8_t>> pendingBytes;
  int ticks = 0;
  bool busyLogged = false;
  int lastExtended = SQLITE_OK;  // of the last failed open step

  ~Impl() {
    if (!pending.empty() && db) {
      // Not in a frame any more: wait as a start does.
      sqlite3_busy_timeout(db, kOpenBusyMs);
      if (!Flush(kOpenBusyMs))
        Log::Write("Preference store " + path + ": " + std::to_string(pending.size()) +
                   " kept changes could not be written (" + lastError + ")");
    }
    Close();
  }

  void Close() {
    for (sqlite3_stmt* s : {get, put, add, max, take, lower}) sqlite3_finalize(s);
    sqlite3_close(db);
    get = put = add = max = take = lower = nullptr;
    db = nullptr;
    readOnly = false;
  }

  std::string Error(int rc) const {
    if (db) return sqlite3_errmsg(db);
    return sqlite3_errstr(rc);
  }

  void Notice() {
    // Once the player has been told, later failures do not raise the notice again.
    if (!noticeGiven) noticeDue = true;
  }

  bool Prepare(const char* sql, sqlite3_stmt** out, int& rc) {
    rc = Retry(kOpenBusyMs, [&] { return sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, out, nullptr); });
    return rc == SQLITE_OK;
  }

  // A table of ours must be a table with exactly these columns, the key its
  // primary key and the value NOT NULL (else another program's nulls would
  // read as 0 and every count would start again from there).
  OpenResult Shape(const char* table, std::string& others, std::string& why) {
    sqlite3_stmt* s = nullptr;
    int rc = SQLITE_OK;
    if (!Prepare("SELECT name, \"notnull\", pk FROM pragma_table_info(?1)", &s, rc)) return Fail(rc, why);
    sqlite3_bind_text(s, 1, table, -1, SQLITE_STATIC);
    bool k = false, v = false;
    int columns = 0;
    while ((rc = Retry(kOpenBusyMs, [&] { return sqlite3_step(s); })) == SQLITE_ROW) {
      ++columns;
      const std::string name = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
      if (name == "k") k = sqlite3_column_int(s, 2) == 1;
      if (name == "v") v = sqlite3_column_int(s, 1) == 1 && sqlite3_column_int(s, 2) == 0;
    }
    sqlite3_finalize(s);
    if (rc != SQLITE_DONE) return Fail(rc, why);
    if (columns != 2 || !k || !v) others += (others.empty() ? "" : ", ") + std::string(table) + " of another shape";
    return OpenResult::Ok;
  }

  // Our file holds nothing but the prefs table of our shape and the byte
  // strings beside it (or nothing yet).
  // Touches nothing, so another program's database stays as it was; this is
  // the first read of the file, so a garbage file fails here.
  OpenResult Identify(std::string& why) {
    sqlite3_stmt* s = nullptr;
    int rc = SQLITE_OK;
    if (!Prepare("SELECT name, type FROM sqlite_master WHERE type IN ('table', 'view', 'trigger')"
                 " AND name NOT LIKE 'sqlite!_%' ESCAPE '!'",
                 &s, rc))
      return Fail(rc, why);
    std::string others;
    bool prefs = false, blobs = false;
    while (rc == SQLITE_OK || rc == SQLITE_ROW) {
      rc = Retry(kOpenBusyMs, [&] { return sqlite3_step(s); });
      if (rc != SQLITE_ROW) break;
      const std::string name = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
      const std::string type = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
      // A trigger would change what a write leaves: ours has none.
      if (type == "trigger") others += (others.empty() ? "" : ", ") + name + " (a trigger)";
      else if ((name == "prefs" || name == "blobs") && type != "table")
        others += (others.empty() ? "" : ", ") + name + " (a view)";
      else if (name == "prefs") prefs = true;
      else if (name == "blobs") blobs = true;
      else others += (others.empty() ? "" : ", ") + name;
    }
    sqlite3_finalize(s);
    if (rc != SQLITE_DONE) return Fail(rc, why);
    for (const char* table : {"prefs", "blobs"}) {
      if (!(std::string(table) == "prefs" ? prefs : blobs)) continue;
      if (OpenResult r = Shape(table, others, why); r != OpenResult::Ok) return r;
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
    if (rc != SQLITE_OK) return Fail(rc, why);
    sqlite3_busy_timeout(db, kOpenBusyMs);
    if (OpenResult r = Identify(why); r != OpenResult::Ok) return r;
    if (sqlite3_db_readonly(db, "main") == 1) {
      why = "the file is read-only";
      Close();
      return OpenResult::Unwritable;
    }
    // Asking first: setting the mode takes a lock that another instance may hold.
    std::string mode;
    rc = Retry(kOpenBusyMs, [&] {
      return sqlite3_exec(db, "PRAGMA journal_mode", [](void* out, int, char** v, char**) {
        *static_cast<std::string*>(out) = v[0] ? v[0] : "";
        return 0;
      }, &mode, nullptr);
    });
    if (rc == SQLITE_OK && mode != kJournalMode && path != ":memory:") {
      const std::string set = std::string("PRAGMA journal_mode=") + kJournalMode;
      rc = Retry(kOpenBusyMs, [&] { return sqlite3_exec(db, set.c_str(), nullptr, nullptr, nullptr); });
    }
    if (rc == SQLITE_OK) {
      const std::string setup = std::string(kSynchronous) +
                                "CREATE TABLE IF NOT EXISTS prefs(k TEXT PRIMARY KEY, v INTEGER NOT NULL) WITHOUT ROWID;";
      rc = Retry(kOpenBusyMs, [&] { return sqlite3_exec(db, setup.c_str(), nullptr, nullptr, nullptr); });
    }
    if (rc != SQLITE_OK) return Fail(rc, why);
    if (OpenResult r = Check(why); r != OpenResult::Ok) return r;

    if (!Prepare(kGetSql, &get, rc) || !Prepare(kPutSql, &put, rc) || !Prepare(kAddSql, &add, rc) ||
        !Prepare(kMaxSql, &max, rc) || !Prepare(kTakeSql, &take, rc) || !Prepare(kLowerSql, &lower, rc))
      return Fail(rc, why);
    // From now on the game's frames write: no wait longer than a frame can spare.
    sqlite3_busy_timeout(db, kFrameBusyMs);
    return OpenResult::Ok;
  }

  OpenResult Check(std::string& why) {
    sqlite3_stmt* check = nullptr;
    int rc = SQLITE_OK;
    // The full check: the quick one passes rows out of key order, in which a
    // written key may then read back another value. The store is small.
    if (Prepare("PRAGMA integrity_check(1)", &check, rc)) rc = Retry(kOpenBusyMs, [&] { return sqlite3_step(check); });
    const unsigned char* verdict = rc == SQLITE_ROW ? sqlite3_column_text(check, 0) : nullptr;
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
  // made the file is read as it stands on disk. A file without our table yet
  // (empty) reads as a store holding nothing.
  bool OpenReadOnly(std::string& why) {
    for (const char* query : {"mode=ro", "immutable=1"}) {
      int rc = sqlite3_open_v2(FileUri(path, query).c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
      if (rc != SQLITE_OK) {
        Fail(rc, why);
        continue;
      }
      sqlite3_busy_timeout(db, kFrameBusyMs);
      if (Identify(why) != OpenResult::Ok) continue;
      sqlite3_stmt* s = nullptr;
      bool hasTable = false;
      if (Prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'prefs'", &s, rc))
        hasTable = Retry(kFrameBusyMs, [&] { return sqlite3_step(s); }) == SQLITE_ROW;
      sqlite3_finalize(s);
      if (!hasTable || Prepare(kGetSql, &get, rc)) {
        readOnly = true;
        return true;
      }
      Fail(rc, why);
    }
    return false;
  }

  OpenResult Fail(int rc, std::string& why) {
    why = Error(rc);
    lastExtended = db ? sqlite3_extended_errcode(db) : rc;
    Close();
    if (IsCorruption(rc)) return OpenResult::Unreadable;
    return IsUnwritable(rc) ? OpenResult::Unwritable : OpenResult::Failed;
  }

  // Moves the unreadable file (and its write-ahead log, which belongs to it)
  // aside, unless another start did so since it was found unreadable: then
  // the file there is that start's fresh store, to be opened, not moved.
  enum class Aside { Moved, AlreadyMoved, Failed };
  Aside MoveAside(const FileIdentity& unreadable, std::string& aside, std::string& why) {
    FolderLock lock(path);
    if (!(FileIdentity::Of(path) == unreadable)) return Aside::AlreadyMoved;
    aside = AsideName(path);
    std::error_code ec;
    // Its log and index go first: once the file itself is gone, a start that
    // does not wait for this lock may make the fresh store there at once, with
    // a log and index of its own that must stay where they are.
    for (const char* side : {"-wal", "-shm"}) {
      if (fs::exists(path + side, ec)) fs::rename(path + side, aside + side, ec);
    }
    fs::rename(path, aside, ec);
    if (ec) {
      why = ec.message();
      return Aside::Failed;
    }
    return Aside::Moved;
  }

  // Row lookup; false when absent or unreadable.
  bool Lookup(const std::string& key, int32_t& out) const {
    if (auto it = pendingValues.find(key); it != pendingValues.end()) {
      out = it->second;
      return true;
    }
    if (auto it = memory.find(key); it != memory.end()) {
      out = it->second;
      return true;
    }
    if (!get) return false;
    sqlite3_bind_text(get, 1, key.data(), int(key.size()), SQLITE_STATIC);
    int rc = Retry(kFrameBusyMs, [&] {
      int r = sqlite3_step(get);
      if (IsBusy(r)) sqlite3_reset(get);
      return r;
    });
    bool found = rc == SQLITE_ROW;
    if (found) out = Convert(get, key);
    else if (rc != SQLITE_DONE) Log::Write("Preference store " + path + ": reading " + key + " failed: " + Error(rc));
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

  void Refused(const std::string& key, const std::string& why) {
    if (!writeFailureLogged) {
      Log::Write("Preference store " + path + ": writing " + key + " failed (" + why +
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

  // Runs a write's statement once, inside whatever transaction is open.
  // SQLITE_DONE with `row` telling whether it changed a row and `value` what
  // it left; else the failing code, with lastError set.
  int Execute(const Pending& w, bool& row, int32_t& value, int budgetMs) {
    sqlite3_stmt* s = w.op == Op::Put ? put : w.op == Op::Add ? add : w.op == Op::Max ? max : w.op == Op::Take ? take : lower;
    sqlite3_bind_text(s, 1, w.key.data(), int(w.key.size()), SQLITE_STATIC);
    sqlite3_bind_int(s, 2, w.arg);
    if (w.op == Op::Lower) {
      sqlite3_bind_int(s, 3, w.lo);
      sqlite3_bind_int(s, 4, w.hi);
    }
    row = false;
    value = 0;
    int rc = Retry(budgetMs, [&] {
      int r = sqlite3_step(s);
      row = r == SQLITE_ROW;
      if (row) {
        value = Convert(s, w.key);
        r = sqlite3_step(s);  // the change commits as the statement finishes
      }
      if (r != SQLITE_DONE) sqlite3_reset(s);
      return r;
    });
    if (rc != SQLITE_DONE) lastError = Error(rc);
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    if (rc == SQLITE_DONE && row && w.op == Op::Lower && !InsertBytes(w.bytesKey, w.bytes, rc)) return rc;
    return rc;
  }

  int Exec(const char* sql, int budgetMs) {
    int rc = Retry(budgetMs, [&] { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); });
    if (rc != SQLITE_OK) lastError = Error(rc);
    return rc;
  }

  // What a write leaves, worked out on what this run sees; false when it
  // changes nothing (a take of more than there is, a time no better).
  bool Foresee(const Pending& w, int32_t& value) {
    int32_t base = 0;
    const bool had = Lookup(w.key, base);
    constexpr int64_t lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
    switch (w.op) {
      case Op::Put: value = w.arg; return true;
      case Op::Add: value = int32_t(std::clamp<int64_t>(int64_t(base) + w.arg, lo, hi)); return true;
      case Op::Max: value = had ? std::max(base, w.arg) : w.arg; return true;
      case Op::Take:
        if (!had || base < w.arg) return false;
        value = base - w.arg;
        return true;
      case Op::Lower:
        if (had && base >= w.lo && base <= w.hi && base <= w.arg) return false;
        value = w.arg;
        return true;
    }
    return false;
  }

  // Keeps a write the busy file could not take; reads see it at once.
  bool Queue(Pending w, int32_t& value) {
    if (!Foresee(w, value)) {
      value = Current(w.key);
      return false;
    }
    if (!busyLogged) {
      Log::Write("Preference store " + path + " is busy (" + lastError +
                 ": another program holds its write lock); changes are kept and written when it frees");
      busyLogged = true;
    }
    pendingValues[w.key] = value;
    if (w.op == Op::Lower) pendingBytes[w.bytesKey] = w.bytes;
    pending.push_back(std::move(w));
    return true;
  }

  // Writes what was kept, in order and in one transaction; each goes in as
  // its statement would have (a take the file no longer allows, as another
  // instance spent it meanwhile, takes nothing). False while the file is
  // still busy.
  bool Flush(int budgetMs) {
    if (pending.empty()) return true;
    if (!put) return false;
    // The lock is waited for as long as the caller can spare (Tick: not at all).
    sqlite3_busy_timeout(db, budgetMs);
    struct Restore {
      sqlite3* db;
      ~Restore() { sqlite3_busy_timeout(db, kFrameBusyMs); }
    } restore{db};
    int rc = Exec("BEGIN IMMEDIATE", budgetMs);
    if (IsBusy(rc)) return false;
    size_t dropped = 0;
    for (size_t i = 0; rc == SQLITE_OK && i < pending.size(); ++i) {
      bool row = false;
      int32_t value = 0;
      int r = Execute(pending[i], row, value, budgetMs);
      if (r != SQLITE_DONE) rc = r;
      else if (pending[i].op == Op::Take && !row) ++dropped;
    }
    if (rc == SQLITE_OK) rc = Exec("COMMIT", budgetMs);
    if (rc != SQLITE_OK) {
      const std::string why = lastError;
      sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
      if (IsBusy(rc)) return false;
      // The file refuses them for another reason (a full disk): this run keeps them.
      Refused("kept changes", why);
      for (auto& [k, v] : pendingValues) memory[k] = v;
      pending.clear();
      pendingValues.clear();
      pendingBytes.clear();
      Notice();
      return false;
    }
    AfterCommit();
    Log::Write("Preference store " + path + " is free again: " + std::to_string(pending.size() - dropped) +
               " kept changes written" +
               (dropped ? "; " + std::to_string(dropped) + " spending found too little left, another instance spent it" : ""));
    for (auto& [k, v] : pendingValues) clampLogged.erase(k);
    pending.clear();
    pendingValues.clear();
    pendingBytes.clear();
    busyLogged = false;
    return true;
  }

  // One write, by the rules: to the file at once when it can take it, kept
  // in order while it is busy, kept for the run when it refuses. `value` is
  // what the key holds after it; false when it changed nothing.
  bool Write(Pending w, int32_t& value) {
    if (!put || memory.count(w.key)) return Fallback(w, value);
    if (!Flush(kFrameBusyMs) && !pending.empty()) return Queue(std::move(w), value);
    bool row = false;
    int rc = SQLITE_DONE;
    if (w.op == Op::Lower && !inTransaction) {
      rc = Exec("BEGIN IMMEDIATE", kFrameBusyMs);
      if (rc == SQLITE_OK) {
        rc = Execute(w, row, value, kFrameBusyMs);
        if (rc == SQLITE_DONE) rc = Exec("COMMIT", kFrameBusyMs) == SQLITE_OK ? SQLITE_DONE : SQLITE_ERROR;
        if (rc != SQLITE_DONE) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
      }
    } else {
      rc = Execute(w, row, value, kFrameBusyMs);
    }
    if (rc == SQLITE_DONE) {
      if (row) Kept(w.key, value);
      else value = Current(w.key);
      return row;
    }
    if (IsBusy(rc) && !inTransaction) return Queue(std::move(w), value);
    Refused(w.op == Op::Lower ? w.bytesKey : w.key, lastError);
    return Fallback(w, value);
  }

  // The file cannot take it: this run keeps it (the bytes are dropped).
  bool Fallback(const Pending& w, int32_t& value) {
    if (!Foresee(w, value)) {
      value = Current(w.key);
      return false;
    }
    memory[w.key] = value;
    if (inTransaction) written[w.key] = value;
    Notice();
    return w.op != Op::Lower;
  }

  int32_t Current(const std::string& key) const {
    int32_t v = 0;
    Lookup(key, v);
    return v;
  }

  std::optional<std::vector<uint8_t>> ReadBytes(const std::string& key) const {
    if (auto it = pendingBytes.find(key); it != pendingBytes.end()) return it->second;
    if (!db) return std::nullopt;
    sqlite3_stmt* st = nullptr;
    // No table yet simply means nothing was ever written. The size and type
    // come first, without reading the value.
    if (sqlite3_prepare_v2(db, "SELECT typeof(v), length(v) FROM blobs WHERE k = ?1", -1, &st, nullptr) != SQLITE_OK)
      return std::nullopt;
    sqlite3_bind_text(st, 1, key.data(), int(key.size()), SQLITE_STATIC);
    int rc = Retry(kFrameBusyMs, [&] { return sqlite3_step(st); });
    const bool found = rc == SQLITE_ROW;
    const bool blob = found && std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))) == "blob";
    const int64_t bytes = found ? sqlite3_column_int64(st, 1) : 0;
    sqlite3_finalize(st);
    if (!found) {
      if (rc != SQLITE_DONE) Log::Write("Preference store " + path + ": reading " + key + " failed: " + Error(rc));
      return std::nullopt;
    }
    if (!blob || bytes > kMaxBytes) {
      if (clampLogged.insert(key).second)
        Log::Write("Preference " + key + " holds " +
                   (blob ? std::to_string(bytes) + " bytes, more than a stored byte string may have (" +
                               std::to_string(kMaxBytes) + ")"
                         : std::string("no byte string")) +
                   "; ignored");
      return std::nullopt;
    }
    std::optional<std::vector<uint8_t>> out;
    if (sqlite3_prepare_v2(db, "SELECT v FROM blobs WHERE k = ?1", -1, &st, nullptr) != SQLITE_OK) return std::nullopt;
    sqlite3_bind_text(st, 1, key.data(), int(key.size()), SQLITE_STATIC);
    if (Retry(kFrameBusyMs, [&] { return sqlite3_step(st); }) == SQLITE_ROW && sqlite3_column_type(st, 0) == SQLITE_BLOB &&
        sqlite3_column_bytes(st, 0) <= kMaxBytes) {
      auto* p = static_cast<const uint8_t*>(sqlite3_column_blob(st, 0));
      out.emplace(p, p + sqlite3_column_bytes(st, 0));
    }
    sqlite3_finalize(st);
    return out;
  }

  bool InsertBytes(const std::string& key, const std::vector<uint8_t>& bytes, int& rc) {
    rc = sqlite3_exec(db, "CREATE TABLE IF NOT EXISTS blobs(k TEXT PRIMARY KEY, v BLOB NOT NULL) WITHOUT ROWID",
                      nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    if (rc == SQLITE_OK)
      rc = sqlite3_prepare_v2(db, "INSERT INTO blobs(k, v) VALUES(?1, ?2) ON CONFLICT(k) DO UPDATE SET v = excluded.v",
                              -1, &st, nullptr);
    if (rc == SQLITE_OK) {
      sqlite3_bind_text(st, 1, key.data(), int(key.size()), SQLITE_STATIC);
      // An empty vector has no data pointer, which SQLite would take for NULL.
      if (bytes.empty())
        sqlite3_bind_zeroblob(st, 2, 0);
      else
        sqlite3_bind_blob(st, 2, bytes.data(), int(bytes.size()), SQLITE_STATIC);
      rc = sqlite3_step(st);
    }
    if (rc != SQLITE_DONE && rc != SQLITE_OK) lastError = Error(rc);
    sqlite3_finalize(st);
    return rc == SQLITE_DONE;
  }

  bool Atomically(const std::function<bool()>& body) {
    if (!put || inTransaction) return body();
    int rc = Flush(kFrameBusyMs) ? Exec("BEGIN IMMEDIATE", kFrameBusyMs) : SQLITE_BUSY;
    if (IsBusy(rc)) {
      // A body reads and writes as one: it cannot be kept for later the way
      // single writes are, and waiting would stop the frame. It does not run.
      Log::Write("Preference store " + path + " is busy (" + (lastError.empty() ? "database is locked" : lastError) +
                 ": another program holds its write lock); a purchase waits until it frees");
      return false;
    }
    if (rc != SQLITE_OK) {
      Refused("a transaction", lastError);
      return body();
    }
    inTransaction = true;
    written.clear();
    memoryBefore = memory;
    const bool keep = body();
    inTransaction = false;
    if (keep) rc = Exec("COMMIT", kOpenBusyMs);
    if (keep && rc == SQLITE_OK) {
      AfterCommit();
      return true;
    }
    const std::string why = lastError;
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    memory = memoryBefore;
    if (keep) {
      // The file refused the whole: this run keeps it.
      Refused("a transaction", why);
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
  if (!parent.empty()) fs::create_directories(parent, ec);

  auto unusable = [&](const std::string& used) {
    if (used == ":memory:") return false;
    std::string what = NotARegularFile(used);
    if (what.empty()) return false;
    Log::Write("Preference store " + used + " cannot be used (" + what +
               "); settings are kept in memory for this run only");
    impl_->Notice();
    return true;
  };
  if (unusable(path)) return;
  std::string why;
  FileIdentity found = FileIdentity::Of(path);
  OpenResult r = impl_->Open(why);
  if (r == OpenResult::Foreign) {
    impl_->path = path + ".meadowdash.db";
    Log::Write("Preference store " + path + " belongs to another program (" + why + "); left as it is, using " +
               impl_->path);
    if (unusable(impl_->path)) return;
    found = FileIdentity::Of(impl_->path);
    r = impl_->Open(why);
    if (r == OpenResult::Foreign) r = OpenResult::Failed;
  }
  const std::string& used = impl_->path;
  // Several starts may find one unreadable file: one moves it aside, the
  // others open the fresh store it made.
  for (int attempt = 0; r == OpenResult::Unreadable && attempt < 3; ++attempt) {
    std::string aside, moveWhy;
    const Impl::Aside moved = impl_->MoveAside(found, aside, moveWhy);
    if (moved == Impl::Aside::Failed) {
      Log::Write("Preference store " + used + " was not readable (" + why + ") and could not be moved aside (" +
                 moveWhy + "); settings are kept in memory for this run only");
      impl_->Notice();
      return;
    }
    if (moved == Impl::Aside::Moved) Log::Write("Preference store " + used + " was not readable; moved aside to " + aside);
    found = FileIdentity::Of(used);
    r = impl_->Open(why);
  }
  // A start that finds the journal of a store another start is making
  // removed under it (both came to a fresh file at once) fails with this
  // error; it is over as soon as the other start's first write is.
  for (int attempt = 0; r == OpenResult::Unwritable && impl_->lastExtended == SQLITE_IOERR_DELETE_NOENT && attempt < 5;
       ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    r = impl_->Open(why);
  }
  if (r == OpenResult::Unwritable && fs::exists(used, ec)) {
    std::string roWhy;
    if (impl_->OpenReadOnly(roWhy)) {
      Log::Write("Preference store " + used + " cannot be written (" + why +
                 "); progress is read from it and this run's changes are kept in memory");
      impl_->Notice();
      return;
    }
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

void PreferenceStore::Write(const std::string& key, int32_t value) {
  int32_t v = 0;
  impl_->Write(Impl::Pending::Of(Impl::Op::Put, key, value), v);
}

int32_t PreferenceStore::Add(const std::string& key, int32_t delta) {
  int32_t v = 0;
  impl_->Write(Impl::Pending::Of(Impl::Op::Add, key, delta), v);
  return v;
}

int32_t PreferenceStore::WriteMax(const std::string& key, int32_t value) {
  int32_t v = 0;
  impl_->Write(Impl::Pending::Of(Impl::Op::Max, key, value), v);
  return v;
}

bool PreferenceStore::Take(const std::string& key, int32_t amount) {
  if (amount <= 0) return false;
  int32_t v = 0;
  return impl_->Write(Impl::Pending::Of(Impl::Op::Take, key, amount), v);
}

bool PreferenceStore::Atomically(const std::function<bool()>& body) { return impl_->Atomically(body); }

std::optional<std::vector<uint8_t>> PreferenceStore::ReadBytes(const std::string& key) const {
  return impl_->ReadBytes(key);
}

bool PreferenceStore::WriteWithBytes(const std::string& key, int32_t value, const std::string& bytesKey,
                                     const std::vector<uint8_t>& bytes) {
  int32_t v = 0;
  return impl_->Write({Impl::Op::Lower, key, value, bytesKey, bytes, 1, 0}, v);
}

bool PreferenceStore::WriteLowerWithBytes(const std::string& key, int32_t value, const std::string& bytesKey,
                                          const std::vector<uint8_t>& bytes, int32_t validFrom, int32_t validTo) {
  int32_t v = 0;
  return impl_->Write({Impl::Op::Lower, key, value, bytesKey, bytes, validFrom, validTo}, v);
}

void PreferenceStore::Tick() {
  if (impl_->pending.empty() || ++impl_->ticks % kRetrySteps != 0) return;
  impl_->Flush(0);
}

bool PreferenceStore::busy() const { return !impl_->pending.empty(); }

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
bool Prefs::SetIntLowerWithBytes(const std::string& key, int32_t value, const std::string& bytesKey,
                                 const std::vector<uint8_t>& bytes, int32_t validFrom, int32_t validTo) {
  if (gCurrent) return gCurrent->WriteLowerWithBytes(key, value, bytesKey, bytes, validFrom, validTo);
  Log::Write("Preference " + key + " not saved: no preference store in use");
  return false;
}
bool Prefs::Atomically(const std::function<bool()>& body) { return gCurrent ? gCurrent->Atomically(body) : body(); }

}  // namespace plat
