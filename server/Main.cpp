// meadowdash-server: the online boards. Players, run submissions verified by
// replaying them with the game itself, boards and ghosts, on PostgreSQL.
#include <grp.h>
#include <httplib.h>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <iostream>
#include <thread>

#include "server/Api.h"
#include "server/Db.h"
#include "server/Log.h"
#include "server/Verifier.h"

#ifndef MD_SERVER_GAME
// These three fallbacks apply when the build defines no paths. They are relative, so main resolves
// them against the folder the server is started in.
#define MD_SERVER_GAME "meadowdash"
#endif
#ifndef MD_SOURCE_ASSETS
#define MD_SOURCE_ASSETS "assets"
#endif
#ifndef MD_SERVER_MIGRATIONS
#define MD_SERVER_MIGRATIONS "server/migrations"
#endif

namespace {

// Raised by the signal handler or by the end of listening, and read by the main thread and the
// verifiers; hence atomic.
std::atomic<bool> gStop{false};
httplib::Server* gServer = nullptr;

// Handles SIGINT and SIGTERM. Before gServer is set it can only raise the flag, which main looks
// at before it starts to listen.
void OnStop(int) {
  gStop = true;
  if (gServer) gServer->stop();
}

// The defaults in this text are written out by hand: a change to one in main or ApiConfig has to
// be made here as well.
const char* kUsage =
    "Usage: meadowdash-server [options]\n"
    "  --role api|verify|all  answer the API, verify queued runs, or both (default all)\n"
    "  --db URL               PostgreSQL connection (default $MEADOWDASH_DB, else postgresql:///meadowdash)\n"
    "  --limits-db URL        where the rate limits shared by all API nodes are kept (default: --db; the\n"
    "                         primary, for a node whose --db is a read replica)\n"
    "  --host ADDR --port N   where the API listens (default 127.0.0.1 8080)\n"
    "  --threads N            API threads, each serving one connection at a time (default 8)\n"
    "  --workers N            verifier threads (default 2)\n"
    "  --db-connections N     database connections at most (default 16 with the API, plus one a worker)\n"
    "  --game PATH            the game binary that replays runs\n"
    "  --assets DIR           the assets runs are checked against\n"
    "  --migrations DIR       the schema's migrations, applied at start (default)\n"
    "  --no-migrate           apply none: wait until --db has them all (a node whose --db is a read\n"
    "                         replica; a node on the primary migrates)\n"
    "  --work-dir DIR         scratch folders of replays (default $TMPDIR or /tmp)\n"
    "  --queue-max N          queued runs past which submissions get 503 (default 10000)\n"
    "  --read-rate R --read-burst B      reads a second per address (default 50, 200; 0: no limit)\n"
    "  --write-rate R --write-burst B    writes a second per token (default 1, 20; per address 10x)\n"
    "  --signup-rate R --signup-burst B  new players a second per address (default 0.1, 5)\n"
    "  --verify-memory-mb N   address space of a replay (default 1024; 0: none)\n"
    "  --verifier warm|cold   warm: each worker starts the game once and forks it per replay (default);\n"
    "                         cold: the game is started for each replay\n"
    "  --user NAME            started as root: the user to run as (default nobody)\n"
    "  --web DIR              also serve the game's page (the web build's site folder) at /\n";

// Returns true at once when not started as root, leaving the current user as it is and `user`
// unused. An account with uid 0 is refused like a missing one, so --user root does not get round
// the rule.
bool DropRoot(const std::string& user) {
  if (geteuid() != 0) return true;
  passwd* pw = getpwnam(user.c_str());
  if (!pw || pw->pw_uid == 0) {
    std::cerr << "meadowdash-server: will not run as root, and there is no user " << user << " to run as\n";
    return false;
  }
  // The order matters: once setuid has given up root, the process may no longer change its groups.
  // Clearing the supplementary groups first keeps root's from staying with the new user.
  if (setgroups(0, nullptr) != 0 || setgid(pw->pw_gid) != 0 || setuid(pw->pw_uid) != 0) {
    std::cerr << "meadowdash-server: could not become " << user << "\n";
    return false;
  }
  mds::Log("running as " + user);
  return true;
}

}  // namespace

