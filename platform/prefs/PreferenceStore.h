#pragma once
#include <cstdint>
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
  // Opens or creates the store file, creating missing parent folders. A file
  // that is not a readable store (not a database, corrupt, or a table of
  // another shape) is moved aside to "<path>.corrupt-<YYYYMMDD-HHMMSS>" (with
  // a counter when that name is taken; never deleted), one log line says so,
  // and a fresh store takes its place. When no file can be used at all the
  // store keeps values in memory for this run only and logs one line.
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

  // Byte strings beside the integers (a recorded path, say), in a table of
  // their own made on the first write. Empty optional when absent or unreadable.
  std::optional<std::vector<uint8_t>> ReadBytes(const std::string& key) const;
  // Writes an integer and a byte string in one transaction: both or neither.
  // False (one log line) when the file refused it; the integer is then kept
  // in memory for this run, the bytes are dropped.
  bool WriteWithBytes(const std::string& key, int32_t value, const std::string& bytesKey,
                      const std::vector<uint8_t>& bytes);

  const std::string& path() const;
  // False when the store fell back to memory only.
  bool persistent() const;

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
  static bool HasKey(const std::string& key);
  static std::optional<std::vector<uint8_t>> GetBytes(const std::string& key);
  static bool SetIntWithBytes(const std::string& key, int32_t value, const std::string& bytesKey,
                              const std::vector<uint8_t>& bytes);
};

}  // namespace plat
