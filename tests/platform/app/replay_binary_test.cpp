/*
 * Starts the real game binary in a child process and judges its replay option by exit code and
 * printed text. Write puts a small recording into the temporary directory, RunGame passes it to
 * the game and collects both output streams, and the tests look for a telling phrase. One test
 * covers recordings that cannot be used, the other where a usable one stops.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

struct Outcome {
  // Stays -1 when the process could not be started, and is set to -1 when it did not exit
  // normally, so it never equals an expected code.
  int code = -1;
  std::string out;
};

// Runs the game binary with `args` (stderr to stdout), under a time limit so a
// run that would never end fails instead of hanging the suite.
Outcome RunGame(const std::string& args) {
  // When the limit is hit, timeout itself exits with 124, which matches neither the 2 nor the 1
  // expected below.
  std::string cmd = "timeout 60 " + std::string(MD_GAME_BINARY) + " " + args + " 2>&1";
  Outcome o;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return o;
  std::array<char, 512> buf;
  while (fgets(buf.data(), buf.size(), p)) o.out += buf.data();
  // The output is read to its end first, then pclose waits for the child. It returns a wait
  // status, which has to be unpacked before it is an exit code.
  int status = pclose(p);
  o.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return o;
}

std::string Write(const std::string& name, const std::string& text) {
  std::string path = testing::TempDir() + "/" + name;
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // game opens it.
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

TEST(ReplayBinary, UnusableRecordingExitsTwoSayingWhy) {
  struct Case {
    const char* name;
    std::string path;
    const char* says;
  } cases[] = {
      {"missing", testing::TempDir() + "/absent.input", "cannot read"},
      {"empty", Write("empty.input", ""), "empty"},
      {"not a recording", Write("text.input", "hello world\n"), "not an input recording"},
      {"bad event", Write("bad.input", "meadowdash-input 1\nseed 1\n4 0 x 0 0 0\n"), "line 3"},
      {"old, played by hand", Write("hand.input", "meadowdash-input 1\nseed 1\n4 0 4 0 0 0\nend 9\n"),
       "record the run again"},
      {"another screen", Write("screen.input", "meadowdash-input 2\nseed 1\nscreen 1920 1080\nend 9\n"),
       "1920x1080 screen and this run's is 1280x720"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The size is fixed so that the recording made for 1920x1080 is sure to mismatch.
    Outcome o = RunGame("--headless --size 1280x720 --replay " + c.path);
    EXPECT_EQ(o.code, 2);
    EXPECT_NE(o.out.find(c.says), std::string::npos) << o.out;
  }
}

// The driver named in the header reports the frames it saw, which shows where
// the replay stopped.
TEST(ReplayBinary, StopsAtTheEndOfTheRecordingUnlessFramesAsksForMore) {
  std::string rec = Write("short.input", "meadowdash-input 1\nseed 3\ndriver --autoplay 0 0\n7 2 0 960 710 0\nend 30\n");
  struct Case {
    const char* extra;
    // The trailing blank belongs to the match: without it "frames=30" would also accept 300.
    const char* frames;
  } cases[] = {{"", "frames=30 "}, {"--frames 45", "frames=45 "}, {"--frames 12", "frames=12 "}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extra);
    Outcome o = RunGame("--headless --replay " + rec + " " + c.extra);
    EXPECT_NE(o.out.find(std::string("result: game over ") + c.frames), std::string::npos) << o.out;
    EXPECT_EQ(o.code, 1);  // not finished
  }
}

}  // namespace
