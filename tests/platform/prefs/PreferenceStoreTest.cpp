#include "platform/prefs/PreferenceStore.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "platform/core/Log.h"
#include "tests/support/HeldStoreLock.h"

namespace fs = std::filesystem;

namespace plat {
namespace {

class PreferenceStoreTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = testing::TempDir() + "/prefs-XXXXXX";
    // mkdtemp writes the chosen name over the X characters in place, so dir_ can be taken from
    // tmpl only afterwards.
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    path_ = dir_ + "/sub/prefs.db";  // parent folder does not exist yet
    // The captured log outlives a single test; the tests count its lines from here.
    Log::ClearCapture();
  }
  void TearDown() override {
    // With an error_code a failed removal is ignored instead of throwing out of TearDown.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // Binary mode keeps comparisons exact to the byte. A file that cannot be opened reads as an
  // empty string.
  static std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // Replaces the whole content. The parent folder must exist, or nothing is written and no error
  // is reported.
  static void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  // Other programs may touch the file; this stands in for them.
  static void Sql(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    // A failed assert returns from this helper only; the calling test goes on.
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
  }
  // "<path>.corrupt-YYYYMMDD-HHMMSS", optionally followed by "-<counter>".
  bool IsAsideName(const std::string& name) const {
    const std::string prefix = path_ + ".corrupt-";
    if (name.rfind(prefix, 0) != 0) return false;
    std::string rest = name.substr(prefix.size());
    // True when n characters exist from that position and all are ASCII digits. The length is
    // tested first, so the iterators stay within the string.
    auto digits = [&](size_t from, size_t n) {
      if (rest.size() < from + n) return false;
      return std::all_of(rest.begin() + from, rest.begin() + from + n, [](char c) { return c >= '0' && c <= '9'; });
    };
    // The stamp takes 15 characters: digits at 0 to 7, a dash at 8, digits at 9 to 14. Only the
    // form is checked, so a month of 99 would pass.
    if (!digits(0, 8) || rest.size() < 15 || rest[8] != '-' || !digits(9, 6)) return false;
    // A counter needs at least one digit: "-1" makes 17 characters and passes, a bare "-" makes 16
    // and does not.
    return rest.size() == 15 || (rest[15] == '-' && rest.size() > 16 && digits(16, rest.size() - 16));
  }
  std::vector<std::string> AsideFiles() const {
    std::vector<std::string> found;
    // The iterator throws if the folder is missing, so call this only once a store or the test has
    // made it.
    for (const auto& e : fs::directory_iterator(fs::path(path_).parent_path()))
      if (e.path().filename().string().find(".corrupt-") != std::string::npos) found.push_back(e.path().string());
    std::sort(found.begin(), found.end());
    return found;
  }

  // Runs `child` in `n` forked processes at once and waits for them all;
  // each reports success through its exit status.
  static void InProcesses(int n, const std::function<bool(int)>& child) {
    // SQLite connections must not be carried across a fork, so callers close their stores first
    // and each child opens its own.
    std::vector<pid_t> pids;
    for (int i = 0; i < n; ++i) {
      pid_t pid = fork();
      ASSERT_GE(pid, 0);
      // _exit keeps the child from running on into the rest of the test, where its TearDown would
      // delete the folder the others still use.
      if (pid == 0) _exit(child(i) ? 0 : 1);
      pids.push_back(pid);
    }
    // Waiting begins only after all children were started; waiting inside the first loop would run
    // them one by one.
    for (pid_t pid : pids) {
      int status = 0;
      ASSERT_EQ(waitpid(pid, &status, 0), pid);
      // A child ended by a signal has no exit status, so it counts as failed too.
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
  }

  // A captured log line holds this text.
  static bool Said(const std::string& part) {
    for (const std::string& l : Log::Captured())
      if (l.find(part) != std::string::npos) return true;
    return false;
  }

  std::string dir_, path_;
};

TEST_F(PreferenceStoreTest, MissingKeyGivesZeroOrFallback) {
  PreferenceStore store(path_);
  EXPECT_TRUE(store.persistent());
  EXPECT_EQ(store.path(), path_);
  EXPECT_EQ(store.Read("never"), 0);
  EXPECT_EQ(store.Read("never", -5), -5);
  EXPECT_FALSE(store.Has("never"));
  store.Write("zero", 0);
  EXPECT_TRUE(store.Has("zero"));
  EXPECT_EQ(store.Read("zero", 9), 0);  // a stored 0 is not "missing"
  // A missing key is an ordinary case and logs nothing.
  EXPECT_TRUE(Log::Captured().empty());
}

// Keys that differ only in quoting, case or trailing space must stay distinct:
// any SQL built from key text, or any trimming, would merge or break them.
TEST_F(PreferenceStoreTest, KeysAndValuesSurviveVerbatimAcrossRestart) {
  // The last two keys belong together: handled as a C string, the 8-byte key would be cut at its
  // zero byte and become "nul", so that 8 would replace 7.
  const std::pair<std::string, int32_t> entries[] = {
      {"HighScore", INT32_MAX},
      {"highscore", INT32_MIN},
      {"highscore ", -1},
      {"it's", 1},
      {"it''s", 2},
      {"say \"hi\"", 3},
      {"'); DROP TABLE prefs;--", 4},
      {"Ebene 1 – Wiese ✿ 草原", 5},
      {"", 6},
      {std::string("nul\0byte", 8), 7},
      {"nul", 8},
  };
  {
    PreferenceStore store(path_);
    for (const auto& [k, v] : entries) store.Write(k, v);
    for (const auto& [k, v] : entries) EXPECT_EQ(store.Read(k), v) << k;
  }
  PreferenceStore reopened(path_);
  ASSERT_TRUE(reopened.persistent());
  // 99 is none of the stored values, so a lost key cannot pass for a found one.
  for (const auto& [k, v] : entries) EXPECT_EQ(reopened.Read(k, 99), v) << k;
  EXPECT_TRUE(Log::Captured().empty());
}

TEST_F(PreferenceStoreTest, OverwriteKeepsLastValue) {
  {
    PreferenceStore store(path_);
    store.Write("Coins", 10);
    store.Write("Coins", 25);
    EXPECT_EQ(store.Read("Coins"), 25);
  }
  // The first store is closed by now, so 25 can only come from the file.
  PreferenceStore reopened(path_);
  EXPECT_EQ(reopened.Read("Coins"), 25);
}

// Every write must be committed when Write returns: a game killed right after
// stays consistent without any shutdown path running.
TEST_F(PreferenceStoreTest, WritesSurviveKillNine) {
  // The child uses the pipe to say that all its writes have returned; killing it earlier would
  // prove nothing.
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    close(fds[0]);
    PreferenceStore store(path_);
    for (int i = 1; i <= 50; ++i) store.Write("Progress", i);
    store.Write("Unlocked", 3);
    char ok = store.persistent() ? 'y' : 'n';
    if (write(fds[1], &ok, 1) != 1) _exit(1);
    // The child stays here until it is killed, so the store's destructor does not run. The loop is
    // needed because pause returns after a handled signal.
    for (;;) pause();
  }
  // While the parent held this end open, a child that died early would leave the read below
  // waiting forever instead of returning 0.
  close(fds[1]);
  char ok = 0;
  ASSERT_EQ(read(fds[0], &ok, 1), 1);
  close(fds[0]);
  EXPECT_EQ(ok, 'y');
  ASSERT_EQ(kill(pid, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  // Confirms that the kill ended the child, not an exit of its own that might have closed the
  // store.
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

  PreferenceStore store(path_);
  EXPECT_TRUE(store.persistent());
  EXPECT_EQ(store.Read("Progress"), 50);
  EXPECT_EQ(store.Read("Unlocked"), 3);
}

// Counts saturate instead of wrapping, whatever the stored value looks like,
// in the file and in the memory-only store alike.
TEST_F(PreferenceStoreTest, AddSaturatesAndKeepMaxAndTakeCompareInOneStep) {
  struct Case {
    const char* stored;  // SQL literal, nullptr: no row
    const char* op;
    int32_t arg;
    int32_t result;  // value returned (Take: 1 when taken)
    int32_t after;
  };
  // Examples: 2147483640 plus 100 stops at INT32_MAX, and 'abc' counts as 0, so adding 3 gives 3.
  // Taking 3 from 3 leaves 0; taking 3 from 2 is refused and leaves 2, and taking 0 is refused as
  // well.
  const Case cases[] = {
      {nullptr, "add", 5, 5, 5},
      {"2147483647", "add", 1, INT32_MAX, INT32_MAX},
      {"2147483640", "add", 100, INT32_MAX, INT32_MAX},
      {"-2147483648", "add", -1, INT32_MIN, INT32_MIN},
      {"5000000000", "add", 1, INT32_MAX, INT32_MAX},
      {"'abc'", "add", 3, 3, 3},
      {"9", "add", -4, 5, 5},
      {nullptr, "max", 7, 7, 7},
      {"250", "max", 299, 299, 299},
      {"299", "max", 250, 299, 299},
      {"'abc'", "max", 1, 1, 1},
      {"3", "take", 3, 1, 0},
      {"2", "take", 3, 0, 2},
      {nullptr, "take", 1, 0, 0},
      {"-2147483648", "take", 1, 0, INT32_MIN},
      {"5", "take", 0, 0, 5},
  };
  for (bool file : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.op) + " " + std::to_string(c.arg) + " on " + (c.stored ? c.stored : "none") +
                   (file ? " (file)" : " (memory)"));
      // Each case starts from a new file, so no row 'n' is left from the case before.
      fs::remove_all(fs::path(path_).parent_path());
      { PreferenceStore(path_).Write("seed", 0); }
      // Plain SQL, because Write takes a 32-bit integer and could not store 'abc' or 5000000000.
      // The seed store above has made the table by now.
      if (c.stored) Sql(path_, std::string("INSERT INTO prefs VALUES('n', ") + c.stored + ")");
      std::string blocker = dir_ + "/file";
      WriteBytes(blocker, "x");
      // Its parent is a regular file, so this store cannot create a database and works from
      // memory.
      PreferenceStore memoryOnly(blocker + "/prefs.db");
      PreferenceStore onFile(path_);
      // The memory store gets the value as Read gives it: 5000000000 arrives as INT32_MAX, 'abc'
      // as 0.
      if (!file && c.stored) memoryOnly.Write("n", onFile.Read("n"));
      PreferenceStore& store = file ? onFile : memoryOnly;
      // Makes sure that the case runs on the intended kind of store.
      ASSERT_EQ(store.writable(), file);
      int32_t r = std::string(c.op) == "add" ? store.Add("n", c.arg)
                  : std::string(c.op) == "max" ? store.WriteMax("n", c.arg)
                                               : int32_t(store.Take("n", c.arg));
      EXPECT_EQ(r, c.result);
      EXPECT_EQ(store.Read("n"), c.after);
      if (file) {
        // A second connection sees only committed data, even though onFile is still open.
        EXPECT_EQ(PreferenceStore(path_).Read("n"), c.after) << "committed";
      }
    }
  }
}

