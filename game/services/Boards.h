#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/text/Message.h"

// The online boards, from the game's side (docs/online.md): the player's
// registration, each new best time sent with the input of its attempt, the
// runs waiting in the store while the server cannot be reached, and what the
// result panel says of the last one. Nothing here waits: each call queues a
// request (plat::Http) and the answers come in later steps.
//
// Off until the player turns it on; off, nothing is sent, kept or shown.
namespace Boards {

bool Enabled();
void SetEnabled(bool on);
// Whether the first finish has offered the boards already (it asks once).
bool Offered();
void SetOffered();

// The display name (made up once when none was chosen; 3 to 16 letters,
// digits and spaces).
std::string Name();
// False, with nothing changed, for a name the server would refuse.
bool SetName(const std::string& name);
// The server: the settings' address, else --server, else the page's own
// origin in a browser or http://127.0.0.1:8080 on the desktop.
std::string Server();
void SetServer(const std::string& url);

// A finish that set a new best time: queued in the store and sent as soon as
// the server takes it. Runs with an assist or a power-up are never queued.
struct Finish {
  int level = 0, map = 0;
  int timeMs = 0, carrots = 0, cups = 0, skin = 0;
  bool assisted = false, poweredUp = false;
};
void SubmitFinish(const Finish& f);
// Any finish: the first one, with the boards off, offers them (once).
void NoteFinish();

// Every step, from the menu and the run: sends what waits, with backoff
// while the server is away, and follows the last run sent to its verdict.
void Tick();

// The result panel's line for the last finish sent: "Checking your run…",
// the rank ("#12 of 480") or the server's reason; empty when there is none.
plat::Message PanelText();

// A reason the server gave for a refusal, in the catalog's words when it is
// one the game knows, else the server's own words.
plat::Message SaidReason(const std::string& serverWords);

// Nothing more to come of the last finish for now: its verdict is in, it
// was not sent, or the server could not be reached and it waits.
bool Settled();

// Which ghost a run races: the player's own best (the default), the
// record holder's from the board, or both at once.
enum class Ghost { Own = 0, Record = 1, Both = 2 };
Ghost GhostChoice();
void NextGhostChoice();

// The record of a map: its holder's name and the ghost the server made of the
// run. FetchRecord asks for it (once per map and game); RecordOf is null
// until it came, and stays null when there is none or the server is away.
struct Record {
  std::string name;
  std::vector<uint8_t> ghost;
};
void FetchRecord(int level, int map);
const Record* RecordOf(int level, int map);

// A map's board as the map selector shows it: the top 10 and the player's
// rank with the entries around it, of all controls or of one ("keys",
// "touch", "controller"). FetchBoard asks the server again (not while an
// answer is on its way); BoardOf is null until the first answer came.
struct BoardEntry {
  int rank = 0;
  long long run = 0;  // the entry's run, whose ghost the player may race
  std::string name;
  int timeMs = 0;
  std::string controls;  // of the entry's run
  bool mine = false;
};
struct Board {
  bool loading = false;  // an answer is on its way
  bool failed = false;   // the last ask got no board
  std::vector<BoardEntry> top, around;
  int rank = 0, total = 0;  // rank 0: the player has no entry (or no name yet)
};
void FetchBoard(int level, int map, const std::string& controls);
const Board* BoardOf(int level, int map, const std::string& controls);

// A ghost picked from a map's board: the run raced on that map in place of
// the record's (or beside the own one, as GhostChoice says), kept in the
// store until the player takes it back. FetchPicked asks for its ghost (once
// per run and game); PickedOf is null until it came. A run the server no
// longer has takes its pick back.
struct Pick {
  long long run = 0;
  std::string name;
};
std::optional<Pick> PickOf(int level, int map);
void SetPick(int level, int map, const BoardEntry& entry);
void ClearPick(int level, int map);
void FetchPicked(int level, int map);
const Record* PickedOf(int level, int map);

// Runs waiting in the store to be sent.
int Waiting();

}  // namespace Boards
