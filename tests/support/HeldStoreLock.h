#pragma once
// Another program holding a store's write lock: a child process opens the
// database, runs its SQL inside BEGIN IMMEDIATE and keeps the transaction
// open until Release() (or a minute passes), then commits. Tests use it to
// show that a held lock stops no step and loses no write.
#include <poll.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace test_support {

class HeldStoreLock {
 public:
  HeldStoreLock(std::string path, std::string sql) : path_(std::move(path)), sql_(std::move(sql)) {
    if (pipe(take_) != 0 || pipe(held_) != 0) return;
    pid_ = fork();
    if (pid_ == 0) _exit(Child() ? 0 : 1);
  }
  HeldStoreLock(const HeldStoreLock&) = delete;
  HeldStoreLock& operator=(const HeldStoreLock&) = delete;
  ~HeldStoreLock() {
    Release();
    for (int fd : {take_[0], take_[1], held_[0], held_[1]})
      if (fd >= 0) close(fd);
  }

  bool started() const { return pid_ > 0; }

  // Tells the child to take the lock; true once its SQL ran under it.
  bool Take() {
    char c = 't';
    return pid_ > 0 && write(take_[1], &c, 1) == 1 && read(held_[0], &c, 1) == 1 && c == 'y';
  }

  // Lets the child commit and waits for it; true when it committed cleanly.
  // Later calls give the first answer.
  bool Release() {
    if (pid_ > 0) {
      char c = 'c';
      (void)!write(take_[1], &c, 1);
      int status = 0;
      committed_ = waitpid(pid_, &status, 0) == pid_ && WIFEXITED(status) && WEXITSTATUS(status) == 0;
      pid_ = -1;
    }
    return committed_;
  }

 private:
  bool Child() {
    close(take_[1]);
    close(held_[0]);
    char c = 0;
    if (read(take_[0], &c, 1) != 1) return false;
    if (c == 'c') return true;  // released before it was ever taken
    bool ok = true;
    sqlite3* db = nullptr;
    ok = ok && sqlite3_open(path_.c_str(), &db) == SQLITE_OK &&
         sqlite3_exec(db, ("BEGIN IMMEDIATE; " + sql_).c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    c = ok ? 'y' : 'n';
    ok = write(held_[1], &c, 1) == 1 && ok;
    pollfd p{take_[0], POLLIN, 0};
    poll(&p, 1, 60000);
    ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
  }

  std::string path_, sql_;
  int take_[2] = {-1, -1}, held_[2] = {-1, -1};
  pid_t pid_ = -1;
  bool committed_ = false;
};

}  // namespace test_support