// Instances sharing the file each add and spend; no change of one is lost
// to another's read-add-write.
TEST_F(PreferenceStoreTest, ProcessesSharingTheStoreAddUpExactly) {
  { PreferenceStore(path_).Write("carrot", 0); }
  constexpr int kProcesses = 6, kAdds = 300;
  InProcesses(kProcesses, [&](int i) {
    PreferenceStore store(path_);
    // A child that had fallen back to memory would count for itself alone, so it reports failure
    // at once.
    if (!store.writable()) return false;
    for (int n = 0; n < kAdds; ++n) {
      store.Add("carrot", 1);
      // Child i offers i * 1000 to i * 1000 + 299, so the highest offer of all is 5299, from the
      // last child.
      store.WriteMax("best", i * 1000 + n);
      // A purchase: the price test and both writes in one transaction.
      if (n % 10 == 0)
        store.Atomically([&] {
          // Returning false ends the transaction without a purchase. The test and both writes
          // share it, so no other process can spend the same three in between.
          if (store.Read("carrot") < 3) return false;
          store.Write("carrot", store.Read("carrot") - 3);
          store.Write("items", store.Read("items") + 1);
          return true;
        });
    }
    return true;
  });
  PreferenceStore store(path_);
  // Holds for any number of purchases: 100 items, for example, leave 1800 - 300 = 1500. A lost add
  // or a half-done purchase would break the sum.
  EXPECT_EQ(store.Read("carrot") + 3 * store.Read("items"), kProcesses * kAdds);
  // Without a single purchase the sum above would hold while testing only the adds.
  EXPECT_GT(store.Read("items"), 0);
  EXPECT_EQ(store.Read("best"), (kProcesses - 1) * 1000 + kAdds - 1);
}

