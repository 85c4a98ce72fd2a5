#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct StopCase {
  const char* name;
  std::vector<std::string> args;  // after the binary; the store path is appended
  int signal;
};

// Runs the game binary, waits until its store exists (so its handlers are in
// place), sends the signal and returns the exit status, or -1 if it hung.
int RunAndSignal(const std::vector<std::string>& args, int sig) {
  std::vector<char*> argv;
  std::string bin = MD_GAME_BINARY;
  argv.push_back(bin.data());
  std::vector<std::string> copy = args;
  for (auto& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, bin.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -2;
  const std::string& store = args.back();
  for (int i = 0; i < 500 && !fs::exists(store); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  kill(pid, sig);
  int status = 0;
  for (int i = 0; i < 1000; ++i) {
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return -1;
}

TEST(StopSignal, EndsEveryKindOfRunAtAFrameEndWithTheStoreClosed) {
  fs::path dir = fs::temp_directory_path() / ("md-stop-" + std::to_string(getpid()));
  fs::create_directories(dir);
  fs::path script = dir / "long.mds";
  std::ofstream(script) << "boot\nseconds 100000\nexpect-scene Nowhere\n";
  // Cut short in its last command, a script has not passed either.
  fs::path last = dir / "last.mds";
  std::ofstream(last) << "boot\nseconds 100000\n";
  const StopCase cases[] = {
      {"headless, no frame limit, SIGINT", {"--headless", "--prefs"}, SIGINT},
      {"headless, no frame limit, SIGTERM", {"--headless", "--prefs"}, SIGTERM},
      {"long script, SIGINT", {"--script", script.string(), "--prefs"}, SIGINT},
      {"long script, SIGTERM", {"--script", script.string(), "--prefs"}, SIGTERM},
      {"script in its last command, SIGTERM", {"--script", last.string(), "--prefs"}, SIGTERM},
      // A closed terminal ended the run at once, without closing the store.
      {"headless, no frame limit, SIGHUP", {"--headless", "--prefs"}, SIGHUP},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path store = dir / ("prefs" + std::to_string(n++) + ".db");
    auto args = c.args;
    args.push_back(store.string());
    EXPECT_EQ(RunAndSignal(args, c.signal), 128 + c.signal);
    // A cleanly closed store has folded its write-ahead log back in.
    EXPECT_TRUE(fs::exists(store));
    EXPECT_FALSE(fs::exists(store.string() + "-wal"));
  }
  fs::remove_all(dir);
}

pid_t Spawn(const std::vector<std::string>& args, const std::string& tmpdir) {
  std::vector<std::string> copy = args;
  copy.insert(copy.begin(), MD_GAME_BINARY);
  std::vector<char*> argv;
  for (auto& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> envCopy;
  for (char** e = environ; *e; ++e)
    if (std::string(*e).rfind("TMPDIR=", 0) != 0) envCopy.push_back(*e);
  envCopy.push_back("TMPDIR=" + tmpdir);
  std::vector<char*> env;
  for (auto& e : envCopy) env.push_back(e.data());
  env.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), env.data()) != 0) return -1;
  return pid;
}

int Wait(pid_t pid) {
  int status = 0;
  for (int i = 0; i < 3000; ++i) {
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return -1;
}

std::vector<std::string> RunFolders(const fs::path& tmp) {
  std::vector<std::string> names;
  for (auto& e : fs::directory_iterator(tmp))
    if (e.path().filename().string().rfind("meadowdash-run-", 0) == 0) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Waits for a run folder that is not among `known` and returns its name.
std::string NewRunFolder(const fs::path& tmp, const std::vector<std::string>& known) {
  for (int i = 0; i < 1000; ++i) {
    for (auto& n : RunFolders(tmp))
      if (std::find(known.begin(), known.end(), n) == known.end() && fs::exists(tmp / n / "prefs.db")) return n;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return "";
}

void MakeOld(const fs::path& p) {
  const auto old = fs::file_time_type::clock::now() - std::chrono::minutes(5);
  fs::last_write_time(p, old);
}

// A run on a throwaway store keeps it in a folder of its own: gone when the
// run ends (a signal too), and swept by a later start when the run was
// killed. A folder a live run holds, or one just made, stays.
TEST(StopSignal, RunFoldersGoOnEveryExitAndKilledRunsFoldersAreSwept) {
  fs::path dir = fs::temp_directory_path() / ("md-runs-" + std::to_string(getpid()));
  fs::path tmp = dir / "tmp";
  fs::create_directories(tmp);
  fs::path script = dir / "long.mds";
  // The idle title steps fast: as long a script as the step count allows.
  std::ofstream(script) << "boot\nseconds 35000000\n";
  fs::path quick = dir / "quick.mds";
  std::ofstream(quick) << "frames 1\n";

  // Left by a killed run; held by a live one; made a moment ago.
  fs::create_directories(tmp / "meadowdash-run-stale0");
  std::ofstream(tmp / "meadowdash-run-stale0" / "prefs.db") << "x";
  MakeOld(tmp / "meadowdash-run-stale0");
  fs::create_directories(tmp / "meadowdash-run-live00");
  MakeOld(tmp / "meadowdash-run-live00");
  const int held = ::open((tmp / "meadowdash-run-live00").c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  fs::create_directories(tmp / "meadowdash-run-young0");
  // Young for the whole test, however slow the machine.
  fs::last_write_time(tmp / "meadowdash-run-young0", fs::file_time_type::clock::now() + std::chrono::hours(1));

  const std::vector<std::string> before = RunFolders(tmp);
  pid_t pid = Spawn({"--script", script.string()}, tmp.string());
  ASSERT_GT(pid, 0);
  const std::string mine = NewRunFolder(tmp, before);
  EXPECT_NE(mine, "");
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  kill(pid, SIGHUP);
  EXPECT_EQ(Wait(pid), 128 + SIGHUP);
  EXPECT_EQ(RunFolders(tmp), (std::vector<std::string>{"meadowdash-run-live00", "meadowdash-run-young0"}));

  // Killed outright, a run leaves its folder; the next start sweeps it once
  // it is older than a start takes.
  const std::vector<std::string> known = RunFolders(tmp);
  pid = Spawn({"--script", script.string()}, tmp.string());
  const std::string killed = NewRunFolder(tmp, known);
  EXPECT_NE(killed, "");
  kill(pid, SIGKILL);
  EXPECT_EQ(Wait(pid), 1000 + SIGKILL);
  ASSERT_TRUE(fs::exists(tmp / killed));
  MakeOld(tmp / killed);
  pid = Spawn({"--script", quick.string()}, tmp.string());
  EXPECT_EQ(Wait(pid), 0);
  EXPECT_EQ(RunFolders(tmp), (std::vector<std::string>{"meadowdash-run-live00", "meadowdash-run-young0"}));
  ::close(held);
  fs::remove_all(dir);
}

}  // namespace
