#pragma once
#include <cstdint>
#include <string>
#include <vector>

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
std::string PanelText();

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

// Runs waiting in the store to be sent.
int Waiting();

}  // namespace Boards
