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
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace mds {

namespace {

void Limit(int what, rlim_t value) {
  rlimit r{value, value};
  setrlimit(what, &r);
}

// In the child, between fork and exec: only async-signal-safe calls.
// `in` < 0: standard input is /dev/null; `cpuSeconds` 0: no CPU limit (a
// warm game's runs each get their own).
[[noreturn]] void Child(char* const* argv, char* const* envp, const char* dir, const Limits& l, int in, int out,
                        int err, int status) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  setpgid(0, 0);
  // No network: a namespace of its own holds only a loopback that is down.
  // Root may make one; others through a user namespace where the kernel allows.
  char ok = 1;
  if (unshare(CLONE_NEWNET) != 0 && unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) ok = 0;
  (void)!write(status, &ok, 1);
  close(status);
  int null = open("/dev/null", O_RDWR);
  dup2(in >= 0 ? in : null, 0);
  dup2(out, 1);
  dup2(err >= 0 ? err : null, 2);
  for (int fd = 3; fd < 1024; ++fd) close(fd);
  // The soft limit sends SIGXCPU, the hard one a second later SIGKILL.
  if (l.cpuSeconds > 0) {
    rlimit cpu{rlim_t(l.cpuSeconds), rlim_t(l.cpuSeconds + 1)};
    setrlimit(RLIMIT_CPU, &cpu);
  }
  if (l.memoryMb > 0) Limit(RLIMIT_AS, rlim_t(l.memoryMb) << 20);
  Limit(RLIMIT_FSIZE, rlim_t(l.fileMb) << 20);
  Limit(RLIMIT_CORE, 0);
  // Replays are batch work: the API's answers on the same machine go first.
  setpriority(PRIO_PROCESS, 0, 10);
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
  if (pid == 0) Child(argv.data(), envp.data(), dir.c_str(), limits, -1, out[1], out[1], status[1]);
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

namespace {

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> out;
  std::string f;
  std::istringstream in(line);
  while (std::getline(in, f, '\t')) out.push_back(f);
  return out;
}

// The last `max` bytes of a file.
std::string Tail(const std::string& path, size_t max) {
  std::ifstream f(path, std::ios::binary | std::ios::ate);
  if (!f) return {};
  const std::streamoff size = f.tellg();
  const std::streamoff from = size > std::streamoff(max) ? size - std::streamoff(max) : 0;
  f.seekg(from);
  std::string s(size_t(size - from), '\0');
  f.read(s.data(), std::streamsize(s.size()));
  s.resize(size_t(f.gcount()));
  return s;
}

}  // namespace

bool WarmGame::Start() {
  std::vector<char*> argv, envp;
  for (auto& a : argv_) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (auto& e : env_) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  int in[2], out[2], status[2];
  if (pipe2(in, O_CLOEXEC) != 0) return false;
  if (pipe2(out, O_CLOEXEC) != 0) {
    close(in[0]);
    close(in[1]);
    return false;
  }
  if (pipe2(status, O_CLOEXEC) != 0) {
    for (int fd : {in[0], in[1], out[0], out[1]}) close(fd);
    return false;
  }
  Limits l = limits_;
  l.cpuSeconds = 0;
  pid_t pid = fork();
  if (pid == 0) Child(argv.data(), envp.data(), dir_.c_str(), l, in[0], out[1], -1, status[1]);
  close(in[0]);
  close(out[1]);
  close(status[1]);
  if (pid < 0) {
    close(in[1]);
    close(out[0]);
    close(status[0]);
    return false;
  }
  char ok = 0;
  isolated_ = read(status[0], &ok, 1) == 1 && ok == 1;
  close(status[0]);
  pid_ = pid;
  in_ = in[1];
  out_ = out[0];
  pending_.clear();
  // It parses every asset first; a sanitizer build takes its time.
  std::string line;
  bool late = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (ReadLine(line, deadline, late))
    if (line.rfind("ready", 0) == 0) return true;
  Stop();
  return false;
}

void WarmGame::Stop() {
  if (in_ >= 0) close(in_);
  if (out_ >= 0) close(out_);
  in_ = out_ = -1;
  if (pid_ > 0) {
    kill(-pid_, SIGKILL);
    kill(pid_, SIGKILL);
    while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  pid_ = -1;
}

bool WarmGame::ReadLine(std::string& line, std::chrono::steady_clock::time_point deadline, bool& late) {
  late = false;
  for (;;) {
    if (auto nl = pending_.find('\n'); nl != std::string::npos) {
      line = pending_.substr(0, nl);
      pending_.erase(0, nl + 1);
      return true;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      late = true;
      return false;
    }
    pollfd p{out_, POLLIN, 0};
    int r = poll(&p, 1, int(std::min<long long>(left.count(), 1000)));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) continue;
    char buf[4096];
    ssize_t n = read(out_, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    // Lines are short; anything else is not a reply and is not kept whole.
    pending_.append(buf, size_t(n));
    if (pending_.size() > 64 * 1024) pending_.erase(0, pending_.size() - 4096);
  }
}

Outcome WarmGame::Run(const std::string& jobDir, const std::vector<std::string>& args, const Limits& limits,
                      bool& isolated) {
  Outcome o;
  std::string job = "run\t" + std::to_string(std::max(1, limits.cpuSeconds)) + "\t" +
                    std::to_string(limits.wallSeconds) + "\t" + jobDir;
  for (const std::string& a : args) {
    if (a.find_first_of("\t\n") != std::string::npos) return o;
    job += "\t" + a;
  }
  job += "\n";
  // A game that ended while idle is started again, once.
  bool sent = false;
  for (int attempt = 0; attempt < 2 && !sent; ++attempt) {
    if (pid_ <= 0 && !Start()) return o;
    sent = write(in_, job.data(), job.size()) == ssize_t(job.size());
    if (!sent) Stop();
  }
  if (!sent) return o;
  o.started = true;
  isolated = isolated_;
  // The game stops a run at its wall limit itself; a game that does not
  // answer a little after that is stopped here.
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                            std::chrono::duration<double>(limits.wallSeconds + 2));
  std::string line;
  bool late = false;
  std::vector<std::string> f;
  while (ReadLine(line, deadline, late)) {
    f = Fields(line);
    if (!f.empty() && (f[0] == "done" || f[0] == "error")) break;
    f.clear();
  }
  if (f.size() == 6 && f[0] == "done") {
    o.exited = f[1] == "1";
    o.exitCode = std::atoi(f[2].c_str());
    o.signal = std::atoi(f[3].c_str());
    o.cpuMicros = std::atoll(f[4].c_str());
    o.overTime = f[5] == "1";
    o.output = Tail(jobDir + "/output.txt", limits.maxOutput);
    // Nothing of a run that crashed or overran is kept: the next starts afresh.
    if (o.signal || o.overTime) Stop();
    return o;
  }
  // No answer: the game itself hung, died or spoke nonsense. The run counts
  // as what ended it, and the game is started again for the next.
  if (late) {
    o.overTime = true;
    o.signal = SIGKILL;
    Stop();
    return o;
  }
  pid_t pid = pid_;
  if (in_ >= 0) close(in_);
  if (out_ >= 0) close(out_);
  in_ = out_ = -1;
  pid_ = -1;
  int st = 0;
  rusage ru{};
  // Give a dying game a moment to be reaped before it is made to.
  for (int i = 0; i < 1000; ++i) {
    pid_t w = wait4(pid, &st, WNOHANG, &ru);
    if (w == pid || (w < 0 && errno != EINTR)) break;
    if (i == 999) {
      kill(-pid, SIGKILL);
      kill(pid, SIGKILL);
      wait4(pid, &st, 0, &ru);
    }
    usleep(1000);
  }
  kill(-pid, SIGKILL);
  if (WIFSIGNALED(st)) {
    o.signal = WTERMSIG(st);
  } else if (WIFEXITED(st)) {
    o.exited = true;
    o.exitCode = WEXITSTATUS(st);
  }
  o.output = Tail(jobDir + "/output.txt", limits.maxOutput);
  return o;
}

}  // namespace mds
