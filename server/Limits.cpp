#include "server/Limits.h"

#include <chrono>
#include <cmath>

#include "server/Log.h"

namespace mds {

int SharedLimiter::Take(const std::string& key) {
  if (rate_ <= 0) return 0;
  if (int wait = local_.Take(key); wait > 0) return wait;
  const double interval = 1 / rate_;
  try {
    const int wait = db_.Transact([&](pqxx::work& w) -> int {
      // Rows whose time has passed say nothing more than a missing row:
      // one node a minute clears them.
      const long long now = std::chrono::duration_cast<std::chrono::seconds>(
                                std::chrono::steady_clock::now().time_since_epoch())
                                .count();
      long long last = lastSweep_.load();
      if (now - last >= 60 && lastSweep_.compare_exchange_strong(last, now))
        w.exec_params("DELETE FROM rate_limits WHERE scope = $1 AND due < now() - interval '1 minute'", scope_);
      auto r = w.exec_params(
          "INSERT INTO rate_limits AS r (scope, key, due) VALUES ($1, $2, now() + make_interval(secs => $3::float8)) "
          "ON CONFLICT (scope, key) DO UPDATE SET due = GREATEST(r.due, now()) + make_interval(secs => $3::float8) "
          "WHERE GREATEST(r.due, now()) + make_interval(secs => $3::float8) <= "
          "now() + make_interval(secs => $3::float8 * $4::float8) "
          "RETURNING 0",
          scope_, key, interval, burst_);
      if (!r.empty()) return 0;
      auto late = w.exec_params(
          "SELECT EXTRACT(EPOCH FROM GREATEST(due, now()) - now())::float8 - $3::float8 * ($4::float8 - 1) "
          "FROM rate_limits WHERE scope = $1 AND key = $2",
          scope_, key, interval, burst_);
      const double s = late.empty() ? 1 : late[0][0].as<double>();
      return std::max(1, int(std::ceil(s)));
    });
    // Refused by the others' calls: this node's bucket gives back what it
    // took, so it never holds less than the shared one.
    if (wait > 0) local_.Refund(key);
    return wait;
  } catch (const DbDown&) {
    return 0;
  } catch (const DbReadOnly&) {
    // A replica cannot keep them: the node's own bucket decides alone.
    if (!readOnlyLogged_.exchange(true))
      Log("rate limits: the database is read-only; this node's own limits decide (--limits-db names the primary)");
    return 0;
  }
}

}  // namespace mds