// Exits with 2 for bad options or a missing game binary, 1 when the port, the user change or the
// schema fails, and 0 after a normal stop or --help.
int main(int argc, char** argv) {
  std::string role = "all", host = "127.0.0.1", user = "nobody";
  const char* envDb = std::getenv("MEADOWDASH_DB");
  // An empty variable counts as unset, here and for TMPDIR below. Options are parsed later and so
  // win over both.
  std::string dbUrl = envDb && *envDb ? envDb : "postgresql:///meadowdash", limitsUrl;
  // Zero connections means the pool size is derived from the role: with 2 workers, `all` gets 16 +
  // 2 = 18, `verify` 1 + 2 = 3 and `api` 16.
  int port = 8080, threads = 8, workers = 2, connections = 0;
  mds::ApiConfig api;
  api.assets = MD_SOURCE_ASSETS;
  mds::VerifyConfig verify;
  verify.game = MD_SERVER_GAME;
  verify.assets = MD_SOURCE_ASSETS;
  const char* tmp = std::getenv("TMPDIR");
  verify.workDir = tmp && *tmp ? tmp : "/tmp";
  std::string migrations = MD_SERVER_MIGRATIONS;
  std::string webDir;
  bool migrate = true;

  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::cout << kUsage;
      return 0;
    }
    // Options without a value must be handled above the check that follows, since everything after
    // it consumes the next argument.
    if (a == "--no-migrate") {
      migrate = false;
      continue;
    }
    if (i + 1 >= argc) {
      std::cerr << "meadowdash-server: " << a << " needs a value\n\n" << kUsage;
      return 2;
    }
    std::string v = argv[++i];
    try {
      if (a == "--role") role = v;
      else if (a == "--db") dbUrl = v;
      else if (a == "--limits-db") limitsUrl = v;
      else if (a == "--host") host = v;
      else if (a == "--port") port = std::stoi(v);
      else if (a == "--threads") threads = std::stoi(v);
      else if (a == "--workers") workers = std::stoi(v);
      else if (a == "--db-connections") connections = std::stoi(v);
      else if (a == "--game") verify.game = v;
      else if (a == "--assets") api.assets = verify.assets = v;
      else if (a == "--migrations") migrations = v;
      else if (a == "--work-dir") verify.workDir = v;
      else if (a == "--queue-max") api.maxQueued = std::stol(v);
      else if (a == "--read-rate") api.readRate = std::stod(v);
      else if (a == "--read-burst") api.readBurst = std::stod(v);
      else if (a == "--write-rate") api.writeRate = std::stod(v);
      else if (a == "--write-burst") api.writeBurst = std::stod(v);
      else if (a == "--signup-rate") api.signupRate = std::stod(v);
      else if (a == "--signup-burst") api.signupBurst = std::stod(v);
      else if (a == "--verify-memory-mb") verify.memoryMb = std::stol(v);
      else if (a == "--verifier") {
        // Thrown only to reach the handler below, which the number conversions share; it picks its
        // message by the option's name.
        if (v != "warm" && v != "cold") throw std::invalid_argument(v);
        verify.warm = v == "warm";
      }
      else if (a == "--user") user = v;
      else if (a == "--web") webDir = v;
      else {
        std::cerr << "meadowdash-server: unknown option " << a << "\n\n" << kUsage;
        return 2;
      }
    } catch (const std::exception&) {
      std::cerr << "meadowdash-server: " << a << (a == "--verifier" ? " needs warm or cold\n" : " needs a number\n");
      return 2;
    }
  }
  if (role != "api" && role != "verify" && role != "all") {
    std::cerr << "meadowdash-server: --role needs api, verify or all\n";
    return 2;
  }
  if (port < 1 || port > 65535 || threads < 1 || threads > 1024 || connections < 0 || connections > 1000 || workers < 1 || workers > 256) {
    std::cerr << "meadowdash-server: --port, --threads or --workers out of range\n";
    return 2;
  }
  // Replays run in folders of their own: every path is made whole first.
  for (std::string* p : {&verify.game, &verify.assets, &verify.workDir, &migrations, &api.assets})
    *p = std::filesystem::absolute(*p).lexically_normal().string();
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizer reserves terabytes of address space up front.
  if (verify.memoryMb > 0) mds::Log("sanitizer build: replays run without an address-space limit");
  // Zero makes the sandbox skip its address-space limit altogether.
  verify.memoryMb = 0;
  // And runs the game about ten times slower.
  verify.microsPerStep *= 10;
