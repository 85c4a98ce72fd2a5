#include "server/Sandbox.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace mds {

namespace {

void Limit(int what, rlim_t value) {
  rlimit r{value, value};
  setrlimit(what, &r);
}

// In the child, between fork and exec: only async-signal-safe calls.
[[noreturn]] void Child(char* const* argv, char* const* envp, const char* dir, const Limits& l, int out, int status) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  setpgid(0, 0);
  // No network: a namespace of its own holds only a loopback that is down.
  // Root may make one; others through a user namespace where the kernel allows.
  char ok = 1;
  if (unshare(CLONE_NEWNET) != 0 && unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) ok = 0;
  (void)!write(status, &ok, 1);
  close(status);
  dup2(out, 1);
  int null = open("/dev/null", O_RDWR);
  if (null >= 0) dup2(null, 0);
  dup2(out, 2);
  if (out > 2) close(out);
  for (int fd = 3; fd < 1024; ++fd) close(fd);
  // The soft limit sends SIGXCPU, the hard one a second later SIGKILL.
  rlimit cpu{rlim_t(l.cpuSeconds), rlim_t(l.cpuSeconds + 1)};
  setrlimit(RLIMIT_CPU, &cpu);
  if (l.memoryMb > 0) Limit(RLIMIT_AS, rlim_t(l.memoryMb) << 20);
  Limit(RLIMIT_FSIZE, rlim_t(l.fileMb) << 20);
  Limit(RLIMIT_CORE, 0);
  if (chdir(dir) != 0) _exit(126);
  execve(argv[0], argv, envp);
  _exit(127);
}

}  // namespace

Outcome RunLimited(const std::vector<std::string>& args, const std::vector<std::string>& env, const std::string& dir,
                   const Limits& limits, bool& isolated) {
  Outcome o;
  std::vector<char*> argv, envp;
  for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  int out[2], status[2];
  if (pipe2(out, O_CLOEXEC) != 0) return o;
  if (pipe2(status, O_CLOEXEC) != 0) {
    close(out[0]);
    close(out[1]);
    return o;
  }
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) Child(argv.data(), envp.data(), dir.c_str(), limits, out[1], status[1]);
  close(out[1]);
  close(status[1]);
  if (pid < 0) {
    close(out[0]);
    close(status[0]);
    return o;
  }
  o.started = true;
  char ok = 0;
  isolated = read(status[0], &ok, 1) == 1 && ok == 1;
  close(status[0]);

  const auto deadline = start + std::chrono::duration<double>(limits.wallSeconds);
  char buf[4096];
  bool open = true;
  while (open) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      o.overTime = true;
      kill(-pid, SIGKILL);
      kill(pid, SIGKILL);
      break;
    }
    pollfd p{out[0], POLLIN, 0};
    int r = poll(&p, 1, int(std::min<long long>(left.count(), 1000)));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) continue;
    ssize_t n = read(out[0], buf, sizeof buf);
    if (n <= 0) {
      open = false;
    } else {
      // The last lines are the ones that say how it ended.
      o.output.append(buf, size_t(n));
      if (o.output.size() > 2 * limits.maxOutput) o.output.erase(0, o.output.size() - limits.maxOutput);
    }
  }
  close(out[0]);
  int st = 0;
  rusage ru{};
  // Output closed: the child is ending; give it the rest of its time to do so.
  while (true) {
    pid_t w = wait4(pid, &st, WNOHANG, &ru);
    if (w == pid) break;
    if (w < 0 && errno != EINTR) break;
    if (std::chrono::steady_clock::now() > deadline) {
      o.overTime = true;
      kill(-pid, SIGKILL);
      kill(pid, SIGKILL);
      wait4(pid, &st, 0, &ru);
      break;
    }
    usleep(1000);
  }
  // Its own group too: nothing it started outlives it.
  kill(-pid, SIGKILL);
  o.cpuMicros = (long long)ru.ru_utime.tv_sec * 1000000 + ru.ru_utime.tv_usec + (long long)ru.ru_stime.tv_sec * 1000000 +
                ru.ru_stime.tv_usec;
  if (WIFEXITED(st)) {
    o.exited = true;
    o.exitCode = WEXITSTATUS(st);
  } else if (WIFSIGNALED(st)) {
    o.signal = WTERMSIG(st);
    if (o.signal == SIGXCPU) o.overTime = true;
  }
  return o;
}

}  // namespace mds
