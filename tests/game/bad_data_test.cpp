// The game binary fed bad files, bad flags and failing disks: each row names
// what the run must do (its exit status and a line it prints), so a crash, a
// hang, a silent success or a dead end fails its row. docs/testing.md, "Bad data".
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "platform/prefs/PreferenceStore.h"

namespace {

namespace fs = std::filesystem;

// How one run of the game ended, with all it printed on standard output and error in the order it
// arrived.
struct Outcome {
  int code = -1;  // -1: killed by a signal or by the time limit
  std::string out;
};

// Runs the game through the shell, with `env` set for it alone. Nothing is quoted, so `args` must
// hold no spaces or shell characters inside a path; the scratch folders get such names from
// RowName.
Outcome RunGame(const std::string& env, const std::string& args) {
  // Sanitizer builds are several times slower; the limit only catches hangs.
  std::string cmd = "timeout 300 env " + env + " " + std::string(MD_GAME_BINARY) + " " + args + " 2>&1";
  Outcome o;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return o;
  // Read to the end before pclose, which closes this side of the pipe: closed earlier, a run still
  // printing would lose output or end by SIGPIPE.
  std::array<char, 4096> buf;
  while (size_t n = fread(buf.data(), 1, buf.size(), p)) o.out.append(buf.data(), n);
  int status = pclose(p);
  // pclose gives a wait status, not an exit code, so the code is taken out only when the command
  // exited by itself.
  o.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (o.code == 124) o.code = -1;  // timeout's own status
  return o;
}

// `inner` wrapped `depth` times: Nested(2, "[", "", "]") is "[[]]". The size is known beforehand
// and reserved at once; for the level data row it is 100000 * (8 + 1) + 1 = 900001 bytes.
std::string Nested(int depth, const std::string& open, const std::string& inner, const std::string& close) {
  std::string s;
  s.reserve(depth * (open.size() + close.size()) + inner.size());
  for (int i = 0; i < depth; ++i) s += open;
  s += inner;
  for (int i = 0; i < depth; ++i) s += close;
  return s;
}

// A scratch folder per row, and an assets folder made of links to the
// shipped files, so a row can replace one file without copying the rest.
class Scratch {
 public:
  // The process id keeps rows of two builds' suites running at once apart.
  explicit Scratch(const std::string& name)
      : dir_(fs::path(testing::TempDir()) / ("bad_data_" + name + "_" + std::to_string(getpid()))) {
    // A killed run leaves its folder behind and process ids come round again, so the row starts by
    // clearing whatever is there.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  ~Scratch() {
    // The error code keeps remove_all from throwing a filesystem error out of a destructor, which
    // would end the whole suite.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // The parts are joined as they stand, not normalised: Path("./r.input") keeps its "./" and
  // Path("") names the folder itself. Rows depend on both.
  std::string Path(const std::string& rel) const { return (dir_ / rel).string(); }
  std::string Write(const std::string& rel, const std::string& text) const {
    fs::path p = dir_ / rel;
    // After Assets() the path may be a link to a shipped file. Opening it for writing would follow
    // the link and overwrite the source asset, so the link goes first and a plain file takes its
    // place.
    fs::remove(p);
    fs::create_directories(p.parent_path());
    // The stream is a temporary, flushed and closed at the end of this statement, so the file is
    // complete before its path is handed to the game.
    std::ofstream(p, std::ios::binary) << text;
    return p.string();
  }
  // Links to every shipped asset under assets/; returns "--assets DIR".
  std::string Assets() {
    // Rows call this once to make the folder before they replace files in it, and again for the
    // flag. The copy must run only once and before any Write under assets/: with the folder
    // already there, cp would put the links in a subfolder of it.
    if (!assetsMade_) {
      std::string cmd = "cp -rs " + std::string(MD_SOURCE_ASSETS) + " " + Path("assets");
      // EXPECT and not ASSERT, which works only in functions returning void. A failed copy is
      // reported and the row goes on.
      EXPECT_EQ(std::system(cmd.c_str()), 0);
      assetsMade_ = true;
    }
    return "--assets " + Path("assets");
  }
  // Under assets/ this takes away only the link; the shipped file stays.
  void Remove(const std::string& rel) const { fs::remove(dir_ / rel); }
  // A missing file reads as empty, so Untouched also catches a run that deleted or moved the file.
  std::string Read(const std::string& rel) const {
    std::ifstream in(dir_ / rel, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  // A database made by another program (or by hand) at rel.
  std::string Sql(const std::string& rel, const std::string& sql) const {
    // Speaks to SQLite directly, so a row can give the tables any shape. The database is closed
    // before the game starts and holds no lock against it.
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(Path(rel).c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
    return Path(rel);
  }
  // The player's own store lives here for the run (XDG_DATA_HOME).
  std::string PlayerStore() const { return Path("home/meadowdash/prefs.db"); }
  // Sends the game's default store into the scratch folder, so a run without --prefs never touches
  // the store of whoever runs the tests.
  std::string env() const { return "XDG_DATA_HOME=" + Path("home"); }

 private:
  fs::path dir_;
  bool assetsMade_ = false;
};

// A PNG header (signature and IHDR) promising width x height pixels.
std::string PngHeader(uint32_t w, uint32_t h) {
  // Signature, IHDR and its CRC field make 33 bytes, and no pixel data follows. A row can thus
  // promise a huge image with a tiny file, and the game has to refuse it from the header alone.
  std::string s("\x89PNG\r\n\x1a\n", 8);
  auto be32 = [&](uint32_t v) {
    // PNG numbers have their highest byte first: 16384 is 0x4000 and goes out as 00 00 40 00.
    for (int k = 3; k >= 0; --k) s += char((v >> (8 * k)) & 0xff);
  };
  // The length of the IHDR data: 4 bytes of width, 4 of height and the 5 below.
  be32(13);
  s += "IHDR";
  be32(w);
  be32(h);
  // Eight bits a channel, RGBA, then the usual compression and filter and no interlacing. The
  // length is given because the text holds zero bytes and would otherwise end after the second
  // byte.
  s += std::string("\x08\x06\x00\x00\x00", 5);
  be32(0);  // the CRC is never checked before the size is
  return s;
}

// One case of the table. The test calls `args`, runs the game with the line it returns, compares
// the exit code and the output, and calls `then` last.
struct Row {
  // Also names the test and its scratch folder through RowName, so names must still differ once
  // their punctuation has become underscores.
  const char* name;
  std::function<std::string(Scratch&)> args;  // the command line, after setting up files
  // In these rows 2 goes with a flag, script or recording that is refused, 1 with a run that fails
  // on its assets, its map or a write, and 0 with one that plays on despite the damage.
  int code;
  // Each is searched for in the whole output; their order is not checked.
  std::vector<std::string> says;  // lines or parts of lines the run prints
  std::function<void(Scratch&)> then = nullptr;  // what must hold of the files afterwards
};

// Files a row's run must leave exactly as they were.
std::function<void(Scratch&)> Untouched(std::vector<std::pair<std::string, std::string>> files) {
  // The list is captured by value because the check runs long after the call that made it has
  // returned.
  return [files](Scratch& s) {
    for (auto& [rel, text] : files) EXPECT_EQ(s.Read(rel), text) << rel << " was changed";
  };
}

const std::string kRecording = "meadowdash-input 2\nseed 3\nend 30\n";
// Plain text, not a database. A game that opened it as its store would move it aside, as the
// garbage store row shows, and Untouched would then find the file gone.
const std::string kProgress = "the player's progress";

// GoogleTest finds this by its argument type and prints the row's name in failures, where it would
// otherwise dump the bytes of the struct.
void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

// Opens the menu for a fixed number of frames, so the run ends by itself. The space at the end
// lets rows append flags directly.
const std::string kMenu = "--headless --frames 30 ";

// The table of cases. Building it touches no file: each `args` runs only inside its own test, on
// that test's Scratch.
std::vector<Row> Rows() {
  return {
      // Bounded readers.
      {"level data nested 100000 deep",
       [](Scratch& s) {
         s.Assets();
         // Far past the limit of 256 levels, and deep enough that a reader recursing without a
         // limit could run out of stack.
         s.Write("assets/resources/DataMap.json", Nested(100000, "{\"Esp0\":", "0", "}"));
         return s.Assets() + " --headless --autoplay 0 0 --seed 1";
       },
       1, {"nested deeper than 256 levels", "Map 1 has no level data", "result: game over"}},
      {"map content nested 100000 deep",
       [](Scratch& s) {
         s.Assets();
         // --autoplay counts maps from 0 and the messages count from 1, so map 5 is read from
         // 05.object.json and reported as Map 6.
         s.Write("assets/resources/05.object.json", Nested(100000, "[", "", "]"));
         return s.Assets() + " --headless --autoplay 0 5 --seed 1";
       },
       1, {"05.object.json: nested deeper than 256 levels", "Map 6 could not be loaded", "result: game over"}},
      {"children 15000 deep",
       [](Scratch& s) {
         s.Assets();
         // Each child adds two levels of JSON, its object and its children array. With the two
         // outer levels and the innermost object that makes 2 + 2 * 15000 + 1 = 30003.
         s.Write("assets/scenes/Boot.json",
                 "{\"format\":1,\"objects\":[" + Nested(15000, "{\"name\":\"a\",\"children\":[", "{\"name\":\"b\"}", "]}") +
                     "]}");
         return kMenu + s.Assets();
       },
       1, {"Boot.json: nested deeper than 256 levels"}},
      {"a screenshot taller than the renderer draws",
       [](Scratch& s) { return "--headless --frames 2 --size 1920x17000 --screenshot " + s.Path("s.png"); }, 2,
       {"--size needs WIDTHxHEIGHT, from 160x90 to 8192x8192"}},
      {"an image that decodes to 16384x16384",
       [](Scratch& s) {
         s.Assets();
         // At 4 bytes a pixel this image would need 16384 * 16384 * 4 bytes, which is 1 GiB.
         s.Write("assets/sprites/menu/bg_menu.png", PngHeader(16384, 16384));
         return kMenu + s.Assets();
       },
       1, {"bg_menu.png is 16384x16384 pixels, more than an image may have", "Stopping: the scene Mainmenu"}},
      {"a font atlas header promising 30000x30000",
       [](Scratch& s) {
         s.Assets();
         s.Write("assets/fonts/Credits.png", PngHeader(30000, 30000));
         return kMenu + s.Assets();
       },
       1, {"Credits.png is 30000x30000 pixels, more than an image may have", "Stopping: the scene Mainmenu"}},
      {"the menu background damaged inside",
       [](Scratch& s) {
         s.Assets();
         std::ifstream in(std::string(MD_SOURCE_ASSETS) + "/sprites/menu/bg_menu.png", std::ios::binary);
         std::string png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
         // XOR with a value other than 0 changes each of the 64 bytes for certain, whatever it
         // held. The header stays whole, so the size check passes and the chunk's checksum has to
         // find the damage.
         for (size_t i = png.size() / 2; i < png.size() / 2 + 64; ++i) png[i] = char(png[i] ^ 0x5a);
         s.Write("assets/sprites/menu/bg_menu.png", png);
         return kMenu + s.Assets();
       },
       1, {"bg_menu.png is damaged: its IDAT chunk at byte", "fails its checksum", "Stopping: the scene Mainmenu"}},
      {"--script /dev/zero", [](Scratch&) { return std::string("--script /dev/zero"); }, 2,
       {"/dev/zero is larger than 4096 KiB"}},
      {"--replay /dev/zero", [](Scratch&) { return std::string("--headless --replay /dev/zero"); }, 2,
       {"/dev/zero is larger than 65536 KiB"}},
      {"--script of a folder", [](Scratch& s) { return "--script " + s.Path(""); }, 2, {"is a folder, not a file"}},
      {"--record onto the recording --replay reads",
       [](Scratch& s) {
         std::string r = s.Write("r.input", "meadowdash-input 1\nseed 3\nend 30\n");
         // The same file spelled in two ways, "r.input" and "./r.input": comparing the two
         // arguments as text would miss it.
         return "--headless --replay " + r + " --record " + s.Path("./r.input");
       },
       2, {"--record and --replay name the same file"}},
      {"--record onto the store",
       [](Scratch& s) { return kMenu + "--prefs " + s.Write("p.db", kProgress) + " --record " + s.Path("p.db"); }, 2,
       {"--record and --prefs name the same file", "nothing was written"}, Untouched({{"p.db", kProgress}})},
      {"--ghost of --verify onto the store",
       [](Scratch& s) {
         return "--headless --replay " + s.Write("r.input", kRecording) + " --verify 0 0 --ghost " + s.Path("p.db") +
                " --prefs " + s.Write("p.db", kProgress);
       },
       2, {"--ghost and --prefs name the same file", "nothing was written"}, Untouched({{"p.db", kProgress}})},
      {"--log onto the player's store",
       [](Scratch& s) {
         // No --prefs is given here. The store at its default place needs the same protection, so
         // the file is put where PlayerStore() points.
         s.Write("home/meadowdash/prefs.db", kProgress);
         return "--headless --autoplay 0 0 --seed 1 --log " + s.PlayerStore();
       },
       2, {"--log and the player's store name the same file"}, Untouched({{"home/meadowdash/prefs.db", kProgress}})},
      {"--screenshot onto the recording --replay reads",
       [](Scratch& s) { return "--headless --replay " + s.Write("r.input", kRecording) + " --screenshot " + s.Path("r.input"); },
       2, {"--screenshot and --replay name the same file"}, Untouched({{"r.input", kRecording}})},
      {"--prefs naming the recording --replay reads",
       [](Scratch& s) { return "--headless --replay " + s.Write("r.input", kRecording) + " --prefs " + s.Path("r.input"); },
       2, {"--replay and --prefs name the same file"}, Untouched({{"r.input", kRecording}})},
      {"--script with --replay",
       [](Scratch& s) {
         // Both files exist, so the refusal must come from the pair of flags and not from a
         // missing file.
         return "--script " + s.Write("a.mds", "boot\nframes 2\n") + " --replay " + s.Write("r.input", kRecording);
       },
       2, {"--script cannot go with --replay"}},
      {"--seed -1", [](Scratch&) { return kMenu + "--seed -1"; }, 2,
       {"--seed needs a whole number from 0 to 18446744073709551615"}},
      {"a script duration past the step count",
       [](Scratch& s) { return "--script " + s.Write("a.mds", "boot\nseconds 40000000\n"); }, 2,
       {"a.mds: line 2: seconds takes 0 to 35791394 seconds"}},
      {"a recording ending past the step count",
       [](Scratch& s) {
         // This is 2^64 - 1, the largest unsigned 64-bit number: a check for 64-bit overflow alone
         // would let it through.
         return "--headless --replay " + s.Write("r.input", "meadowdash-input 2\nseed 3\nend 18446744073709551615\n");
       },
       2, {"line 3: the end count 18446744073709551615 does not fit"}},
      {"a recording cut off inside a line",
       [](Scratch& s) {
         // The last line stops after four numbers with no newline, as when a write was
         // interrupted.
         return "--headless --replay " + s.Write("r.input", "meadowdash-input 2\nseed 3\ndriver --autoplay 0 0\n40 0 4 0");
       },
       2, {"line 4 is cut off"}},
      // Stores that are not what they seem.
      {"a store that is a FIFO",
       [](Scratch& s) {
         // Nothing holds the other end, so opening the FIFO for reading would wait for ever. A run
         // that hangs on it is stopped by the limit in RunGame and gets -1 instead of 0.
         EXPECT_EQ(mkfifo(s.Path("fifo").c_str(), 0600), 0);
         return kMenu + "--prefs " + s.Path("fifo");
       },
       0, {"fifo is a FIFO, not a regular file", "settings are kept in memory for this run only"}},
      {"a store whose values may be null",
       [](Scratch& s) {
         // Unlike the stores in the next two rows, `v` lacks NOT NULL here, and the one row holds
         // a null where a count belongs.
         return "--headless --autoplay 0 0 --seed 1 --prefs " +
                s.Sql("p.db", "CREATE TABLE prefs(k TEXT PRIMARY KEY, v INTEGER); INSERT INTO prefs VALUES('carrot', NULL)");
       },
       0, {"p.db belongs to another program (tables: prefs of another shape)", "result: finished"},
       [](Scratch& s) {
         // The foreign database is left alone and the run saves to a file beside it, named by
         // adding ".meadowdash.db". The test opens that file once the game has ended.
         plat::PreferenceStore beside(s.Path("p.db.meadowdash.db"));
         EXPECT_GT(beside.Read("carrot"), 10) << "the run's carrots are kept";
       }},
      {"a store with a view named blobs",
       [](Scratch& s) {
         // The prefs table is the same as in the 5 MB row below; only the view, standing where a
         // table belongs, tells this database apart.
         return "--headless --autoplay 0 0 --seed 1 --prefs " +
                s.Sql("p.db", "CREATE TABLE prefs(k TEXT PRIMARY KEY, v INTEGER NOT NULL) WITHOUT ROWID;"
                              "CREATE VIEW blobs AS SELECT k, v FROM prefs");
       },
       0, {"p.db belongs to another program (tables: blobs (a view))", "result: finished"},
       [](Scratch& s) {
         plat::PreferenceStore beside(s.Path("p.db.meadowdash.db"));
         EXPECT_TRUE(beside.Has("bestTime00")) << "the best time is saved";
         EXPECT_TRUE(beside.ReadBytes("ghost00")) << "with its ghost";
       }},
      {"a ghost of 5 MB",
       [](Scratch& s) {
         // Both tables are accepted here, so the complaint concerns one value and not the file: 5
         // * 1024 * 1024 is the 5242880 in the message.
         s.Sql("p.db", "CREATE TABLE prefs(k TEXT PRIMARY KEY, v INTEGER NOT NULL) WITHOUT ROWID;"
                       "CREATE TABLE blobs(k TEXT PRIMARY KEY, v BLOB NOT NULL) WITHOUT ROWID;"
                       "INSERT INTO prefs VALUES('bestTime00', 999999);"
                       "INSERT INTO blobs VALUES('ghost00', zeroblob(5 * 1024 * 1024))");
         return "--headless --autoplay 0 0 --seed 1 --prefs " + s.Path("p.db");
       },
       0, {"Preference ghost00 holds 5242880 bytes, more than a stored byte string may have", "result: finished"}},
      // Failing writes.
      {"a screenshot onto a full disk", [](Scratch&) { return kMenu + "--screenshot /dev/full"; }, 1,
       {"Could not write the screenshot /dev/full"}},
      {"a recording onto a full disk", [](Scratch&) { return kMenu + "--record /dev/full"; }, 1,
       {"The input recording /dev/full is incomplete"}},
      {"the log onto a full disk", [](Scratch&) { return kMenu + "--log /dev/full"; }, 1,
       {"Could not write the log file /dev/full"}},
      // No dead ends: the menu, the gameplay scene, the map.
      {"a menu sprite missing",
       [](Scratch& s) {
         s.Assets();
         // The scene asks for the sprite by asset name, so the message shows 'menu/map_button'
         // without the sprites folder or the extension.
         s.Remove("assets/sprites/menu/map_button.png");
         return kMenu + s.Assets();
       },
       1, {"field 'sprite': no asset 'menu/map_button'", "Stopping: the scene Mainmenu could not be opened"}},
      {"the menu font empty",
       [](Scratch& s) {
         s.Assets();
         // The file exists but holds nothing, so a check for its presence alone would pass; the
         // game must report it like a missing asset.
         s.Write("assets/fonts/DejaVuSans-Bold.ttf", "");
         return kMenu + s.Assets();
       },
       1, {"no asset 'DejaVuSans-Bold'", "Stopping: the scene Mainmenu could not be opened"}},
      {"the menu music empty",
       [](Scratch& s) {
         s.Assets();
         s.Write("assets/audio/music/menu.ogg", "");
         return kMenu + s.Assets();
       },
       1, {"no asset 'music/menu'", "Stopping: the scene Mainmenu could not be opened"}},
      {"a broken gameplay scene file",
       [](Scratch& s) {
         s.Assets();
         s.Write("assets/scenes/Gameplay.json", "{\"format\": 1, \"objects\": [");
         return s.Assets() + " --headless --autoplay 0 0 --seed 1";
       },
       1, {"Gameplay.json: line 1", "Stopping: the scene Gameplay could not be opened"}},
      {"a map resource missing",
       [](Scratch& s) {
         s.Assets();
         s.Remove("assets/resources/05.object.json");
         return s.Assets() + " --headless --autoplay 0 5 --seed 1";
       },
       1, {"no file resources/05.object.json", "Map 6 could not be loaded; the attempt ends", "result: game over"}},
      {"a map resource of garbage",
       [](Scratch& s) {
         s.Assets();
         s.Write("assets/resources/05.object.json", "garbage");
         return s.Assets() + " --headless --autoplay 0 5 --seed 1";
       },
       1, {"05.object.json: line 1, column 1", "Map 6 could not be loaded", "result: game over"}},
      {"a map whose carrot count does not read",
       [](Scratch& s) {
         s.Assets();
         // Well-formed JSON with a string where a number belongs, so parsing succeeds and the
         // error has to name the field by its path.
         s.Write("assets/resources/DataMap.json", R"({"Esp0": [{"carrot": "many"}]})");
         return s.Assets() + " --headless --autoplay 0 0 --seed 1";
       },
       1, {"Esp0[0].carrot", "Map 1 has no level data; the attempt ends", "result: game over"}},
      {"a map without ground",
       [](Scratch& s) {
         s.Assets();
         // This map loads without an error. The run has to end by losing its lives, not go on for
         // ever with nothing to stand on.
         s.Write("assets/resources/05.object.json", R"({"format": 1, "objects": [{"name": "Nothing"}]})");
         return s.Assets() + " --headless --autoplay 0 5 --seed 1";
       },
       1, {"DIED", "result: game over", "lives=0"}},
      // What held before and must go on holding.
      {"a level-data error plays on",
       [](Scratch& s) {
         s.Assets();
         std::ifstream in(std::string(MD_SOURCE_ASSETS) + "/resources/DataMap.json");
         std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
         // Damages one value and leaves the JSON well formed. It relies on the shipped file having
         // a "pos" after its first "checkPointLocalPos".
         size_t at = text.find("\"checkPointLocalPos\"");
         size_t pos = text.find("\"pos\"", at);
         // "pos" with its quotes is 5 characters, so the next quote opens the value. In "pos":
         // "1,2" the quotes are at offsets 7 and 11, and 11 - 7 + 1 = 5 characters are replaced.
         size_t value = text.find('"', pos + 5);
         text.replace(value, text.find('"', value + 1) - value + 1, "\"x\"");
         s.Write("assets/resources/DataMap.json", text);
         return s.Assets() + " --headless --autoplay 0 0 --seed 1";
       },
       0, {"The level data has no usable Esp0[0].checkPointLocalPos[0].pos", "result: finished"}},
      {"a scene error names file, object and field",
       [](Scratch& s) {
         // This row builds a whole assets folder of its own, with one project file and one scene,
         // so it writes the flag itself and leaves Assets() out.
         s.Write("assets/project.json", "{\"format\": 1, \"scenes\": [\"Bad\"], \"layers\": [\"Default\"]}");
         s.Write("assets/scenes/Bad.json",
                 R"({"format": 1, "objects": [{"name": "Menu", "children": [{"name": "Panel", "components": [{"type": "Menu1", "colletectedCarrot": 1}]}]}]})");
         return kMenu + "--assets " + s.Path("assets");
       },
       1, {"Bad.json: object 'Menu/Panel': field 'colletectedCarrot'"}},
      {"a garbage store is moved aside and play goes on",
       [](Scratch& s) { return kMenu + "--prefs " + s.Write("prefs.db", "garbage, not a database"); }, 0,
       {"was not readable; moved aside to"}},
      {"a malformed recording names its line",
       [](Scratch& s) { return "--headless --replay " + s.Write("bad.input", "meadowdash-input 1\nseed 1\n4 0 x 0 0 0\n"); },
       2, {"line 3"}},
  };
}

// GoogleTest takes only letters, digits and underscores in a test name: "--seed -1" becomes
// "__seed__1".
std::string RowName(const std::string& text) {
  std::string name;
  // isalnum is undefined for negative values, which a plain char can have, hence the cast.
  for (char c : text) name += isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

class BadData : public ::testing::TestWithParam<Row> {};

TEST_P(BadData, EndsAsItsRowSays) {
  const Row& row = GetParam();
  Scratch scratch(RowName(row.name));
  // Sets up the row's files as well as giving the command line, so it must come before the run.
  const std::string args = row.args(scratch);
  Outcome o = RunGame(scratch.env(), args);
  // A failure shows only the last 3000 characters: of 5000, those from 2000 on. The test of the
  // size keeps the unsigned subtraction from wrapping on shorter output.
  EXPECT_EQ(o.code, row.code) << o.out.substr(o.out.size() > 3000 ? o.out.size() - 3000 : 0);
  for (const std::string& s : row.says) EXPECT_NE(o.out.find(s), std::string::npos) << "lacks: " << s;
  // The scratch folder is still there at this point; it is removed when the test body ends.
  if (row.then) row.then(scratch);
}

// Names each test after its row instead of its index, so a filter or a failure keeps its meaning
// when rows are added.
INSTANTIATE_TEST_SUITE_P(Rows, BadData, ::testing::ValuesIn(Rows()),
                         [](const ::testing::TestParamInfo<Row>& info) { return RowName(info.param.name); });

}  // namespace