TEST_F(PreferenceStoreTest, AtomicallyRollsBackWhenTheBodySaysNo) {
  PreferenceStore store(path_);
  store.Write("carrot", 10);
  // The body changes one existing key and creates another; the rollback must restore the first and
  // remove the second altogether, not leave it at 0.
  EXPECT_FALSE(store.Atomically([&] {
    store.Write("carrot", 0);
    store.Add("items", 1);
    return false;
  }));
  EXPECT_EQ(store.Read("carrot"), 10);
  EXPECT_FALSE(store.Has("items"));
  // Take and Add open no separate commit here: 10 - 4 = 6 and the first item become visible
  // together.
  EXPECT_TRUE(store.Atomically([&] { return store.Take("carrot", 4) && store.Add("items", 1) == 1; }));
  PreferenceStore reopened(path_);
  EXPECT_EQ(reopened.Read("carrot"), 6);
  EXPECT_EQ(reopened.Read("items"), 1);
}

// Instances starting together on a new store (one of them makes the file
// and switches its journal mode) while another holds a long write: each
// waits its turn instead of falling back to memory.
TEST_F(PreferenceStoreTest, StartsWaitForABusyStore) {
  using Clock = std::chrono::system_clock;
  const auto start = Clock::now() + std::chrono::milliseconds(150);
  constexpr int kProcesses = 8;
  InProcesses(kProcesses + 1, [&](int i) {
    std::this_thread::sleep_until(start);
    if (i == kProcesses) {
      // Another instance's write that takes a while.
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      PreferenceStore store(path_);
      // A purchase does not wait for the lock (it would hold up a frame): one
      // that finds a starting instance's lock is refused, and the player
      // presses again.
      for (int tries = 0; tries < 500; ++tries) {
        if (store.Atomically([&] {
              store.Add("starts", 1);
              std::this_thread::sleep_for(std::chrono::milliseconds(300));
              return true;
            }))
          return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
      return false;
    }
    PreferenceStore store(path_);
    return store.writable() && !store.TakeNotice() && store.Add("starts", 1) > 0;
  });
  EXPECT_EQ(PreferenceStore(path_).Read("starts"), kProcesses + 1);
}

// A store that cannot be written at start (a full disk, here: no file may
// grow; a read-only folder; a read-only file): what was saved still shows,
// this run's changes stay in memory, the file is untouched and the player is
// told once.
TEST_F(PreferenceStoreTest, UnwritableStoreIsReadAndKeepsChangesInMemory) {
  // Permissions do not stop root: the child then runs as nobody.
  auto asNobody = [] { return geteuid() != 0 || (setgid(65534) == 0 && setuid(65534) == 0); };
  const std::string folder = fs::path(path_).parent_path();
  // inChild runs after the fork because a lowered limit or a changed user would otherwise stay
  // with the whole test process.
  struct Case {
    const char* what;
    fs::perms folder, file;
    std::function<bool()> inChild;
  } cases[] = {
      {"full disk", fs::perms(0755), fs::perms(0644),
       [] {
         // Writing past the file size limit raises this signal, which ends the process by default.
         // Ignored, the write fails with an error instead, as on a full disk.
         signal(SIGXFSZ, SIG_IGN);
         struct rlimit none = {0, 0};
         return setrlimit(RLIMIT_FSIZE, &none) == 0;
       }},
      {"read-only folder", fs::perms(0555), fs::perms(0644), asNobody},
      {"read-only file", fs::perms(0777), fs::perms(0444), asNobody},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::error_code ec;
    // In the first round the folder does not exist yet, which the error_code absorbs. A folder
    // left read-only could not be emptied.
    fs::permissions(folder, fs::perms(0755), ec);
    fs::remove_all(folder);
    {
      PreferenceStore store(path_);
      store.Write("carrot", 42);
      store.Write("map01", 1);
    }
    // Read after the store is closed, so the file has its final bytes.
    const std::string before = ReadBytes(path_);
    // mkdtemp gives access to the owner alone; a child running as nobody must be able to get
    // through to the folder inside.
    fs::permissions(dir_, fs::perms(0755));
    fs::permissions(folder, c.folder);
    fs::permissions(path_, c.file);
    // The child inherits this empty capture, so the one line it counts is its own.
    Log::ClearCapture();
    InProcesses(1, [&](int) {
      if (!c.inChild()) return false;
      PreferenceStore store(path_);
      bool ok = !store.writable() && store.Read("carrot") == 42 && store.Read("map01") == 1;
      // The changes build on the value from the file: 42 + 1 = 43, and taking 3 below leaves 40.
      ok = ok && store.Add("carrot", 1) == 43 && store.Read("carrot") == 43;
      store.Write("map02", 1);
      ok = ok && store.Read("map02") == 1 && store.Take("carrot", 3) && store.Read("carrot") == 40;
      ok = ok && store.Atomically([&] { return store.Add("items", 1) == 1; }) && store.Read("items") == 1;
      auto notice = store.TakeNotice();
      // Taking the notice clears it, so the second call must give nothing.
      ok = ok && notice && !notice->empty() && !store.TakeNotice();
      const bool logged = Log::Captured().size() == 1 && Log::Captured()[0].find(path_) != std::string::npos &&
                          Log::Captured()[0].find("cannot be written") != std::string::npos;
      return ok && logged;
    });
    // The folder must be writable again for the store opened below and for the removal of the
    // files.
    fs::permissions(folder, fs::perms(0755));
    EXPECT_EQ(ReadBytes(path_), before);
    PreferenceStore store(path_);
    // 43 and 40 existed only in the child's memory; a new start sees the saved 42.
    EXPECT_EQ(store.Read("carrot"), 42);
    EXPECT_FALSE(store.Has("map02"));
    EXPECT_FALSE(store.TakeNotice());
  }
}

// The disk fills during the run: refused writes, purchases included, stay in
// memory for the run (reads see them), the player is told once, and what the
// file took before is kept.
TEST_F(PreferenceStoreTest, WritesRefusedLaterStayForTheRunAndAreToldOnce) {
  // Runs in a child because the lowered limit could not be relied on to be raised again for the
  // later tests.
  InProcesses(1, [&](int) {
    PreferenceStore store(path_);
    // Written while files may still grow, so this 10 is what the file keeps.
    store.Write("carrot", 10);
    bool ok = store.writable() && !store.TakeNotice();
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit none = {0, 0};
    ok = ok && setrlimit(RLIMIT_FSIZE, &none) == 0;
    store.Write("map01", 1);
    // Both the Add and the purchase are refused by the file, yet each sees the one before: 10 + 1
    // = 11, then 11 - 4 = 7.
    ok = ok && store.Add("carrot", 1) == 11;
    ok = ok && store.Atomically([&] {
      if (!store.Take("carrot", 4)) return false;
      store.Write("bunny1", 1);
      return true;
    });
    ok = ok && store.Read("carrot") == 7 && store.Read("bunny1") == 1 && store.Read("map01") == 1;
    auto notice = store.TakeNotice();
    ok = ok && notice && !store.TakeNotice();
    // Several refused writes, but one line for the run.
    return ok && Log::Captured().size() == 1 && Log::Captured()[0].find("kept for this run only") != std::string::npos;
  });
  PreferenceStore store(path_);
  EXPECT_EQ(store.Read("carrot"), 10);
  EXPECT_FALSE(store.Has("map01"));
  EXPECT_FALSE(store.Has("bunny1"));
}

TEST_F(PreferenceStoreTest, UnreadableFileIsMovedAsideAndReplaced) {
  fs::create_directories(fs::path(path_).parent_path());
  // 100 bytes is the length of an SQLite header. The second sample gets past a look at the first
  // 16 bytes and fails only on the fields after them.
  std::string header(100, '\x01');
  header.replace(0, 16, std::string("SQLite format 3\0", 16));  // right magic, broken header
  const std::string garbage[] = {std::string("not a database\0\xff\xfe garbage", 26), header};

  // Two corrupt files in a row (usually within the same second) must both be kept.
  for (size_t round = 0; round < std::size(garbage); ++round) {
    // In the second round this overwrites the working database that the first round left.
    WriteBytes(path_, garbage[round]);
    Log::ClearCapture();
    PreferenceStore store(path_);

    std::vector<std::string> files = AsideFiles();
    // The count grows by one each round, so a second file moved under the same name would be
    // noticed.
    ASSERT_EQ(files.size(), round + 1);
    size_t matches = 0;
    for (const std::string& f : files) {
      EXPECT_TRUE(IsAsideName(f)) << f;
      if (ReadBytes(f) == garbage[round]) ++matches;
    }
    EXPECT_EQ(matches, 1u) << "the garbage must be kept byte for byte";

    ASSERT_EQ(Log::Captured().size(), 1u);
    const std::string& line = Log::Captured()[0];
    EXPECT_NE(line.find(path_), std::string::npos) << line;
    EXPECT_NE(line.find(".corrupt-"), std::string::npos) << line;

    EXPECT_TRUE(store.persistent());
    // A new store holds nothing: in the second round the 7 from the first must be gone.
    EXPECT_EQ(store.Read("Coins", -1), -1);
    store.Write("Coins", 7);
    EXPECT_EQ(store.Read("Coins"), 7);
  }
  Log::ClearCapture();
  PreferenceStore reopened(path_);
  EXPECT_EQ(reopened.Read("Coins"), 7);
  // Nothing is logged now, so the replacement is a valid database and is not moved aside again.
  EXPECT_TRUE(Log::Captured().empty());
}

// Another program's database is never changed: the store lives beside it.
// A value and its byte string go in together, and a store holding byte
// strings is still ours at the next start.
TEST_F(PreferenceStoreTest, ByteStringsBesideTheValuesStayOurs) {
  const std::vector<uint8_t> path = {'M', 'D', 0, 255, 7};
  {
    PreferenceStore store(path_);
    EXPECT_FALSE(store.ReadBytes("ghost00"));
    EXPECT_TRUE(store.WriteWithBytes("bestTime00", 20550, "ghost00", path));
    // An empty byte string (a name taken back) is one too, not a failed write
    // that leaves the rest of the run in memory only.
    EXPECT_TRUE(store.WriteWithBytes("pick00", 3, "pickName00", {'A', 'n', 'n'}));
    EXPECT_TRUE(store.WriteWithBytes("pick00", 0, "pickName00", {}));
    EXPECT_TRUE(store.persistent());
    store.Write("after", 1);
  }
  Log::ClearCapture();
  PreferenceStore again(path_);
  EXPECT_EQ(again.path(), path_);
  EXPECT_TRUE(Log::Captured().empty());
  EXPECT_EQ(again.Read("bestTime00"), 20550);
  EXPECT_EQ(again.ReadBytes("ghost00"), path);
  EXPECT_FALSE(again.ReadBytes("bestTime00"));
  EXPECT_EQ(again.Read("pick00", -1), 0);
  EXPECT_EQ(again.ReadBytes("pickName00"), std::vector<uint8_t>{});
  EXPECT_EQ(again.Read("after"), 1);
}

TEST_F(PreferenceStoreTest, AnotherProgramsDatabaseIsLeftAsItIs) {
  const char* foreign[] = {
      "CREATE TABLE notes(id INTEGER PRIMARY KEY, body TEXT); INSERT INTO notes VALUES(1, 'keep');",
      "CREATE TABLE prefs(name TEXT, data BLOB); INSERT INTO prefs VALUES('a', x'00');",
      "CREATE TABLE prefs(k TEXT PRIMARY KEY, v INTEGER NOT NULL) WITHOUT ROWID; CREATE TABLE extra(x);",
      // Ours but for NOT NULL: its nulls would read as 0 and counts start again from there.
      "CREATE TABLE prefs(k TEXT PRIMARY KEY, v INTEGER); INSERT INTO prefs VALUES('carrot', NULL);",
      "CREATE TABLE t(k, v); INSERT INTO t VALUES('a', 5); CREATE VIEW prefs AS SELECT k, v FROM t;",
      // Byte strings of another shape, or a view by their name, that a best time could never be written to.
      "CREATE TABLE prefs(k TEXT PRIMARY KEY, v INTEGER NOT NULL) WITHOUT ROWID; CREATE TABLE blobs(k TEXT, v BLOB, w);",
      "CREATE TABLE prefs(k TEXT PRIMARY KEY, v INTEGER NOT NULL) WITHOUT ROWID; CREATE TABLE blobs(k TEXT, v BLOB);",
      "CREATE TABLE prefs(k TEXT PRIMARY KEY, v INTEGER NOT NULL) WITHOUT ROWID; CREATE VIEW blobs AS SELECT k, v FROM prefs;",
      // A trigger that undoes what is written.
      "CREATE TABLE prefs(k TEXT PRIMARY KEY, v INTEGER NOT NULL) WITHOUT ROWID;"
      " CREATE TRIGGER wipe AFTER INSERT ON prefs BEGIN DELETE FROM prefs; END;",
  };
  for (const char* sql : foreign) {
    SCOPED_TRACE(sql);
    fs::remove_all(fs::path(path_).parent_path());
    fs::create_directories(fs::path(path_).parent_path());
    Sql(path_, sql);
    const std::string before = ReadBytes(path_);
    Log::ClearCapture();
    {
      PreferenceStore store(path_);
      EXPECT_EQ(store.path(), path_ + ".meadowdash.db");
      EXPECT_TRUE(store.writable());
      store.Write("a", 1);
      EXPECT_EQ(store.Add("carrot", 2), 2);
    }
    EXPECT_EQ(ReadBytes(path_), before);
    EXPECT_FALSE(fs::exists(path_ + "-wal"));
    EXPECT_TRUE(AsideFiles().empty());
    ASSERT_EQ(Log::Captured().size(), 1u);
    EXPECT_NE(Log::Captured()[0].find(path_ + ".meadowdash.db"), std::string::npos) << Log::Captured()[0];
    PreferenceStore again(path_);  // the next start finds the same progress
    EXPECT_EQ(again.Read("a"), 1);
    EXPECT_EQ(again.Read("carrot"), 2);
  }
}

// Opening a FIFO blocks until something writes to it (and no signal ends
// that wait): only regular files are stores, the files beside them too.
TEST_F(PreferenceStoreTest, WhatIsNoRegularFileIsNeverOpened) {
  fs::create_directories(fs::path(path_).parent_path());
  for (const char* side : {"", "-wal", "-journal"}) {
    SCOPED_TRACE(side);
    for (const char* s : {"", "-wal", "-journal"}) fs::remove(path_ + s);
    ASSERT_EQ(mkfifo((path_ + side).c_str(), 0600), 0);
    Log::ClearCapture();
    PreferenceStore store(path_);
    EXPECT_FALSE(store.persistent());
    EXPECT_TRUE(store.TakeNotice());
    EXPECT_TRUE(Said(path_ + side + " is a FIFO, not a regular file")) << Log::Captured().front();
    store.Add("carrot", 2);
    EXPECT_EQ(store.Read("carrot"), 2);
    EXPECT_TRUE(fs::is_fifo(path_ + side));
  }
  fs::remove(path_ + "-journal");
  fs::create_directories(path_);
  Log::ClearCapture();
  PreferenceStore folder(path_);
  EXPECT_FALSE(folder.persistent());
  EXPECT_TRUE(Said(path_ + " is a folder, not a regular file"));
}

// A byte string far past any ghost is refused by its size, before it is read.
TEST_F(PreferenceStoreTest, ByteStringsPastTheCapAreRefusedUnread) {
  {
    PreferenceStore store(path_);
    ASSERT_TRUE(store.WriteWithBytes("bestTime00", 9000, "ghost00", {1, 2, 3}));
  }
  Sql(path_, "INSERT INTO blobs VALUES('ghost01', zeroblob(5 * 1024 * 1024)), ('ghost02', 'text');");
  PreferenceStore store(path_);
  Log::ClearCapture();
  EXPECT_EQ(store.ReadBytes("ghost00"), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_FALSE(store.ReadBytes("ghost01"));
  EXPECT_FALSE(store.ReadBytes("ghost02"));
  EXPECT_FALSE(store.ReadBytes("ghost01"));
  EXPECT_TRUE(Said(
      "Preference ghost01 holds 5242880 bytes, more than a stored byte string may have (4194304); ignored"));
  EXPECT_TRUE(Said("Preference ghost02 holds no byte string; ignored"));
  EXPECT_EQ(Log::Captured().size(), 2u);
}

// Another program holds the write lock: no write waits for it. Writes are
// kept in order, reads see them, and they go in, added to what the other
// program wrote meanwhile, once the lock frees.
TEST_F(PreferenceStoreTest, ABusyStoreKeepsWritesAndMakesThemWhenItFrees) {
  {
    PreferenceStore store(path_);
    store.Write("carrot", 10);
  }
  // The other program adds 5 in a transaction it keeps open until released.
  test_support::HeldStoreLock other(path_, "UPDATE prefs SET v = v + 5 WHERE k = 'carrot';");
  ASSERT_TRUE(other.Take());
  {
    PreferenceStore store(path_);
    ASSERT_TRUE(store.writable());
    Log::ClearCapture();
    for (int i = 0; i < 20; ++i) EXPECT_EQ(store.Add("carrot", 1), 11 + i);
    store.Write("map01", 1);
    EXPECT_EQ(store.WriteMax("best", 300), 300);
    EXPECT_TRUE(store.Take("carrot", 4));
    EXPECT_FALSE(store.Take("carrot", 1000));
    EXPECT_TRUE(store.WriteLowerWithBytes("bestTime00", 20000, "ghost00", {4, 5}, 1000, 3600000));
    EXPECT_FALSE(store.Atomically([&] { return store.Add("items", 1) == 1; })) << "a purchase waits";
    EXPECT_TRUE(store.busy());
    EXPECT_EQ(store.Read("carrot"), 26);
    EXPECT_EQ(store.Read("map01"), 1);
    EXPECT_EQ(store.ReadBytes("ghost00"), (std::vector<uint8_t>{4, 5}));
    EXPECT_TRUE(Said("is busy (database is locked: another program holds its write lock); changes are kept"));
    for (int i = 0; i < 12; ++i) store.Tick();
    EXPECT_TRUE(store.busy()) << "still held";

    ASSERT_TRUE(other.Release());
    for (int i = 0; i < 6; ++i) store.Tick();
    EXPECT_FALSE(store.busy());
    EXPECT_TRUE(Said("is free again: 24 kept changes written"));
    EXPECT_EQ(store.Read("carrot"), 31) << "the other program's 5 and this run's 16";
    EXPECT_FALSE(store.TakeNotice()) << "nothing was lost, nothing to tell";
  }
  PreferenceStore again(path_);
  EXPECT_EQ(again.Read("carrot"), 31);
  EXPECT_EQ(again.Read("map01"), 1);
  EXPECT_EQ(again.Read("best"), 300);
  EXPECT_EQ(again.Read("bestTime00"), 20000);
  EXPECT_EQ(again.ReadBytes("ghost00"), (std::vector<uint8_t>{4, 5}));
}

// Two instances finish one map at once: whatever the order the writes land
// in, the faster time stays, with its own ghost.
TEST_F(PreferenceStoreTest, OfTwoBestTimesTheFasterStaysWithItsGhost) {
  const std::vector<uint8_t> fast = {1, 1}, slow = {2, 2};
  for (bool fasterFirst : {true, false}) {
    SCOPED_TRACE(fasterFirst ? "faster first" : "slower first");
    fs::remove_all(fs::path(path_).parent_path());
    PreferenceStore a(path_), b(path_);
    // Both looked and found no best; then both write.
    if (fasterFirst) {
      EXPECT_TRUE(a.WriteLowerWithBytes("bestTime00", 9000, "ghost00", fast, 1000, 3600000));
      EXPECT_FALSE(b.WriteLowerWithBytes("bestTime00", 9500, "ghost00", slow, 1000, 3600000));
    } else {
      EXPECT_TRUE(b.WriteLowerWithBytes("bestTime00", 9500, "ghost00", slow, 1000, 3600000));
      EXPECT_TRUE(a.WriteLowerWithBytes("bestTime00", 9000, "ghost00", fast, 1000, 3600000));
    }
    PreferenceStore c(path_);
    EXPECT_EQ(c.Read("bestTime00"), 9000);
    EXPECT_EQ(c.ReadBytes("ghost00"), fast);
  }
  // A stored value that is no time is replaced.
  PreferenceStore d(path_);
  d.Write("bestTime01", -7);
  EXPECT_TRUE(d.WriteLowerWithBytes("bestTime01", 9000, "ghost01", fast, 1000, 3600000));
  EXPECT_EQ(d.Read("bestTime01"), 9000);
}

// Starts racing on one unreadable file: one moves it aside, the others open
// the fresh store it made, and every start's writes reach that one file.
TEST_F(PreferenceStoreTest, StartsRacingOnAnUnreadableFileAllWriteToTheFreshStore) {
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    fs::remove_all(fs::path(path_).parent_path());
    fs::create_directories(fs::path(path_).parent_path());
    WriteBytes(path_, std::string(4096, 'x'));
    using Clock = std::chrono::system_clock;
    const auto start = Clock::now() + std::chrono::milliseconds(100);
    constexpr int kProcesses = 4;
    InProcesses(kProcesses, [&](int) {
      std::this_thread::sleep_until(start);
      PreferenceStore store(path_);
      for (int i = 0; i < 10; ++i) store.Add("carrot", 1);
      return store.writable();
    });
    EXPECT_EQ(PreferenceStore(path_).Read("carrot"), kProcesses * 10);
    EXPECT_EQ(AsideFiles().size(), 1u);
  }
}

// A read-only file that holds nothing yet reads as an empty store, and the
// line says why it cannot be written (not that a table is missing).
TEST_F(PreferenceStoreTest, AnEmptyReadOnlyFileSaysItIsReadOnly) {
  fs::create_directories(fs::path(path_).parent_path());
  WriteBytes(path_, "");
  fs::permissions(path_, fs::perms(0444));
  fs::permissions(dir_, fs::perms(0755));
  InProcesses(1, [&](int) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) return false;
    PreferenceStore store(path_);
    store.Add("carrot", 3);
    const bool ok = store.persistent() && !store.writable() && store.Read("carrot") == 3 &&
                    Said("cannot be written (the file is read-only)") && !Said("no such table");
    if (!ok)
      for (const std::string& l : Log::Captured()) fprintf(stderr, "%s\n", l.c_str());
    return ok;
  });
}

