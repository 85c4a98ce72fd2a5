/*
 * Sends finished runs to the online boards' server and brings back ranks, boards and ghosts.
 * SubmitFinish puts a run in a queue held in the preference store. Tick then starts one request at
 * a time: sign up, send the oldest run, poll its check, ask for the rank. Each answer updates the
 * shared State, which PanelText, BoardOf, RecordOf and PickedOf read. Board, ghost and rename
 * requests go out directly, outside Tick's busy flag and backoff.
 */
#include "game/services/Boards.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <tuple>

#include "game/data/SaveKeys.h"
#include "platform/app/App.h"
#include "platform/core/FileText.h"
#include "platform/core/Log.h"
#include "platform/core/Sha256.h"
#include "platform/json/Json.h"
#include "platform/net/Http.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/scene/Assets.h"
#include "platform/text/Catalog.h"
#include "platform/time/Time.h"
#include "platform/ui/Toast.h"

namespace Boards {
namespace {

using plat::Prefs;

// Waiting runs kept at most; past it the oldest goes (its time stays in the game).
constexpr int kMaxWaiting = 20;
// In seconds. A wait the server asks for may be longer, up to ten times this.
constexpr double kMaxBackoff = 60;
// The answers we read are small; a board of 100 entries is some 10 KiB.
constexpr size_t kMaxAnswer = 64 << 10;

// The stages of the last finish: queued, being checked by the server, being ranked, and over with
// its final panel text. None means no finish was submitted yet.
enum class Phase { None, Waiting, Checking, Ranking, Done };

struct State {
  plat::App* app = nullptr;
  // Set while one of Tick's requests is out and cleared first thing in its callback; Tick starts
  // nothing while it is set.
  bool busy = false;
  // nextTry is a time on Now()'s clock. A backoff of 0 means the last exchange went well, which
  // Settled() relies on.
  double nextTry = 0, backoff = 0;
  // The last finish sent, for the result panel.
  Phase phase = Phase::None;
  int level = -1, map = -1, timeMs = 0;
  // The server's number for the watched run, 0 until SendHead's request is accepted.
  long long run = 0;
  double nextPoll = 0;
  int polls = 0;
  plat::Message panel;
  bool waitsOffline = false;
  bool offer = false;  // this finish's panel offers the boards
  std::map<std::pair<int, int>, Record> records;
  std::set<std::pair<int, int>> asked;
  std::map<long long, Record> picked;  // by run
  std::set<long long> pickAsked;
  // By level, map and controls, where empty controls stand for the unfiltered board.
  std::map<std::tuple<int, int, std::string>, Board> boards;
};

State g;
bool g_saidOffline = false;  // once a process

// A change of app starts with a blank state. Callbacks come through here again instead of keeping
// a reference, so they work with the state of the app that is current when the answer arrives.
State& S() {
  plat::App* app = plat::App::Current();
  if (g.app != app) {
    g = State{};
    g.app = app;
  }
  return g;
}

double Now() { return double(plat::Time::unscaledTime()); }

std::string Bytes(const char* key) {
  auto b = Prefs::GetBytes(key);
  return b ? std::string(b->begin(), b->end()) : std::string();
}

// Number and text go to the store in one call, so pairs such as player and token or queue and
// count are written together.
void SetBytes(const char* intKey, int value, const char* key, const std::string& text) {
  Prefs::SetIntWithBytes(intKey, value, key, std::vector<uint8_t>(text.begin(), text.end()));
}

std::string Quote(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += char(c);
        }
    }
  }
  return out + "\"";
}

