#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace plat {

// Persistent map from string keys to 32-bit signed integers: the player's
// progress and settings. Every write is committed before Write returns, so a
// crash or kill of the game keeps it. Not thread-safe: use from the game thread.
class PreferenceStore {
 public:
  // Opens or creates the store file, creating missing parent folders, and
  // waits for another instance that holds it busy. Only a regular file is
  // opened: a FIFO, socket, device or folder there (or beside it, as its
  // write-ahead log) leaves the store in memory, with a line. A file that is not a
  // readable store (not a database, corrupt) is moved aside to
  // "<path>.corrupt-<YYYYMMDD-HHMMSS>" (with a counter when that name is
  // taken; never deleted), one log line says so, and a fresh store takes its
  // place; of several starts finding it so at once, one moves it and the
  // others open the store it made. A database of another program (tables
  // other than ours, ours of another shape or without NOT NULL, or a view by
  // the name of one) is left untouched: the store lives beside it in
  // "<path>.meadowdash.db", and one log line says so. A store that cannot be
  // written (read-only file or folder, full disk) is opened read-only, so
  // progress still shows, and writes are kept in memory for this run. When no
  // file can be used at all the store keeps values in memory for this run
  // only. Either way one log line says so and notice() tells the player.
  explicit PreferenceStore(const std::string& path);
  ~PreferenceStore();
  PreferenceStore(const PreferenceStore&) = delete;
  PreferenceStore& operator=(const PreferenceStore&) = delete;

  // Value of a key; 0 (or the fallback) when it was never written or cannot be
  // read. A stored value outside int32 range (written by another tool) is
  // clamped, with one log line per key.
  int32_t Read(const std::string& key) const;
  int32_t Read(const std::string& key, int32_t fallback) const;
  bool Has(const std::string& key) const;
  // Stores the value and commits at once. Any key text is fine, it is never
  // part of SQL. When the file refuses the write (read-only, locked too long)
  // one log line says so and the value is kept in memory for this run.
  void Write(const std::string& key, int32_t value);
  // Adds delta to the stored value (0 when absent) in one statement, so
  // instances sharing the file add up exactly; the sum saturates at the int32
  // limits instead of wrapping. Returns the value now stored.
  int32_t Add(const std::string& key, int32_t delta);
  // Stores value unless the stored one is already greater (a best score), in
  // one statement. Returns the value now stored.
  int32_t WriteMax(const std::string& key, int32_t value);
  // Takes amount (> 0) from the stored value when it holds at least that
  // much, in one statement; false, changing nothing, when it holds less.
  bool Take(const std::string& key, int32_t amount);
  // Runs body as one transaction that other instances wait for: its reads see
  // no other writer and its writes are kept together. A false return rolls
  // them back. Returns what body returned. Not nested.
  bool Atomically(const std::function<bool()>& body);

  // Byte strings beside the integers (a recorded path, say), in a table of
  // their own made on the first write. Empty optional when absent or unreadable.
  std::optional<std::vector<uint8_t>> ReadBytes(const std::string& key) const;
  // Byte strings past 4 MiB, or values that are none, are refused (one log
  // line) before they are read.
  // Writes an integer and a byte string in one transaction: both or neither.
  // False (one log line) when the file refused it; the integer is then kept
  // in memory for this run, the bytes are dropped.
  bool WriteWithBytes(const std::string& key, int32_t value, const std::string& bytesKey,
                      const std::vector<uint8_t>& bytes);
  // A best time with what goes with it: writes value and bytes, in one
  // statement and one transaction, unless the stored value is one of
  // validFrom..validTo and no greater, so of two instances finishing at once
  // the faster keeps its time and its bytes whatever the order. True when
  // they went in (or were kept to go in).
  bool WriteLowerWithBytes(const std::string& key, int32_t value, const std::string& bytesKey,
                           const std::vector<uint8_t>& bytes, int32_t validFrom, int32_t validTo);

  // While another program holds the file's write lock no write waits for it
  // longer than a few milliseconds: writes are kept in order (reads see
  // them) and made, together, when the lock frees. Tick, once a step, tries
  // again every few steps without waiting; closing the store waits for the
  // lock as opening does.
  void Tick();
  // True while kept writes wait for the lock.
  bool busy() const;

  const std::string& path() const;
  // False when the store fell back to memory only.
  bool persistent() const;
  // False when writes cannot reach the file (memory only or read-only).
  bool writable() const;
  // What to tell the player about saving, once: set when the store cannot
  // keep this run's changes, cleared by the first call.
  std::optional<std::string> TakeNotice();

  // The user's store: $XDG_DATA_HOME/meadowdash/prefs.db, else
  // $HOME/.local/share/meadowdash/prefs.db, else ./meadowdash-prefs.db.
  static std::string DefaultPath();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The store the running game uses. The application sets it at start and
// clears it before destroying the store; game code reads and writes through
// these calls.
class Prefs {
 public:
  // nullptr: reads give 0 or the fallback, each write is dropped with a log line.
  static void Use(PreferenceStore* store);
  static PreferenceStore* Current();
  static int32_t GetInt(const std::string& key);
  static int32_t GetInt(const std::string& key, int32_t fallback);
  static void SetInt(const std::string& key, int32_t value);
  // As PreferenceStore::Add, WriteMax, Take and Atomically. Without a store
  // nothing is kept: Add and SetIntMax give 0, Take false, and Atomically
  // runs body as it is.
  static int32_t AddInt(const std::string& key, int32_t delta);
  static int32_t SetIntMax(const std::string& key, int32_t value);
  static bool TakeInt(const std::string& key, int32_t amount);
  static bool Atomically(const std::function<bool()>& body);
  static bool HasKey(const std::string& key);
  static std::optional<std::vector<uint8_t>> GetBytes(const std::string& key);
  static bool SetIntWithBytes(const std::string& key, int32_t value, const std::string& bytesKey,
                              const std::vector<uint8_t>& bytes);
  static bool SetIntLowerWithBytes(const std::string& key, int32_t value, const std::string& bytesKey,
                                   const std::vector<uint8_t>& bytes, int32_t validFrom, int32_t validTo);
};

}  // namespace plat