TEST_F(PreferenceStoreTest, ForeignValuesAreClampedAndLoggedOncePerKey) {
  { PreferenceStore(path_).Write("seed", 0); }
  // Plain SQL again, for values that Write cannot produce. The long one ends in a line break,
  // which must not reach the log.
  Sql(path_,
      "INSERT INTO prefs VALUES('big', 5000000000), ('small', -5000000000), ('huge', 1e300),"
      " ('word', 'abc'), ('real', 2.0), ('fine', 12), ('blob', x'0a1b00ff'),"
      " ('long', '" + std::string(100, 'x') + "\n');");
  PreferenceStore store(path_);
  const std::pair<const char*, int32_t> cases[] = {
      {"big", INT32_MAX}, {"small", INT32_MIN}, {"huge", INT32_MAX}, {"word", 0},
      {"real", 2},        {"fine", 12},         {"blob", 0},         {"long", 0},
  };
  // The second pass must give the same values without logging again; otherwise there would be
  // twelve lines instead of six.
  for (int pass = 0; pass < 2; ++pass)
    for (const auto& [k, v] : cases) EXPECT_EQ(store.Read(k), v) << k;
  // 2.0 becomes integer 2 through the column's affinity and 12 is in range: six lines.
  ASSERT_EQ(Log::Captured().size(), 6u);
  for (const std::string& line : Log::Captured()) {
    EXPECT_EQ(line.rfind("Preference ", 0), 0u) << line;
    // The 100 stored characters together with the message would not fit into this length.
    EXPECT_LT(line.size(), 120u) << "stored bytes are described, not dumped: " << line;
    EXPECT_TRUE(std::all_of(line.begin(), line.end(), [](char c) { return c >= 0x20 && c < 0x7f; })) << line;
  }
  EXPECT_TRUE(Log::Contains("Preference blob holds a blob of 4 bytes, not a 32-bit integer; read as 0"));
}

