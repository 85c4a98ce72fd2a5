// --serve-runs: one start of the game serving many headless runs. The
// process starts once (linking, static set-up, every JSON asset parsed) and
// then forks a child per run it is sent, so each run begins from the same
// state a fresh process has, without paying for it. The boards' verifier
// keeps one of these per worker instead of starting the game per replay.
//
// Protocol, one line each way per run (fields separated by tabs):
//   -> run  CPU_SECONDS  WALL_SECONDS  DIR  ARG...
//   <- done EXITED  EXIT_CODE  SIGNAL  CPU_MICROS  OVER_TIME
// The run is the game started with the serve line's own options followed by
// ARG..., in DIR (its output goes to DIR/output.txt, its temporary files to
// DIR). It may use CPU_SECONDS of CPU (then the kernel stops it) and
// WALL_SECONDS of real time (then this process does). A line that cannot be
// read gets "error REASON". At start the process says "ready N" (N: files
// parsed) once it can take runs.
#include "platform/app/App.h"

#ifdef __EMSCRIPTEN__
#include <iostream>

int plat::ServeRuns(int, const char* const*) {
  std::cerr << "meadowdash: --serve-runs needs processes, which a page has not\n";
  return 2;
}
#else
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "platform/json/Json.h"
#include "platform/render/Painter.h"

namespace plat {

namespace {

std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> out;
  size_t from = 0;
  for (;;) {
    size_t at = line.find('\t', from);
    out.push_back(line.substr(from, at == std::string::npos ? std::string::npos : at - from));
    if (at == std::string::npos) break;
    from = at + 1;
  }
  return out;
}

void Answer(const std::string& line) {
  std::cout << line << "\n" << std::flush;
}

// Waits for the run's end until `deadline`; false when it was still running.
bool WaitUntil(pid_t pid, std::chrono::steady_clock::time_point deadline, int& status, rusage& ru) {
  const int fd = int(syscall(SYS_pidfd_open, pid, 0));
  for (;;) {
    pid_t w = wait4(pid, &status, WNOHANG, &ru);
    if (w == pid || (w < 0 && errno != EINTR)) {
      if (fd >= 0) close(fd);
      return true;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      if (fd >= 0) close(fd);
      return false;
    }
    if (fd >= 0) {
      pollfd p{fd, POLLIN, 0};
      poll(&p, 1, int(std::min<long long>(left.count(), 1000)));
    } else {
      usleep(1000);
    }
  }
}

[[noreturn]] void RunChild(const std::vector<std::string>& args, const std::string& dir, int cpuSeconds) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  setpgid(0, 0);
  // A fresh process's CPU count starts at zero, and so does a fork's: the
  // limit is this run's alone. The soft limit sends SIGXCPU, the hard one SIGKILL.
  rlimit cpu{rlim_t(cpuSeconds), rlim_t(cpuSeconds + 1)};
  setrlimit(RLIMIT_CPU, &cpu);
  const std::string out = dir + "/output.txt";
  int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  int null = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (fd < 0 || null < 0 || chdir(dir.c_str()) != 0) _exit(126);
  dup2(null, 0);
  dup2(fd, 1);
  dup2(fd, 2);
  for (const char* v : {"TMPDIR", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) setenv(v, dir.c_str(), 1);
  std::vector<const char*> argv;
  for (auto& a : args) argv.push_back(a.c_str());
  argv.push_back(nullptr);
  int status = RunMain(int(args.size()), argv.data(), true);
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  _exit(status);
}

}  // namespace

int ServeRuns(int argc, const char* const* argv) {
  // The serve line's own options (say --headless --assets DIR) go to every
  // run. The assets folder is made absolute: runs work in folders of their own.
  std::vector<std::string> base = {argv[0]};
  std::string assets;
  for (int i = 2; i < argc; ++i) {
    base.push_back(argv[i]);
    if (std::string(argv[i]) == "--assets" && i + 1 < argc) {
      std::error_code ec;
      assets = std::filesystem::absolute(argv[++i], ec).lexically_normal().string();
      base.push_back(assets);
    }
  }
  if (assets.empty()) {
    std::error_code ec;
    assets = std::filesystem::absolute(FindAssetsDir(""), ec).lexically_normal().string();
    base.push_back("--assets");
    base.push_back(assets);
  }
  const size_t parsed = PreloadJsonFiles(assets);
  // Images are checked once here too: a run then reads none of them (it
  // decodes no pixels either, having nothing to draw).
  Texture::PreloadChecks(assets);
  // A run that dies is waited for here; a broken pipe to the caller ends this.
  signal(SIGPIPE, SIG_DFL);
  Answer("ready " + std::to_string(parsed));
  for (std::string line; std::getline(std::cin, line);) {
    std::vector<std::string> f = SplitTabs(line);
    std::optional<int32_t> cpu = f.size() >= 4 ? ParseInt32(f[1]) : std::nullopt;
    char* end = nullptr;
    const double wall = f.size() >= 4 ? std::strtod(f[2].c_str(), &end) : 0;
    if (f.size() < 4 || f[0] != "run" || !cpu || *cpu < 1 || !end || *end || !(wall > 0) || f[3].empty() ||
        f[3][0] != '/') {
      Answer("error a run needs: run CPU_SECONDS WALL_SECONDS /DIR ARG...");
      continue;
    }
    std::vector<std::string> args = base;
    args.insert(args.end(), f.begin() + 4, f.end());
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) RunChild(args, f[3], *cpu);
    if (pid < 0) {
      Answer(std::string("error cannot fork: ") + std::strerror(errno));
      continue;
    }
    int status = 0;
    rusage ru{};
    bool overTime = false;
    if (!WaitUntil(pid, start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                        std::chrono::duration<double>(wall)), status, ru)) {
      overTime = true;
      kill(-pid, SIGKILL);
      kill(pid, SIGKILL);
      wait4(pid, &status, 0, &ru);
    }
    // Its own group too: nothing it started outlives it.
    kill(-pid, SIGKILL);
    const long long micros = (long long)ru.ru_utime.tv_sec * 1000000 + ru.ru_utime.tv_usec +
                             (long long)ru.ru_stime.tv_sec * 1000000 + ru.ru_stime.tv_usec;
    const bool exited = WIFEXITED(status);
    const int sig = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    if (sig == SIGXCPU) overTime = true;
    Answer("done\t" + std::to_string(exited ? 1 : 0) + "\t" + std::to_string(exited ? WEXITSTATUS(status) : -1) + "\t" +
           std::to_string(sig) + "\t" + std::to_string(micros) + "\t" + std::to_string(overTime ? 1 : 0));
  }
  return 0;
}

}  // namespace plat
#endif