#endif
  // The role was checked above, so `all` is the one that sets both.
  const bool serveApi = role != "verify", runVerify = role != "api";
  if (runVerify && (!std::filesystem::exists(verify.game) || access(verify.game.c_str(), X_OK) != 0)) {
    std::cerr << "meadowdash-server: no game binary at " << verify.game << " (--game)\n";
    return 2;
  }

  httplib::Server server;
  if (serveApi) {
    // The server takes ownership of the pool. A connection holds its thread while it is kept
    // alive, so with 8 threads a ninth connection waits for one to come free.
    server.new_task_queue = [threads] { return new httplib::ThreadPool(size_t(threads)); };
    // 3 << 20 is 3,145,728 bytes; the library refuses a larger body before a handler sees it.
    server.set_payload_max_length(size_t(3) << 20);
    server.set_read_timeout(10);
    server.set_write_timeout(10);
    // Seconds an idle connection may hold its thread before the next request.
    server.set_keep_alive_timeout(5);
    // The library closes a kept-alive connection after 5 calls by default,
    // so every client reconnects all the time; a thread per connection is
    // held either way.
    server.set_keep_alive_max_count(1000);
    // Only binds; requests are served from listen_after_bind further down. A port already taken is
    // thus reported before the database is touched.
    if (!server.bind_to_port(host, port)) {
      std::cerr << "meadowdash-server: cannot listen on " << host << ":" << port << "\n";
      return 1;
    }
  }
  // Comes after the bind, because ports below 1024 usually need root, and before the database, the
  // verifiers and any request, which then all run as the lesser user.
  if (!DropRoot(user)) return 1;

  // API calls hold a connection only for their transaction, a verifier for its
  // job's: one each, and a few to spare.
  mds::Db db(dbUrl, size_t(connections > 0 ? connections : (serveApi ? 16 : 1) + (runVerify ? workers : 0)));
  // A database still starting (or a replica catching up) is waited for, a while.
  std::string error;
  bool ready = false, retry = true;
  // At most 30 attempts with 29 pauses of a second between them. A failure that waiting cannot
  // mend clears `retry` and ends the loop at once; `error` keeps the last attempt's reason.
  for (int attempt = 0; attempt < 30 && !ready && retry; ++attempt) {
    if (attempt > 0) std::this_thread::sleep_for(std::chrono::seconds(1));
    ready = migrate ? mds::Migrate(db, migrations, error, retry) : mds::SchemaCurrent(db, migrations, error, retry);
  }
  if (!ready) {
    std::cerr << "meadowdash-server: the schema could not be " << (migrate ? "set up" : "found") << ": " << error
              << "\n";
    return 1;
  }

  // Writing to a closed pipe must fail with an error, not end the process: WarmGame::Run relies on
  // that to notice a dead game and start it again.
  signal(SIGPIPE, SIG_IGN);
  struct sigaction sa {};
  sa.sa_handler = OnStop;
  // Installed only now, so during the wait for the database the signals still have their default
  // effect and end the process.
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);

  std::thread verifiers;
  // Runs beside the API because listening blocks this thread. The lambda holds references to
  // main's locals, which stay valid because the thread is joined before main returns.
  if (runVerify) verifiers = std::thread([&] { mds::RunVerifiers(db, verify, workers, gStop); });
  if (serveApi) {
    // A few connections: each limit check is one short statement.
    std::unique_ptr<mds::Db> limitsDb;
    // The same URL shares the main pool. A separate one lives until the end of this block, past
    // the listen call whose requests use it.
    if (!limitsUrl.empty() && limitsUrl != dbUrl) limitsDb = std::make_unique<mds::Db>(limitsUrl, 8);
    mds::InstallApi(server, db, limitsDb ? *limitsDb : db, api);
    // The page beside the API: its own origin is then the boards' server.
    if (!webDir.empty()) {
      // Browsers compile WebAssembly while it downloads only when it comes with this type.
      server.set_file_extension_and_mimetype_mapping("wasm", "application/wasm");
      server.set_file_extension_and_mimetype_mapping("webmanifest", "application/manifest+json");
      // Fails when the folder does not exist; the API is then served without the page.
      if (server.set_mount_point("/", webDir)) mds::Log("serving the page from " + webDir);
      else mds::Log("no page to serve in " + webDir);
    }
    // Set once the routes are in place; from here on a signal also stops the server.
    gServer = &server;
    mds::Log("meadowdash-server (" + role + ") on http://" + host + ":" + std::to_string(port) + "/");
    // Blocks until the server stops. The check catches a signal that came before gServer was set,
    // which had no server to stop.
    if (!gStop) server.listen_after_bind();
    // Listening can also end without a signal; the verifiers must still be told, or the join below
    // could wait forever.
    gStop = true;
  } else {
    mds::Log("meadowdash-server (verify) with " + std::to_string(workers) + " workers");
    while (!gStop) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // Not joinable when the role is `api`, as no thread was started. Otherwise this waits for
  // RunVerifiers to return while the database pool it uses still exists.
  if (verifiers.joinable()) verifiers.join();
  mds::Log("stopped");
  return 0;
}
