#pragma once
#include <atomic>
#include <string>

#include "server/Db.h"
#include "server/Util.h"

namespace mds {

// A rate limit shared by every API node, kept in PostgreSQL (rate_limits):
// `rate` calls a second per key, up to `burst` at once, across all nodes.
// This node's own bucket of the same size is asked first: a caller past it
// is past the shared one too, so abuse from one caller costs the database
// nothing. While the database is out of reach, the node's own bucket decides.
class SharedLimiter {
 public:
  SharedLimiter(Db& db, std::string scope, double rate, double burst)
      : db_(db), scope_(std::move(scope)), rate_(rate), burst_(burst), local_(rate, burst) {}
  // 0 when the call may go on, else the seconds to wait.
  int Take(const std::string& key);

 private:
  Db& db_;
  std::string scope_;
  double rate_, burst_;
  RateLimiter local_;
  std::atomic<long long> lastSweep_{0};
  std::atomic<bool> readOnlyLogged_{false};
};

}  // namespace mds
