#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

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

}  // namespace
