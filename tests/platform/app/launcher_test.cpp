// The launcher's flags: values out of range, flags that contradict each
// other, and files named twice, refused before anything is opened.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/app/App.h"

namespace {

namespace fs = std::filesystem;

// Gives ParseArgs what main would get: the program's name at index 0, then the flags. Taking the
// vector by value lets it be extended without touching the caller's.
plat::ParsedArgs Parse(std::vector<std::string> args) {
  args.insert(args.begin(), "meadowdash");
  std::vector<const char*> argv;
  // Pointers are gathered only after the insert above, which moves the strings and would leave
  // earlier pointers dangling. No null ends the list; the count alone bounds it.
  for (auto& a : args) argv.push_back(a.c_str());
  return plat::ParseArgs(int(argv.size()), argv.data());
}

TEST(Launcher, FlagsOutOfRangeOrContradictoryAreRefused) {
  struct Case {
    std::vector<std::string> args;
    const char* error;  // empty: accepted
  } cases[] = {
      {{"--seed", "18446744073709551615"}, ""},
      {{"--seed", "0"}, ""},
      // strtoull reads both as 2^64-1.
      {{"--seed", "-1"}, "--seed needs a whole number from 0 to 18446744073709551615"},
      {{"--seed", "18446744073709551616"}, "--seed needs a whole number from 0 to 18446744073709551615"},
      {{"--seed", "99999999999999999999999"}, "--seed needs a whole number from 0 to 18446744073709551615"},
      {{"--seed", "+5"}, "--seed needs a whole number"},
      {{"--seed", " 5"}, "--seed needs a whole number"},
      {{"--script", "a.mds", "--replay", "r.input"}, "--script cannot go with --replay: a script plays its own input"},
      {{"--replay", "r.input", "--script", "a.mds"}, "--script cannot go with --replay"},
      {{"--autoplay", "0", "0", "--script", "a.mds"}, "--script cannot go with --autoplay"},
      {{"--autoplay", "0", "0", "--autoplay", "0", "1"}, "--autoplay cannot go with --autoplay"},
      {{"--record", "a.input", "--record", "b.input"}, "--record is given twice"},
      {{"--prefs", "a.db", "--frames", "3", "--prefs", "b.db"}, "--prefs is given twice"},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (auto& a : c.args) shown += a + " ";
    plat::ParsedArgs r = Parse(c.args);
    // An empty prefix matches any string, so accepted rows are told apart here and judged by ok
    // instead.
    if (!*c.error) {
      EXPECT_TRUE(r.ok) << shown << "-> " << r.error;
      continue;
    }
    EXPECT_FALSE(r.ok) << shown;
    // With position 0, rfind can match only at the start, so a result of 0 means the message
    // begins with the text. A row may therefore leave out the reason that follows the colon.
    EXPECT_EQ(r.error.rfind(c.error, 0), 0u) << shown << "-> " << r.error;
  }
  // Being accepted does not show that the value survived, so the largest 64-bit seed is read back.
  // Passing through a double would round it to 2^64.
  EXPECT_EQ(Parse({"--seed", "18446744073709551615"}).options.seed, 18446744073709551615ull);
}

// Lays out real files in a folder named after the process, so that paths which differ as text but
// reach one file can be tried.
class PathConflictTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::path(testing::TempDir()) / ("launcher-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "sub");
    // Each stream is a temporary that closes at the end of its statement, so the files exist
    // before the links are made. A hard link needs an existing target.
    std::ofstream(dir / "store.db") << "x";
    std::ofstream(dir / "run.input") << "x";
    std::ofstream(dir / "run.mds") << "x";
    // Tidying the path text cannot show that hard.input is run.input: the two names share only the
    // file itself.
    fs::create_hard_link(dir / "run.input", dir / "hard.input");
    fs::create_symlink(dir / "store.db", dir / "link.db");
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string P(const std::string& rel) const { return (dir / rel).string(); }
  std::string Conflict(std::vector<std::string> args) const {
    // The flags must parse, so a conflict comes from the paths and not from the parser. The second
    // argument plays the player's own store; SetUp makes no home folder, so that path does not
    // exist.
    plat::ParsedArgs r = Parse(std::move(args));
    EXPECT_TRUE(r.ok) << r.error;
    return plat::PathConflict(r.options, P("home/prefs.db"));
  }
  fs::path dir;
};

TEST_F(PathConflictTest, AnOutputNamingAnyOtherFileOrAStoreNamingAnInputIsRefused) {
  struct Case {
    std::vector<std::string> args;
    const char* says;  // empty: no conflict
  } cases[] = {
      // An output onto the store, its log, or the player's own store.
      {{"--prefs", P("store.db"), "--record", P("store.db")}, "--record and --prefs name the same file"},
      {{"--prefs", P("store.db"), "--screenshot", P("sub/../store.db")}, "--screenshot and --prefs"},
      {{"--prefs", P("store.db"), "--log", P("link.db")}, "--log and --prefs"},
      {{"--prefs", P("store.db"), "--log", P("store.db-wal")}, "--log and --prefs name the same file (" },
      {{"--screenshot", P("home/prefs.db")}, "--screenshot and the player's store"},
      {{"--prefs", P("other.db"), "--record", P("home/./prefs.db")}, "--record and the player's store"},
      {{"--prefs", P("new.db"), "--record", P("sub/../new.db")}, "--record and --prefs"},  // neither exists yet
      // An output onto an input or another output.
      {{"--replay", P("run.input"), "--screenshot", P("run.input")}, "--screenshot and --replay"},
      {{"--replay", P("run.input"), "--record", P("hard.input")}, "--record and --replay"},
      {{"--script", P("run.mds"), "--log", P("./run.mds")}, "--log and --script"},
      {{"--record", P("out"), "--log", P("sub/../out")}, "--record and --log"},
      // A store onto an input: it would be moved aside as not a store.
      {{"--replay", P("run.input"), "--prefs", P("hard.input")}, "--replay and --prefs"},
      {{"--script", P("run.mds"), "--prefs", P("run.mds")}, "--script and --prefs"},
      // Distinct files are fine, as is the player's store named by --prefs.
      {{"--prefs", P("store.db"), "--record", P("store.db.input"), "--log", P("log.txt")}, ""},
      {{"--prefs", P("home/prefs.db"), "--screenshot", P("shot.png")}, ""},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (auto& a : c.args) shown += a + " ";
    std::string conflict = Conflict(c.args);
    // Rows without a conflict need an exact match, since an empty prefix would accept any conflict
    // text.
    if (!*c.says) EXPECT_EQ(conflict, "") << shown;
    else EXPECT_EQ(conflict.rfind(c.says, 0), 0u) << shown << "-> " << conflict;
  }
}

}  // namespace