TEST_F(PreferenceStoreTest, UnusablePathFallsBackToMemory) {
  std::string blocker = dir_ + "/file";
  WriteBytes(blocker, "x");
  std::string path = blocker + "/prefs.db";  // parent is a regular file
  PreferenceStore store(path);
  EXPECT_FALSE(store.persistent());
  EXPECT_FALSE(store.writable());
  // The player is to be told here too, as changes will not outlast the run.
  EXPECT_TRUE(store.TakeNotice());
  ASSERT_EQ(Log::Captured().size(), 1u);
  EXPECT_NE(Log::Captured()[0].find(path), std::string::npos);
  store.Write("Music", 1);
  EXPECT_EQ(store.Read("Music"), 1);
  EXPECT_TRUE(store.Has("Music"));
  // The file in the way keeps its content.
  EXPECT_EQ(ReadBytes(blocker), "x");
}

TEST_F(PreferenceStoreTest, FacadeUsesCurrentStoreOrNone) {
  Prefs::Use(nullptr);
  EXPECT_EQ(Prefs::Current(), nullptr);
  // Without a store each read gives its fallback, or 0 if none is passed.
  EXPECT_EQ(Prefs::GetInt("Sound"), 0);
  EXPECT_EQ(Prefs::GetInt("Sound", 1), 1);
  EXPECT_FALSE(Prefs::HasKey("Sound"));
  Prefs::SetInt("Sound", 0);
  EXPECT_EQ(Log::Captured().size(), 1u);

  PreferenceStore store(path_);
  Prefs::Use(&store);
  // Storing 0 and reading with fallback 1 tells a stored value from a missing one.
  Prefs::SetInt("Sound", 0);
  EXPECT_TRUE(Prefs::HasKey("Sound"));
  EXPECT_EQ(Prefs::GetInt("Sound", 1), 0);
  EXPECT_EQ(store.Read("Sound", 1), 0);
  // The store is a local object, so the facade must let go of it before the test ends.
  Prefs::Use(nullptr);
  EXPECT_EQ(Prefs::GetInt("Sound", 1), 1);
}