// A name the server takes: 3 to 16 letters, digits and spaces, trimmed, inner runs made one.
std::string CleanName(const std::string& raw) {
  // A single character outside the set refuses the whole name instead of being dropped. "  Big
  // Bun " becomes "Big Bun"; "Jo" is too short and gives an empty string, which callers take as no
  // name.
  std::string out;
  for (unsigned char c : raw) {
    if (c == ' ') {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else if (std::isalnum(c) && c < 0x80) {
      out += char(c);
    } else {
      return {};
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out.size() >= 3 && out.size() <= 16 ? out : std::string();
}

std::vector<std::string> Queue() {
  std::vector<std::string> runs;
  const std::string text = Bytes(SaveKeys::kOnlineQueue);
  if (text.empty()) return runs;
  auto parsed = plat::ParseJson(text);
  if (!parsed.ok || !parsed.value.IsArray()) {
    plat::Log::Write("The boards' waiting runs could not be read (" + parsed.error + "); they are dropped");
    return runs;
  }
  // Each run is returned as Dump() writes it, which may differ from the text SubmitFinish built.
  // SendHead finds a sent run by comparing texts, so both sides of that comparison must come from
  // here.
  for (size_t i = 0; i < parsed.value.Count(); ++i)
    if (parsed.value[i].IsObject()) runs.push_back(parsed.value[i].Dump());
  return runs;
}

// The count is stored beside the runs so that Waiting(), asked by Tick, need not parse the queue.
void SaveQueue(const std::vector<std::string>& runs) {
  std::string text = "[";
  for (size_t i = 0; i < runs.size(); ++i) text += (i ? "," : "") + runs[i];
  text += "]";
  SetBytes(SaveKeys::kOnlineQueueRuns, int(runs.size()), SaveKeys::kOnlineQueue, text);
}

// Trailing slashes go because each path begins with one. An empty base leaves the bare path.
std::string Url(const std::string& path) {
  std::string base = Server();
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base + path;
}

// The token is read from the store for each request, so a new sign-up takes effect at once.
// Callers that expect a ghost raise maxBytes afterwards.
plat::HttpRequest Request(const std::string& method, const std::string& path, bool auth) {
  plat::HttpRequest q;
  q.method = method;
  q.url = Url(path);
  q.timeoutSeconds = 10;
  q.maxBytes = kMaxAnswer;
  if (auth) q.headers.push_back({"Authorization", "Bearer " + Bytes(SaveKeys::kOnlineToken)});
  return q;
}

// Falls back to the status number when the body is not JSON or holds no error text. The cut at 120
// bytes keeps log and panel lines short.
std::string Reason(const plat::HttpResponse& r) {
  auto j = plat::ParseJson(r.body);
  if (j.ok && j.value["error"].IsString()) {
    std::string e = j.value["error"].Text();
    if (e.size() > 120) e.resize(120);
    return e;
  }
  return "the server answered " + std::to_string(r.status);
}

// The same, as the panel says it.
plat::Message Said(const plat::HttpResponse& r) {
  auto j = plat::ParseJson(r.body);
  if (j.ok && j.value["error"].IsString()) return SaidReason(Reason(r));
  return plat::Message(plat::N_("The server answered {0}")).Number(r.status);
}

// No answer, or one that says "later": wait longer each time.
void Later(State& s, const plat::HttpResponse& r) {
  // Failures in a row wait 1, 2, 4, 8, 16, 32 and then 60 seconds. If the server asks for 30
  // seconds on the third failure, that wait becomes 30 but the backoff stays 4, so the next one is
  // 8.
  s.backoff = std::min(kMaxBackoff, s.backoff <= 0 ? 1.0 : s.backoff * 2);
  double wait = s.backoff;
  if (r.retryAfterSeconds > 0) wait = std::max(wait, std::min(double(r.retryAfterSeconds), 10 * kMaxBackoff));
  s.nextTry = Now() + wait;
  if (!r.answered()) {
    if (!g_saidOffline) {
      g_saidOffline = true;
      plat::Toast::Show(plat::N_("Boards offline"), plat::Toast::kShort);
    }
    plat::Log::Write("Boards: " + r.error + "; trying again in " + std::to_string(int(wait)) + " s");
  } else {
    plat::Log::Write("Boards: " + Reason(r) + "; trying again in " + std::to_string(int(wait)) + " s");
  }
  // Only a run still in the queue gets this text; one that is being checked or ranked keeps the
  // panel it has.
  if (s.phase == Phase::Waiting) {
    s.panel = plat::N_("Boards offline: the run will be sent later");
    s.waitsOffline = true;
  }
}

// An answer that no later try would change ends the check with the server's
// reason; no answer, or one that asks to wait, is tried again later.
void NotUsable(State& s, const plat::HttpResponse& r) {
  // A 404 ends the check, and so does a 200 whose body the caller could not use; 429 and the 500s
  // are left for another try.
  if (r.answered() && r.status != 429 && r.status < 500) {
    s.phase = Phase::Done;
    s.panel = Said(r);
    return;
  }
  Later(s, r);
}

// Also lets the next Tick go straight on to the following step.
void Answered(State& s) {
  s.backoff = 0;
  s.nextTry = 0;
}

// Queued runs carry no id, so the last finish is recognised by level, map and time. Older runs
// sent before it leave the panel alone.
bool IsWatched(const State& s, const plat::JsonValue& run) {
  return s.phase == Phase::Waiting && run["level"].AsInt() == s.level && run["map"].AsInt() == s.map &&
         run["time_ms"].AsInt() == s.timeMs;
}

void Register(State& s) {
  plat::HttpRequest q = Request("POST", "/v1/players", false);
  q.contentType = "application/json";
  q.body = "{\"name\":" + Quote(Name()) + "}";
  s.busy = true;
  plat::Http::Send(std::move(q), [](const plat::HttpResponse& r) {
    State& s = S();
    s.busy = false;
    auto j = plat::ParseJson(r.body);
    if (r.status == 201 && j.ok && j.value["token"].IsString() && j.value["id"].AsInt()) {
      const std::string token = j.value["token"].Text();
      // A token of an unlikely length counts as a failed sign-up and is not stored, so a later
      // Tick signs up again.
      if (token.size() < 16 || token.size() > 256) return Later(s, r);
      SetBytes(SaveKeys::kOnlinePlayer, *j.value["id"].AsInt(), SaveKeys::kOnlineToken, token);
      plat::Log::Write("Boards: signed up as \"" + Name() + "\"");
      Answered(s);
      return;
    }
    if (r.status == 400) {
      // The name was refused: a made-up one next time, and the reason on the panel.
      plat::Log::Write("Boards: the name \"" + Name() + "\" was refused: " + Reason(r));
      SetBytes(SaveKeys::kOnlineName, 1, SaveKeys::kOnlineName, "");
    }
    Later(s, r);
  });
}

// Sends the oldest run first. It stays in the store until the server has accepted or refused it,
// so a lost connection or a closed game does not lose it.
void SendHead(State& s) {
  std::vector<std::string> runs = Queue();
  if (runs.empty()) return;
  const std::string body = runs.front();
  plat::HttpRequest q = Request("POST", "/v1/runs", true);
  q.contentType = "application/json";
  q.body = body;
  s.busy = true;
  plat::Http::Send(std::move(q), [body](const plat::HttpResponse& r) {
    State& s = S();
    s.busy = false;
    const auto run = plat::ParseJson(body).value;
    // Reads the queue afresh, because SubmitFinish may have added a run or dropped the oldest
    // while the request was out. The run is found by its text for the same reason; its position
    // may have changed.
    auto pop = [&] {
      std::vector<std::string> now = Queue();
      auto it = std::find(now.begin(), now.end(), body);
      if (it != now.end()) now.erase(it);
      SaveQueue(now);
    };
    auto j = plat::ParseJson(r.body);
    if ((r.status == 202 || r.status == 200) && j.ok && j.value["id"].AsInt()) {
      pop();
      Answered(s);
      plat::Log::Write("Boards: sent the run of level " + run["level"].Text() + " map " + run["map"].Text() + " (" +
                       run["time_ms"].Text() + " ms), run " + j.value["id"].Text());
      if (IsWatched(s, run)) {
        s.phase = Phase::Checking;
        s.run = *j.value["id"].AsInt();
        // The first look comes half a second later, to give the server time for its check.
        s.nextPoll = Now() + 0.5;
        s.polls = 0;
        s.panel = plat::N_("Checking your run…");
      }
      return;
    }
    if (r.status == 401) {
      // The server no longer knows this token: sign up again, the run waits.
      SetBytes(SaveKeys::kOnlinePlayer, 0, SaveKeys::kOnlineToken, "");
      // With the wait cleared and the token empty, the next Tick goes to Register.
      Answered(s);
      return;
    }
    // Other failures, such as 429, the 500s or no answer, fall through to Later and leave the run
    // at the head of the queue.
    if (r.status == 400 || r.status == 404 || r.status == 409 || r.status == 413 || r.status == 422) {
      // Refused for what it is: sending it again would not change that.
      pop();
      Answered(s);
      plat::Log::Write("Boards: the run of level " + run["level"].Text() + " map " + run["map"].Text() +
                       " was refused: " + Reason(r));
      if (IsWatched(s, run)) {
        s.phase = Phase::Done;
        s.panel = Said(r);
      }
      return;
    }
    Later(s, r);
  });
}

void Poll(State& s) {
  s.busy = true;
  plat::Http::Send(Request("GET", "/v1/runs/" + std::to_string(s.run), false), [](const plat::HttpResponse& r) {
    State& s = S();
    s.busy = false;
    auto j = plat::ParseJson(r.body);
    if (r.status != 200 || !j.ok || !j.value["status"].IsString()) {
      return NotUsable(s, r);
    }
    Answered(s);
    const std::string status = j.value["status"].Text();
    // Only the phase changes here; the next Tick asks for the rank.
    if (status == "verified") {
      s.phase = Phase::Ranking;
    } else if (status == "refused") {
      s.phase = Phase::Done;
      const std::string reason = j.value["reason"].IsString() ? j.value["reason"].Text().substr(0, 120) : "refused";
      s.panel = SaidReason(reason);
      plat::Log::Write("Boards: run " + std::to_string(s.run) + " was refused: " + reason);
    } else {
      // Queued: look again, less often as it takes longer.
      ++s.polls;
      // The division is in whole numbers: looks 1 to 3 are followed by 0.5 s, 4 to 7 by 1 s, and
      // from the 36th on the wait stays at 5 s.
      s.nextPoll = Now() + std::min(5.0, 0.5 * double(1 + s.polls / 4));
    }
  });
}

// The board is addressed by the finish's level and map, and the token tells the server whose rank
// is meant.
void Rank(State& s) {
  s.busy = true;
  const std::string path = "/v1/boards/" + std::to_string(s.level) + "/" + std::to_string(s.map) + "/me";
  plat::Http::Send(Request("GET", path, true), [](const plat::HttpResponse& r) {
    State& s = S();
    s.busy = false;
    auto j = plat::ParseJson(r.body);
    if (r.status != 200 || !j.ok || !j.value.IsObject()) {
      return NotUsable(s, r);
    }
    Answered(s);
    s.phase = Phase::Done;
    auto rank = j.value["rank"].AsInt();
    auto total = j.value["total"].AsInt();
    if (!rank || *rank < 1) {
      s.panel = plat::N_("Verified; a faster time of yours is on the board");
    } else if (total && *total >= *rank) {
      s.panel = plat::Message(plat::N_("#{0} of {1}")).Number(*rank).Number(*total);
    } else {
      s.panel = plat::Message(plat::N_("#{0}")).Number(*rank);
    }
    plat::Log::Write("Boards: level " + std::to_string(s.level) + " map " + std::to_string(s.map) + ": " +
                     s.panel.English());
  });
}

}  // namespace

bool Enabled() { return Prefs::GetInt(SaveKeys::kOnline) == 1; }

// Choosing either way also marks the boards as offered, so NoteFinish does not bring them up
// afterwards.
void SetEnabled(bool on) {
  Prefs::SetInt(SaveKeys::kOnline, on ? 1 : 0);
  SetOffered();
}

bool Offered() { return Prefs::GetInt(SaveKeys::kOnlineOffered) == 1; }

void SetOffered() {
  if (!Offered()) Prefs::SetInt(SaveKeys::kOnlineOffered, 1);
}

// The stored text is cleaned on each read, so an emptied or unusable name is replaced here by a
// made-up one, which is then stored and stays the same on later calls.
std::string Name() {
  std::string name = CleanName(Bytes(SaveKeys::kOnlineName));
  if (!name.empty()) return name;
  // Made up once; the player may change it. Not from the game's random
  // source, whose draws a replay of the run must repeat.
  std::random_device device;
  // The number runs from 1000 to 9999, so the name has ten characters and passes CleanName.
  name = "Bunny " + std::to_string(1000 + device() % 9000);
  SetBytes(SaveKeys::kOnlineName, 1, SaveKeys::kOnlineName, name);
  return name;
}

// Returns false and stores nothing when the name is unusable. The local name is kept even if the
// server turns the change down; that is only logged.
bool SetName(const std::string& raw) {
  const std::string name = CleanName(raw);
  if (name.empty()) return false;
  SetBytes(SaveKeys::kOnlineName, 1, SaveKeys::kOnlineName, name);
  // A player already signed up is renamed on the server too.
  if (Enabled() && !Bytes(SaveKeys::kOnlineToken).empty()) {
    plat::HttpRequest q = Request("PATCH", "/v1/players/me", true);
    q.contentType = "application/json";
    q.body = "{\"name\":" + Quote(name) + "}";
    plat::Http::Send(std::move(q), [name](const plat::HttpResponse& r) {
      if (!r.ok()) plat::Log::Write("Boards: the new name \"" + name + "\" was not taken: " + (r.answered() ? Reason(r) : r.error));
    });
  }
  return true;
}

// A stored address goes before the app's option, and that before the built-in default.
std::string Server() {
  std::string set = Bytes(SaveKeys::kOnlineServer);
  if (!set.empty()) return set;
  if (plat::App* app = plat::App::Current(); app && !app->options().serverUrl.empty()) return app->options().serverUrl;
#ifdef __EMSCRIPTEN__
  return "";  // the page's own origin
#else
  return "http://127.0.0.1:8080";
#endif
}

// An empty address undoes the setting, since Server() passes over an empty text.
void SetServer(const std::string& url) {
  SetBytes(SaveKeys::kOnlineServer, 1, SaveKeys::kOnlineServer, url);
}

int Waiting() { return std::max(0, Prefs::GetInt(SaveKeys::kOnlineQueueRuns)); }

void SubmitFinish(const Finish& f) {
  if (!Enabled()) return;
  State& s = S();
  // Set first so that each early return below leaves a finished state with its reason on the
  // panel. An earlier run still in the queue is sent all the same, but the panel no longer follows
  // it.
  s.phase = Phase::Done;
  s.level = f.level;
  s.map = f.map;
  s.timeMs = f.timeMs;
  s.run = 0;
  if (f.assisted || f.poweredUp) {
    s.panel = plat::N_("Runs with assists or power-ups are not sent to the boards");
    return;
  }
  std::string why = "no game running";
  std::string recording = s.app ? s.app->TakeText(why) : std::string();
  if (recording.empty()) {
    plat::Log::Write("Boards: the run is not sent: " + why);
    s.panel = plat::N_("This run cannot be sent to the boards");
    return;
  }
  // Level and map are joined without a separator: level 1, map 2 is "resources/12.object.json".
  const std::string mapFile = plat::AssetLibrary::Get().PathOf(
      "resources/" + std::to_string(f.level) + std::to_string(f.map) + ".object.json");
  std::string error;
  auto bytes = plat::ReadTextFile(mapFile, size_t(64) << 20, error);
  if (!bytes) {
    plat::Log::Write("Boards: the run is not sent: " + error);
    s.panel = plat::N_("This run cannot be sent to the boards");
    return;
  }
  // Played on touch when any finger drove it; keys otherwise (a pad sends keys).
  std::string controls = "keys";
  {
    // The search begins behind the first line break, so the first line is never examined, nor is a
    // last line without a break.
    size_t pos = 0;
    while ((pos = recording.find('\n', pos)) != std::string::npos) {
      ++pos;
      size_t end = recording.find('\n', pos);
      if (end == std::string::npos) break;
      const std::string line = recording.substr(pos, end - pos);
      unsigned long long step = 0;
      int type = 0, key = 0, id = 0;
      float x = 0, y = 0;
      // A line counts as touch only if all six fields parse, the type is 2 to 4 and the id at
      // least 1. "120 2 0 0.5 0.5 1" does; the same line ending in 0 does not. One such line
      // decides it.
      if (std::sscanf(line.c_str(), "%llu %d %d %f %f %d", &step, &type, &key, &x, &y, &id) == 6 && id >= 1 &&
          type >= 2 && type <= 4) {
        controls = "touch";
        break;
      }
    }
  }
  // The version is the hash of the map file on this device, which ties the run to the exact map it
  // was played on. Only the recording needs quoting; the other texts are fixed words or hex
  // digits.
  std::string body = "{\"level\":" + std::to_string(f.level) + ",\"map\":" + std::to_string(f.map) +
                     ",\"controls\":\"" + controls + "\",\"skin\":" + std::to_string(f.skin) +
                     ",\"time_ms\":" + std::to_string(f.timeMs) + ",\"carrots\":" + std::to_string(f.carrots) +
                     ",\"cups\":" + std::to_string(f.cups) + ",\"version\":\"" + plat::Sha256Hex(*bytes) +
                     "\",\"recording\":" + Quote(recording) + "}";
  std::vector<std::string> runs = Queue();
  runs.push_back(body);
  // Drops from the front, so the run just added is kept.
  while (int(runs.size()) > kMaxWaiting) {
    plat::Log::Write("Boards: more than " + std::to_string(kMaxWaiting) + " runs wait; the oldest is dropped");
    runs.erase(runs.begin());
  }
  SaveQueue(runs);
  s.phase = Phase::Waiting;
  s.waitsOffline = false;
  s.panel = plat::N_("Checking your run…");
  // A new run is worth a try now, whatever the backoff said.
  s.nextTry = 0;
  s.backoff = 0;
}

void Tick() {
  State& s = S();
  // Every step: the store is asked last (a replay, the server's check of a
  // run, never asks it).
  if (!s.app || s.app->replaying() || s.busy || Now() < s.nextTry || !Enabled()) return;
  // Signing up waits until there is a run to send, so turning the boards on does not by itself
  // create a player.
  if (Bytes(SaveKeys::kOnlineToken).empty()) {
    if (Waiting() > 0) Register(s);
    return;
  }
  // Waiting runs go before polling and ranking, so a check under way rests until the queue is
  // empty.
  if (Waiting() > 0) return SendHead(s);
  if (s.phase == Phase::Checking && Now() >= s.nextPoll) return Poll(s);
  if (s.phase == Phase::Ranking) return Rank(s);
}

Ghost GhostChoice() {
  const int v = Prefs::GetInt(SaveKeys::kOnlineGhost);
  return v == 1 ? Ghost::Record : v == 2 ? Ghost::Both : Ghost::Own;
}

// Stores the enum's own number, so Record must be 1 and Both 2 for GhostChoice to read the choice
// back.
void NextGhostChoice() { Prefs::SetInt(SaveKeys::kOnlineGhost, (int(GhostChoice()) + 1) % 3); }

// Takes two requests: the board's top entry, then the ghost of that run. RecordOf returns null
// until the second has arrived.
void FetchRecord(int level, int map) {
  if (!Enabled()) return;
  State& s = S();
  // The map is marked before anything is sent, so it is asked for once per app, even if the
  // request fails.
  if (!s.app || s.app->replaying() || !s.asked.insert({level, map}).second) return;
  const std::string path = "/v1/boards/" + std::to_string(level) + "/" + std::to_string(map) + "?limit=1";
  plat::Http::Send(Request("GET", path, false), [level, map](const plat::HttpResponse& r) {
    auto j = plat::ParseJson(r.body);
    const plat::JsonValue top = j.ok ? j.value["entries"][0] : plat::JsonValue();
    // An empty board ends here without a log line; only a failed request is worth one.
    if (!r.ok() || !top["run"].AsInt() || !top["name"].IsString()) {
      if (!r.ok()) plat::Log::Write("Boards: no record of level " + std::to_string(level) + " map " +
                                    std::to_string(map) + " (" + (r.answered() ? Reason(r) : r.error) + ")");
      return;
    }
    const std::string name = top["name"].Text().substr(0, 16);
    plat::HttpRequest q = Request("GET", "/v1/runs/" + top["run"].Text() + "/ghost", false);
    // A ghost may be larger than the other answers, so its limit is 1 MiB.
    q.maxBytes = size_t(1) << 20;
    plat::Http::Send(std::move(q), [level, map, name](const plat::HttpResponse& g) {
      if (!g.ok() || g.body.empty()) {
        plat::Log::Write("Boards: the record's ghost of level " + std::to_string(level) + " map " +
                         std::to_string(map) + " did not come (" + (g.answered() ? Reason(g) : g.error) + ")");
        return;
      }
      Record rec;
      rec.name = name;
      rec.ghost.assign(g.body.begin(), g.body.end());
      S().records[{level, map}] = std::move(rec);
      plat::Log::Write("Boards: the record of level " + std::to_string(level) + " map " + std::to_string(map) +
                       " is " + name + "'s");
    });
  });
}

namespace {

// Board entries as the server lists them; a malformed one ends the list.
std::vector<BoardEntry> Entries(const plat::JsonValue& list, long long me) {
  std::vector<BoardEntry> out;
  for (size_t i = 0; i < list.Count() && i < 100; ++i) {
    const plat::JsonValue& e = list[i];
    if (!e["rank"].AsInt() || !e["name"].IsString() || !e["time_ms"].AsInt()) break;
    BoardEntry b;
    b.rank = *e["rank"].AsInt();
    b.name = e["name"].Text().substr(0, 16);
    b.timeMs = *e["time_ms"].AsInt();
    // A missing run number becomes 0, which SetPick refuses.
    b.run = e["run"].AsInt().value_or(0);
    const std::string c = e["controls"].IsString() ? e["controls"].Text() : "";
    b.controls = c == "keys" || c == "touch" || c == "controller" ? c : "";
    // With me at 0, for a player not signed up, no entry is marked as the player's own.
    b.mine = me && e["player"].AsInt() && *e["player"].AsInt() == me;
    out.push_back(std::move(b));
  }
  return out;
}

}  // namespace

// May be called again to refresh a board, unlike FetchRecord; the loading flag only holds back a
// second fetch while one is out.
void FetchBoard(int level, int map, const std::string& controls) {
  if (!Enabled()) return;
  State& s = S();
  if (!s.app || s.app->replaying()) return;
  const auto key = std::make_tuple(level, map, controls);
  Board& b = s.boards[key];
  if (b.loading) return;
  b.loading = true;
  const std::string board = "/v1/boards/" + std::to_string(level) + "/" + std::to_string(map);
  const std::string query = controls.empty() ? "" : "?controls=" + controls;
  // Token and player id are looked up once here, so both answers are handled for the same player.
  const bool named = !Bytes(SaveKeys::kOnlineToken).empty();
  const long long me = Prefs::GetInt(SaveKeys::kOnlinePlayer);
  // The top first, then (for a player with a name) the rank; the board shows once both are in.
  plat::Http::Send(Request("GET", board + query, false), [key, board, query, named, me](const plat::HttpResponse& r) {
    // Ends a load, and each path through the two callbacks must reach it, or loading stays set and
    // the board is never fetched again. A reason is logged even when failed is false.
    auto done = [key](bool failed, const char* why) {
      Board& b = S().boards[key];
      b.loading = false;
      b.failed = failed;
      if (why) plat::Log::Write(std::string("Boards: no board of level ") + std::to_string(std::get<0>(key)) +
                                " map " + std::to_string(std::get<1>(key)) + " (" + why + ")");
    };
    auto j = plat::ParseJson(r.body);
    if (!r.ok() || !j.ok || !j.value["entries"].IsArray()) {
      if (!r.answered() && !g_saidOffline) {
        g_saidOffline = true;
        plat::Toast::Show(plat::N_("Boards offline"), plat::Toast::kShort);
      }
      const std::string why = r.answered() ? Reason(r) : r.error;
      return done(true, why.c_str());
    }
    S().boards[key].top = Entries(j.value["entries"], me);
    if (!named) {
      // Clears what an earlier fetch may have left, so that no old rank stands beside a new top.
      S().boards[key].rank = 0;
      S().boards[key].around.clear();
      return done(false, nullptr);
    }
    plat::Http::Send(Request("GET", board + "/me" + query, true), [key, me, done](const plat::HttpResponse& m) {
      auto j = plat::ParseJson(m.body);
      Board& b = S().boards[key];
      if (!m.ok() || !j.ok || !j.value["entries"].IsArray()) {
        const std::string why = m.answered() ? Reason(m) : m.error;
        b.rank = 0;
        b.around.clear();
        return done(false, why.c_str());  // the top is shown all the same
      }
      b.rank = j.value["rank"].AsInt().value_or(0);
      b.total = j.value["total"].AsInt().value_or(0);
      b.around = Entries(j.value["entries"], me);
      done(false, nullptr);
    });
  });
}

const Board* BoardOf(int level, int map, const std::string& controls) {
  State& s = S();
  auto it = s.boards.find(std::make_tuple(level, map, controls));
  // A board being loaded is hidden only while it has neither entries nor a failure to show; during
  // a refresh the earlier entries stay visible.
  if (it == s.boards.end() || (it->second.loading && it->second.top.empty() && !it->second.failed)) return nullptr;
  return &it->second;
}

const Record* RecordOf(int level, int map) {
  State& s = S();
  auto it = s.records.find({level, map});
  return it == s.records.end() ? nullptr : &it->second;
}

std::optional<Pick> PickOf(int level, int map) {
  const int run = Prefs::GetInt(SaveKeys::MapKey(SaveKeys::kOnlinePick, level, map));
  // A stored 0 means no pick, which is how ClearPick leaves it. The name may come back empty if
  // the stored one does not pass CleanName.
  if (run <= 0) return std::nullopt;
  Pick p;
  p.run = run;
  p.name = CleanName(Bytes(SaveKeys::MapKey(SaveKeys::kOnlinePickName, level, map).c_str()));
  return p;
}

void SetPick(int level, int map, const BoardEntry& e) {
  // The store keeps 32-bit numbers; a run past them cannot be picked.
  if (e.run <= 0 || e.run > INT32_MAX) {
    plat::Log::Write("Boards: run " + std::to_string(e.run) + " cannot be picked to race");
    return;
  }
  SetBytes(SaveKeys::MapKey(SaveKeys::kOnlinePick, level, map).c_str(), int(e.run),
           SaveKeys::MapKey(SaveKeys::kOnlinePickName, level, map).c_str(), e.name);
  plat::Log::Write("Boards: level " + std::to_string(level) + " map " + std::to_string(map) + " races " + e.name +
                   "'s run " + std::to_string(e.run));
}

void ClearPick(int level, int map) {
  // Without a pick there is nothing to write or log.
  if (!PickOf(level, map)) return;
  SetBytes(SaveKeys::MapKey(SaveKeys::kOnlinePick, level, map).c_str(), 0,
           SaveKeys::MapKey(SaveKeys::kOnlinePickName, level, map).c_str(), "");
  plat::Log::Write("Boards: level " + std::to_string(level) + " map " + std::to_string(map) + " races no picked ghost");
}

void FetchPicked(int level, int map) {
  if (!Enabled()) return;
  State& s = S();
  const auto pick = PickOf(level, map);
  // Marked by run and not by map, so picking another run on the same map fetches that one too.
  if (!pick || !s.app || s.app->replaying() || !s.pickAsked.insert(pick->run).second) return;
  plat::HttpRequest q = Request("GET", "/v1/runs/" + std::to_string(pick->run) + "/ghost", false);
  q.maxBytes = size_t(1) << 20;
  plat::Http::Send(std::move(q), [level, map, p = *pick](const plat::HttpResponse& g) {
    if (!g.ok() || g.body.empty()) {
      plat::Log::Write("Boards: the ghost of " + p.name + "'s run " + std::to_string(p.run) + " did not come (" +
                       (g.answered() ? Reason(g) : g.error) + ")");
      // Gone from the server for good: the pick goes too (the record's ghost races next time).
      const auto now = PickOf(level, map);
      // The player may have picked another run while the request was out; only the pick that was
      // asked for is cleared.
      if (g.status == 404 && now && now->run == p.run) ClearPick(level, map);
      return;
    }
    Record rec;
    rec.name = p.name;
    rec.ghost.assign(g.body.begin(), g.body.end());
    S().picked[p.run] = std::move(rec);
  });
}

// Looks up the ghost by the current pick, so a changed pick stops returning the old ghost at once,
// even before the new one arrives.
const Record* PickedOf(int level, int map) {
  const auto pick = PickOf(level, map);
  if (!pick) return nullptr;
  State& s = S();
  auto it = s.picked.find(pick->run);
  return it == s.picked.end() ? nullptr : &it->second;
}

bool Settled() {
  State& s = S();
  // While the backoff runs, a queued run counts as settled because it is stored for later. A check
  // or rank under way does not, as its result is still to come.
  if (s.backoff > 0) return s.phase != Phase::Checking && s.phase != Phase::Ranking;  // the server is away
  return (s.phase == Phase::None || s.phase == Phase::Done) && Waiting() == 0;
}

// Makes the offer on a single finish: SetOffered stores that it was made, and the next finish
// clears the flag.
void NoteFinish() {
  State& s = S();
  s.offer = false;
  if (Enabled() || Offered()) return;
  SetOffered();
  s.offer = true;
}

plat::Message PanelText() {
  State& s = S();
  // Comes before the Enabled() test because the offer is made while the boards are off.
  if (s.offer) return plat::N_("Race everyone's times: turn on the online boards in Settings, Online");
  if (!Enabled()) return {};
  return s.phase == Phase::None ? plat::Message() : s.panel;
}

plat::Message SaidReason(const std::string& words) {
  // The server's reasons (server/Api.cpp, server/Verifier.cpp), by their
  // words or the start of them; any other is shown as the server put it.
  struct Known {
    const char* start;
    // True compares the full text. False compares only the start, for reasons that go on with
    // details such as a time or a count.
    bool whole;
    const char* said;
  };
  static const Known kKnown[] = {
      {"made for another version", true, plat::N_("The run was made on another version of the map")},
      {"the run does not finish", true, plat::N_("The server's replay of the run does not finish")},
      {"the recording cannot be replayed", false, plat::N_("The server cannot replay this recording")},
      {"the replay gave no result", true, plat::N_("The server cannot replay this recording")},
      {"the replay crashed", false, plat::N_("The server cannot replay this recording")},
      {"the recording finishes level ", false, plat::N_("The server's replay finishes another map")},
      {"the replay's time is ", false, plat::N_("The server's replay gives another time")},
      {"the replay takes ", false, plat::N_("The server's replay takes other carrots or cups")},
      {"this recording was submitted by another player", true,
       plat::N_("Another player sent this recording first")},
      {"the recording is larger than 1 MiB", true, plat::N_("The run is too long to send")},
      {"that run is too long to keep a ghost", true, plat::N_("The run is too long to send")},
      {"no such map", true, plat::N_("The server has no board for this map")},
      {"too many requests; slow down", true, plat::N_("The server is busy; the run will be sent later")},
      {"the verification queue is full; try again soon", true,
       plat::N_("The server is busy; the run will be sent later")},
      {"something went wrong on the server", true, plat::N_("Something went wrong on the server")},
  };
  for (const Known& k : kKnown) {
    const size_t n = std::char_traits<char>::length(k.start);
    // The first match wins. Words shorter than a known start compare as different, so they fall
    // through to the text below.
    if (k.whole ? words == k.start : words.compare(0, n, k.start) == 0) return plat::Message(k.said);
  }
  // Shown as written: the server's words are no pattern.
  return plat::Message("{0}").Text(words);
}

}  // namespace Boards
