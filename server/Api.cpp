/*
 * Serves a leaderboard over HTTP: players sign up, rename themselves and submit recorded runs, and
 * clients read maps, runs, ghosts and ranked boards. InstallApi registers the routes, whose
 * handlers share one Context with the database, the rate limiters and the hashes of the map files.
 * Endpoint wraps each handler, so a call enters Guarded and passes Admit before the handler's own
 * code runs. A submitted run is stored here as queued or refused; the board routes rank what they
 * find in board_entries, which no route writes.
 */
#include "server/Api.h"

#include <httplib.h>

#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/input/InputRecording.h"
#include "server/Limits.h"
#include "server/Log.h"
#include "server/Util.h"

using nlohmann::json;

namespace mds {

namespace {

// 1048576 bytes, counted on the text after JSON unescaping, not on the request body.
constexpr size_t kMaxRecording = size_t(1) << 20;
// What a run may be made with. The boards also take "any", which BoardPath allows on its own.
constexpr const char* kControls[] = {"keys", "touch", "controller"};

// dump() throws on a string that is not valid UTF-8; within a route Guarded turns that into a 500.
void Reply(httplib::Response& res, int status, const json& body) {
  res.status = status;
  res.set_content(body.dump(), "application/json");
}

void Refuse(httplib::Response& res, int status, const std::string& why) { Reply(res, status, json{{"error", why}}); }

// `retryAfter` is in seconds, as the header defines it.
void Busy(httplib::Response& res, int status, int retryAfter, const std::string& why) {
  res.set_header("Retry-After", std::to_string(retryAfter));
  Refuse(res, status, why);
}

// A field of a JSON object as a whole number within [lo, hi].
bool IntField(const json& body, const char* name, long long lo, long long hi, long long& out, std::string& why) {
  auto it = body.find(name);
  // Neither 3.0 nor "3" counts as a whole number here; both are refused, not converted.
  if (it == body.end() || !it->is_number_integer()) {
    why = std::string(name) + " needs a whole number";
    return false;
  }
  // Written before the range check, so `out` may hold a bad value when this returns false. A
  // number too large for long long wraps below zero (18446744073709551615 becomes -1) and fails
  // the check, as every caller passes a `lo` of 0 or 1.
  out = it->get<long long>();
  if (out < lo || out > hi) {
    why = std::string(name) + " needs a number from " + std::to_string(lo) + " to " + std::to_string(hi);
    return false;
  }
  return true;
}

struct Context {
  // Held by reference: the database object has to outlive the server's handlers.
  Db& db;
  ApiConfig config;
  // Keyed by level * 10 + map and filled once, on construction; a map file changed later is not
  // noticed until the API is installed again.
  std::map<int, std::string> versions;
  // Writes are limited twice. The limit by address has ten times the rate and burst of the one by
  // token, so several players behind one address can write without using up each other's share.
  SharedLimiter reads, writesByToken, writesByAddress, signups;
  Context(Db& d, Db& limits, const ApiConfig& c)
      : db(d),
        config(c),
        versions(MapVersions(c.assets)),
        reads(limits, "read", c.readRate, c.readBurst),
        writesByToken(limits, "write", c.writeRate, c.writeBurst),
        writesByAddress(limits, "write-address", c.writeRate * 10, c.writeBurst * 10),
        signups(limits, "signup", c.signupRate, c.signupBurst) {}
};

// Answers the call, turning a lost database into 503 and anything else
// unexpected into a plain 500: no SQL text or trace reaches a client.
template <class Fn>
void Guarded(httplib::Response& res, Fn&& fn) {
  // Reply sets status and body anew, so a reply `fn` had begun before it threw is replaced. The
  // two database cases stand ahead of std::exception because the first handler that matches is
  // taken. Something thrown that is no std::exception passes through to the server's exception
  // handler set in InstallApi.
  try {
    fn();
  } catch (const DbDown&) {
    Busy(res, 503, 2, "the boards are unavailable for a moment; try again");
  } catch (const DbReadOnly&) {
    // A node reading from a replica: writes belong to the primary's nodes.
    Refuse(res, 503, "this server only reads the boards");
  } catch (const std::exception& e) {
    Log(std::string("api: ") + e.what());
    Refuse(res, 500, "something went wrong on the server");
  }
}

// True means the call has been refused and `res` already holds the answer, so the caller has to
// stop there. A wait of 0 or less lets the call through.
bool Limited(SharedLimiter& limiter, const std::string& key, httplib::Response& res) {
  if (int wait = limiter.Take(key); wait > 0) {
    Busy(res, 429, wait, "too many requests; slow down");
    return true;
  }
  return false;
}

std::optional<json> ParseBody(const httplib::Request& req, httplib::Response& res) {
  // The false makes parse return a discarded value instead of throwing, so malformed JSON ends as
  // a 400 here and not as Guarded's 500. Arrays and bare values are turned down too, which lets
  // the callers look up fields without checking the type again.
  json body = json::parse(req.body, nullptr, false);
  if (body.is_discarded() || !body.is_object()) {
    Refuse(res, 400, "the body needs to be a JSON object");
    return std::nullopt;
  }
  return body;
}

// The player whose bearer token the call carries, or 0 (answered 401).
long long Authorise(Context& ctx, const httplib::Request& req, httplib::Response& res, std::string& tokenHash) {
  const std::string auth = req.get_header_value("Authorization");
  const std::string prefix = "Bearer ";
  // The scheme is compared with its exact case and one space. A missing header reads as an empty
  // string and fails on size, as does "Bearer " with nothing after it; the upper bound limits what
  // gets hashed.
  if (auth.size() <= prefix.size() || auth.compare(0, prefix.size(), prefix) != 0 || auth.size() > 200) {
    Refuse(res, 401, "this needs the player's token as an Authorization: Bearer header");
    return 0;
  }
  // The players table holds only the token's hash, so the lookup goes by hash. It is also handed
  // back to the caller, as Admit uses it as the key of the limit by token.
  tokenHash = Sha256Hex(auth.substr(prefix.size()));
  auto r = ctx.db.Transact([&](pqxx::work& w) {
    return w.exec_params("SELECT id FROM players WHERE token_hash = $1", tokenHash);
  });
  if (r.empty()) {
    Refuse(res, 401, "the token is not a player's");
    return 0;
  }
  return r[0][0].as<long long>();
}

// What a call must pass before its handler runs, in this order: the rate
// limit by address, then (for a player's calls) the bearer token, then (for
// writes) the limit by token.
enum class Access { Open, Read, SignUp, PlayerRead, PlayerWrite };

// The player a call is made as (0 for calls that need none).
struct Caller {
  long long player = 0;
  std::string tokenHash;
};

// False means `res` is already answered and the handler must not run. `who` is filled only for the
// two player kinds and keeps player 0 for the others.
bool Admit(Context& ctx, Access access, const httplib::Request& req, httplib::Response& res, Caller& who) {
  switch (access) {
    case Access::Open:
      return true;
    case Access::Read:
      return !Limited(ctx.reads, req.remote_addr, res);
    case Access::SignUp:
      return !Limited(ctx.signups, req.remote_addr, res);
    case Access::PlayerRead:
      if (Limited(ctx.reads, req.remote_addr, res)) return false;
      who.player = Authorise(ctx, req, res, who.tokenHash);
      return who.player != 0;
    case Access::PlayerWrite:
      // The address is limited before the token is looked up, so calls with unknown tokens are
      // slowed down as well.
      if (Limited(ctx.writesByAddress, req.remote_addr, res)) return false;
      who.player = Authorise(ctx, req, res, who.tokenHash);
      // The && keeps the hash of an unknown token away from the limiter: player 0 ends the check
      // first.
      return who.player != 0 && !Limited(ctx.writesByToken, who.tokenHash, res);
  }
  return false;
}

// A route's handler behind its checks, guarded: `fn(req, res, caller)`.
template <class Fn>
httplib::Server::Handler Endpoint(const std::shared_ptr<Context>& ctx, Access access, Fn fn) {
  // The lambda holds its own copy of the shared pointer, which keeps the Context alive after
  // InstallApi has returned. Admit runs inside Guarded, so a database lost during the token lookup
  // is answered with a 503 like one lost in the handler.
  return [ctx, access, fn](const httplib::Request& req, httplib::Response& res) {
    Guarded(res, [&] {
      Caller who;
      if (Admit(*ctx, access, req, res, who)) fn(req, res, who);
    });
  };
}

bool BoardPath(const httplib::Request& req, httplib::Response& res, int& level, int& map, std::string& controls) {
  // The board routes match one or two digits only, so stoi can neither throw nor give a negative
  // number.
  level = std::stoi(req.matches[1]);
  map = std::stoi(req.matches[2]);
  // The pattern lets two digits through, so the real range is checked here: /v1/boards/2/10
  // matches the route and gets this 404.
  if (level > 2 || map > 9) {
    Refuse(res, 404, "no such map");
    return false;
  }
  controls = req.has_param("controls") ? req.get_param_value("controls") : "any";
  if (controls != "any" && std::find(std::begin(kControls), std::end(kControls), controls) == std::end(kControls)) {
    Refuse(res, 400, "controls needs keys, touch or controller");
    return false;
  }
  return true;
}

// Both board queries have to name their columns as read here. `run_controls` is what the run was
// made with, which on the board "any" is not the board's own controls.
json Entry(const pqxx::row& row, long long rank) {
  return json{{"rank", rank},
              {"player", row["player_id"].as<long long>()},
              {"name", row["name"].c_str()},
              {"time_ms", row["time_ms"].as<long long>()},
              {"run", row["run_id"].as<long long>()},
              {"controls", row["run_controls"].c_str()}};
}

// The body's display name, cleaned; refused with the reason when it is none.
std::optional<std::string> NameIn(const json& body, httplib::Response& res) {
  auto it = body.find("name");
  // Starts as the reason for a missing field or one that is no text, and is passed to CleanName
  // for a text that is turned down.
  std::string why = "name needs a text";
  std::optional<std::string> name;
  if (it != body.end() && it->is_string()) name = CleanName(it->get<std::string>(), why);
  if (!name) Refuse(res, 400, why);
  return name;
}

}  // namespace

std::map<int, std::string> MapVersions(const std::string& assets) {
  std::map<int, std::string> out;
  for (int level = 0; level <= 2; ++level)
    for (int map = 0; map <= 9; ++map) {
      // Level 1, map 7 is read from 17.object.json. Binary mode keeps line endings untouched, so
      // the hash is that of the file's exact bytes.
      std::ifstream f(assets + "/resources/" + std::to_string(level) + std::to_string(map) + ".object.json",
                      std::ios::binary);
      // A map without a file gets no entry: it is missing from /v1/maps, and runs on it are
      // refused as made for another version.
      if (!f) continue;
      std::stringstream s;
      s << f.rdbuf();
      out[level * 10 + map] = Sha256Hex(s.str());
    }
  return out;
}


void InstallApi(httplib::Server& server, Db& db, Db& limits, const ApiConfig& config) {
  auto ctx = std::make_shared<Context>(db, limits, config);

  // Catches what gets past Guarded, so the client still gets JSON with a fixed text.
  server.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
    Refuse(res, 500, "something went wrong on the server");
  });
  server.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
    // The error handler also sees the error statuses the routes set themselves. Those replies have
    // a body and are left as they are; only bare ones, such as the 404 of an unmatched path, get a
    // text here.
    if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
    const char* why = res.status == 404   ? "no such resource"
                      : res.status == 413 ? "the request is larger than the server takes"
                      : res.status == 405 ? "that method is not allowed here"
                                          : "the request could not be read";
    Refuse(res, res.status, why);
    return httplib::Server::HandlerResponse::Handled;
  }));

  server.Get("/v1/health", Endpoint(ctx, Access::Open,
                                    [ctx](const httplib::Request&, httplib::Response& res, const Caller&) {
    // The query makes health depend on the database: when it is lost, Transact throws and Guarded
    // answers 503 instead of ok.
    ctx->db.Transact([](pqxx::work& w) { w.exec("SELECT 1"); });
    Reply(res, 200, json{{"ok", true}});
  }));

  server.Get("/v1/maps", Endpoint(ctx, Access::Read,
                                  [ctx](const httplib::Request&, httplib::Response& res, const Caller&) {
    json maps = json::array();
    // Undoes the key: 27 is level 2, map 7. The map is ordered by key, so the list runs by level,
    // then by map.
    for (auto& [key, version] : ctx->versions) maps.push_back({{"level", key / 10}, {"map", key % 10}, {"version", version}});
    Reply(res, 200, json{{"maps", maps}});
  }));

  server.Post("/v1/players", Endpoint(ctx, Access::SignUp,
                                      [ctx](const httplib::Request& req, httplib::Response& res, const Caller&) {
    auto body = ParseBody(req, res);
    if (!body) return;
    auto name = NameIn(*body, res);
    if (!name) return;
    const std::string token = RandomHex(32);
    // Thrown before the insert, so no player is stored with the hash of an empty token.
    if (token.empty()) throw std::runtime_error("no random bytes for a token");
    long long id = ctx->db.Transact([&](pqxx::work& w) {
      return w.exec_params("INSERT INTO players (name, token_hash) VALUES ($1, $2) RETURNING id", *name,
                           Sha256Hex(token))[0][0]
          .as<long long>();
    });
    // The one reply that carries the token. The row has only its hash, so a lost token cannot be
    // read back.
    Reply(res, 201, json{{"id", id}, {"name", *name}, {"token", token}});
  }));

  server.Get("/v1/players/me", Endpoint(ctx, Access::PlayerRead, [ctx](const httplib::Request&, httplib::Response& res,
                                                                        const Caller& who) {
    auto r = ctx->db.Transact(
        [&](pqxx::work& w) { return w.exec_params("SELECT name FROM players WHERE id = $1", who.player); });
    Reply(res, 200, json{{"id", who.player}, {"name", r[0][0].c_str()}});
  }));

  server.Patch("/v1/players/me", Endpoint(ctx, Access::PlayerWrite, [ctx](const httplib::Request& req,
                                                                           httplib::Response& res, const Caller& who) {
    const long long id = who.player;
    auto body = ParseBody(req, res);
    if (!body) return;
    auto name = NameIn(*body, res);
    if (!name) return;
    // The boards join players for the name, so a new name shows on old entries without touching
    // them.
    ctx->db.Transact([&](pqxx::work& w) { w.exec_params("UPDATE players SET name = $2 WHERE id = $1", id, *name); });
    Reply(res, 200, json{{"id", id}, {"name", *name}});
  }));

  server.Post("/v1/runs", Endpoint(ctx, Access::PlayerWrite, [ctx](const httplib::Request& req, httplib::Response& res,
                                                                    const Caller& who) {
    const long long player = who.player;
    auto body = ParseBody(req, res);
    if (!body) return;
    std::string why;
    long long level, map, timeMs, carrots, cups, skin;
    // The chain stops at the first bad field, so `why` names that one. The fields after it stay
    // unset, which is fine only because the handler returns here. The longest time taken is 30
    // minutes, 1800000 ms.
    if (!IntField(*body, "level", 0, 2, level, why) || !IntField(*body, "map", 0, 9, map, why) ||
        !IntField(*body, "time_ms", 1, 30LL * 60 * 1000, timeMs, why) ||
        !IntField(*body, "carrots", 0, 10000, carrots, why) || !IntField(*body, "cups", 0, 100, cups, why) ||
        !IntField(*body, "skin", 0, 4, skin, why))
      return Refuse(res, 400, why);
    auto controls = body->find("controls");
    if (controls == body->end() || !controls->is_string() ||
        std::find(std::begin(kControls), std::end(kControls), controls->get<std::string>()) == std::end(kControls))
      return Refuse(res, 400, "controls needs keys, touch or controller");
    auto version = body->find("version");
    // Only the form is checked here. A well-formed hash that does not match is no 400: it leads to
    // a stored, refused run further down.
    if (version == body->end() || !version->is_string() || version->get<std::string>().size() > 128)
      return Refuse(res, 400, "version needs the map data's hash");
    auto recording = body->find("recording");
    if (recording == body->end() || !recording->is_string()) return Refuse(res, 400, "recording needs the run's input");
    // A reference into `body`, which saves copying up to a mebibyte; `body` must not change while
    // `text` is in use.
    const std::string& text = recording->get_ref<const std::string&>();
    if (text.size() > kMaxRecording) return Refuse(res, 413, "the recording is larger than 1 MiB");
    if (text.find('\0') != std::string::npos) return Refuse(res, 400, "the recording holds a NUL byte");

    // Refused at once, without a replay: another map version, or a file
    // the game could not read.
    std::string refusal;
    auto known = ctx->versions.find(int(level * 10 + map));
    if (known == ctx->versions.end() || known->second != version->get<std::string>()) {
      // A refusal is not an error reply. The run is stored as refused with this reason, and the
      // client gets a 202 that carries it.
      refusal = "made for another version";
    } else {
      std::string bad;
      auto rec = plat::InputRecording::Parse(text, bad);
      if (!rec || !rec->CanReplay(bad)) refusal = "the recording cannot be replayed: " + bad;
    }
    // The hash is the run's identity across all players; one changed byte makes it another run.
    const std::string recordingHash = Sha256Hex(text);
    struct Answer {
      int status;
      json body;
    };
    // The lambda only returns an Answer and leaves `res` alone; the reply is written once Transact
    // is through, so a failure in it leaves no half-made answer.
    Answer a = ctx->db.Transact([&](pqxx::work& w) -> Answer {
      // The same recording again is the same run.
      auto same = [&]() -> std::optional<Answer> {
        auto r = w.exec_params("SELECT id, player_id, status FROM runs WHERE recording_hash = $1", recordingHash);
        if (r.empty()) return std::nullopt;
        // Another player's recording gets a 409 that does not give away the run's id. The player's
        // own gets a 202 with the run's present status, which may be past queued by now.
        if (r[0][1].as<long long>() != player)
          return Answer{409, json{{"error", "this recording was submitted by another player"}}};
        return Answer{202, json{{"id", r[0][0].as<long long>()}, {"status", r[0][2].c_str()}}};
      };
      if (auto a = same()) return *a;
      // Runs already refused skip the queue's limit, as they add nothing to it. The check comes
      // after same(), so a resubmission is answered even while the queue is full.
      if (refusal.empty()) {
        long long queued = w.exec("SELECT count(*) FROM runs WHERE status = 'queued'")[0][0].as<long long>();
        // With maxQueued at 100 a run still goes in when 99 are waiting and is turned away at 100.
        // The empty body is never sent: status 503 is the sign for the Busy call after the
        // transaction.
        if (queued >= ctx->config.maxQueued) return {503, json{}};
      }
      // $13 is the refusal. When empty, reason and decided_at stay NULL for a run still to be
      // decided; otherwise both are set at once. The recording travels as hex and is decoded to
      // bytes by the database. On a clash of hashes DO NOTHING returns no row, where a plain
      // insert would raise an error and leave the transaction unusable for the second lookup.
      auto r = w.exec_params(
          "INSERT INTO runs (player_id, level, map, controls, skin, claimed_ms, carrots, cups, version, recording, "
          "recording_hash, status, reason, decided_at) "
          "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, decode($10, 'hex'), $11, $12, NULLIF($13, ''), "
          "CASE WHEN $13 = '' THEN NULL ELSE now() END) "
          "ON CONFLICT (recording_hash) DO NOTHING RETURNING id, status",
          player, level, map, controls->get<std::string>(), skin, timeMs, carrots, cups, version->get<std::string>(),
          ToHex(text), recordingHash, refusal.empty() ? "queued" : "refused", refusal);
      if (r.empty()) {
        // The same recording came twice at once and the other call's row
        // is in: answer as for a resubmission.
        if (auto a = same()) return *a;
        // The insert met a row that the lookup then did not find. There is no id to answer with,
        // so this ends as a 500.
        throw std::runtime_error("a recording's row vanished");
      }
      json out{{"id", r[0][0].as<long long>()}, {"status", r[0][1].c_str()}};
      if (!refusal.empty()) out["reason"] = refusal;
      return {202, out};
    });
    if (a.status == 503) return Busy(res, 503, 5, "the verification queue is full; try again soon");
    Reply(res, a.status, a.body);
  }));

  server.Get(R"(/v1/runs/(\d{1,18}))", Endpoint(ctx, Access::Read, [ctx](const httplib::Request& req,
                                                                       httplib::Response& res, const Caller&) {
    // The pattern stops at 18 digits, and 999999999999999999 still fits a long long, so stoll
    // cannot overflow.
    const long long id = std::stoll(req.matches[1]);
    auto r = ctx->db.Transact([&](pqxx::work& w) {
      return w.exec_params(
          "SELECT id, player_id, level, map, controls, claimed_ms, carrots, cups, status, reason FROM runs WHERE id = $1",
          id);
    });
    if (r.empty()) return Refuse(res, 404, "no such run");
    const pqxx::row row = r[0];
    json out{{"id", id},
             {"player", row["player_id"].as<long long>()},
             {"level", row["level"].as<int>()},
             {"map", row["map"].as<int>()},
             {"controls", row["controls"].c_str()},
             {"time_ms", row["claimed_ms"].as<long long>()},
             {"carrots", row["carrots"].as<int>()},
             {"cups", row["cups"].as<int>()},
             {"status", row["status"].c_str()}};
    if (!row["reason"].is_null()) out["reason"] = row["reason"].c_str();
    Reply(res, 200, out);
  }));

  server.Get(R"(/v1/runs/(\d{1,18})/ghost)", Endpoint(ctx, Access::Read, [ctx](const httplib::Request& req,
                                                                             httplib::Response& res, const Caller&) {
    const long long id = std::stoll(req.matches[1]);
    auto r = ctx->db.Transact([&](pqxx::work& w) {
      return w.exec_params("SELECT ghost FROM runs WHERE id = $1 AND status = 'verified'", id);
    });
    if (r.empty()) return Refuse(res, 404, "no verified run of that id");
    // A verified run may have no ghost, either NULL or empty; it gets its own text to tell it from
    // an unknown or unverified run.
    if (r[0][0].is_null() || pqxx::binarystring(r[0][0]).size() == 0)
      return Refuse(res, 404, "that run is too long to keep a ghost");
    res.status = 200;
    // binarystring turns the column's escaped form back into raw bytes, and str() keeps its
    // length, so zero bytes in the ghost survive.
    res.set_content(pqxx::binarystring(r[0][0]).str(), "application/octet-stream");
  }));

  server.Get(R"(/v1/boards/(\d{1,2})/(\d{1,2}))", Endpoint(ctx, Access::Read, [ctx](const httplib::Request& req,
                                                                                   httplib::Response& res, const Caller&) {
    int level, map;
    std::string controls;
    if (!BoardPath(req, res, level, map, controls)) return;
    long long limit = 10;
    if (req.has_param("limit")) {
      const std::string l = req.get_param_value("limit");
      // The order matters: length and digits are checked before stoi, which would throw on an
      // empty or non-numeric text. A limit of 0 or 101 is refused, not clamped.
      if (l.empty() || l.size() > 3 || l.find_first_not_of("0123456789") != std::string::npos || std::stoi(l) < 1 ||
          std::stoi(l) > 100)
        return Refuse(res, 400, "limit needs a number from 1 to 100");
      limit = std::stoi(l);
    }
    auto r = ctx->db.Transact([&](pqxx::work& w) {
      return w.exec_params(
          "SELECT b.player_id, p.name, b.time_ms, b.run_id, r.controls AS run_controls FROM board_entries b "
          "JOIN players p ON p.id = b.player_id JOIN runs r ON r.id = b.run_id "
          "WHERE b.level = $1 AND b.map = $2 AND b.controls = $3 "
          "ORDER BY b.time_ms, b.achieved_at, b.player_id LIMIT $4",
          level, map, controls, limit);
    });
    json entries = json::array();
    long long rank = 0;
    // The rank is just the row's place in the result, so the query's ORDER BY has to stay the same
    // as the key the /me route compares by; otherwise a player would see two different ranks.
    for (const auto& row : r) entries.push_back(Entry(row, ++rank));
    Reply(res, 200, json{{"level", level}, {"map", map}, {"controls", controls}, {"entries", entries}});
  }));

  // Read-limited first, then the path checked, then the player: the order of the answers before.
  server.Get(R"(/v1/boards/(\d{1,2})/(\d{1,2})/me)", Endpoint(ctx, Access::Read, [ctx](const httplib::Request& req,
                                                                                      httplib::Response& res,
                                                                                      const Caller&) {
    int level, map;
    std::string controls;
    if (!BoardPath(req, res, level, map, controls)) return;
    std::string hash;
    // Access::Read checks no token, so the handler does it here and stops on 0, with the 401
    // already in `res`. The hash is not needed afterwards.
    long long player = Authorise(*ctx, req, res, hash);
    if (!player) return;
    // Up to three entries on either side of the player's own, so seven at most.
    constexpr int kAround = 3;
    json out = ctx->db.Transact([&](pqxx::work& w) -> json {
      auto mine = w.exec_params(
          "SELECT time_ms, achieved_at FROM board_entries WHERE level = $1 AND map = $2 AND controls = $3 AND "
          "player_id = $4",
          level, map, controls, player);
      // The board's size, for "#12 of 480".
      const long long total = w.exec_params("SELECT count(*) FROM board_entries WHERE level = $1 AND map = $2 AND "
                                            "controls = $3",
                                            level, map, controls)[0][0]
                                  .as<long long>();
      // A player without an entry still gets a 200, with a null rank, no entries and the board's
      // total.
      if (mine.empty()) return json{{"level", level}, {"map", map}, {"controls", controls}, {"rank", nullptr},
                                    {"total", total}, {"entries", json::array()}};
      const long long t = mine[0][0].as<long long>();
      // Kept as the database's own text and cast back with ::timestamptz, so the time compares
      // equal to the stored one. The >= query below relies on that to find the player's own row.
      const std::string at = mine[0][1].c_str();
      // Ties go to whoever got there first, then to the older player.
      const char* key = "(b.time_ms, b.achieved_at, b.player_id)";
      // One more than the entries strictly ahead: 11 ahead makes rank 12. The row comparison goes
      // column by column, so the time decides first and the later columns only on a tie.
      const long long rank = w.exec_params(std::string("SELECT count(*) + 1 FROM board_entries b WHERE b.level = $1 AND "
                                                       "b.map = $2 AND b.controls = $3 AND ") +
                                               key + " < ($4, $5::timestamptz, $6)",
                                           level, map, controls, t, at, player)[0][0]
                                 .as<long long>();
      const std::string select =
          "SELECT b.player_id, p.name, b.time_ms, b.run_id, r.controls AS run_controls FROM board_entries b "
          "JOIN players p ON p.id = b.player_id JOIN runs r ON r.id = b.run_id "
          "WHERE b.level = $1 AND b.map = $2 AND b.controls = $3 AND ";
      // Sorted backwards so that LIMIT keeps the nearest entries ahead and not the top of the
      // board; the loop below turns them round again.
      auto above = w.exec_params(select + key + " < ($4, $5::timestamptz, $6) ORDER BY b.time_ms DESC, "
                                                "b.achieved_at DESC, b.player_id DESC LIMIT $7",
                                 level, map, controls, t, at, player, kAround);
      // >= takes in the player's own row, hence one more than kAround.
      auto rest = w.exec_params(select + key + " >= ($4, $5::timestamptz, $6) ORDER BY b.time_ms, b.achieved_at, "
                                               "b.player_id LIMIT $7",
                                level, map, controls, t, at, player, kAround + 1);
      json entries = json::array();
      // The rank of the first entry listed: rank 12 with three above starts at 9 and runs to 15 at
      // most; rank 2 has one above and starts at 1.
      long long r = rank - static_cast<long long>(above.size());
      for (auto it = above.rbegin(); it != above.rend(); ++it) entries.push_back(Entry(*it, r++));
      for (const auto& row : rest) entries.push_back(Entry(row, r++));
      return json{{"level", level}, {"map", map}, {"controls", controls}, {"rank", rank}, {"total", total},
                  {"entries", entries}};
    });
    Reply(res, 200, out);
  }));
}

}  // namespace mds