TEST(PreferenceStoreDefaultPath, FollowsDataHomeThenHome) {
  // Copies the text, because the pointer from getenv may not outlive the setenv calls below. An
  // unset variable stays distinct from an empty one.
  auto saved = [](const char* name) {
    const char* v = std::getenv(name);
    return v ? std::optional<std::string>(v) : std::nullopt;
  };
  const auto xdg = saved("XDG_DATA_HOME"), home = saved("HOME");
  struct Case {
    const char* xdg;
    const char* home;
    const char* expected;
  };
  // A relative data home is passed over in favour of HOME, and without either variable the file
  // goes into the current folder.
  const Case cases[] = {
      {"/data", "/home/p", "/data/meadowdash/prefs.db"},
      {nullptr, "/home/p", "/home/p/.local/share/meadowdash/prefs.db"},
      {"relative", "/home/p", "/home/p/.local/share/meadowdash/prefs.db"},
      {nullptr, nullptr, "./meadowdash-prefs.db"},
  };
  // A null value removes the variable, so the same helper sets up the cases and restores the saved
  // state.
  auto set = [](const char* name, const char* v) { v ? setenv(name, v, 1) : unsetenv(name); };
  for (const Case& c : cases) {
    set("XDG_DATA_HOME", c.xdg);
    set("HOME", c.home);
    // EXPECT rather than ASSERT, since leaving here would skip the restoring of both variables
    // below.
    EXPECT_EQ(PreferenceStore::DefaultPath(), c.expected);
  }
  set("XDG_DATA_HOME", xdg ? xdg->c_str() : nullptr);
  set("HOME", home ? home->c_str() : nullptr);
}

}  // namespace
}  // namespace plat
