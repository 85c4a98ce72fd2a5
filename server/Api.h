#pragma once
#include <map>
#include <string>

#include "server/Db.h"

namespace httplib {
class Server;
}

namespace mds {

struct ApiConfig {
  std::string assets;             // whose map files define each map's version
  long maxQueued = 10000;         // queued runs past which submissions get 503
  double readRate = 50, readBurst = 200;        // per address, a second
  double writeRate = 1, writeBurst = 20;        // per token and per address
  double signupRate = 0.1, signupBurst = 5;     // new players per address
};

// The map data each run is checked against: version = SHA-256 of
// assets/resources/<level><map>.object.json, keyed level * 10 + map.
std::map<int, std::string> MapVersions(const std::string& assets);

// Routes /v1/... onto `server`; the shared rate limits are kept in `limits`
// (the primary, where `db` is a read replica).
void InstallApi(httplib::Server& server, Db& db, Db& limits, const ApiConfig& config);

}  // namespace mds
