/*
 * Checks that input recordings survive a trip through a file and that damaged or unsuitable text
 * is refused with a useful message. The first tests write with InputRecorder and load with
 * InputRecording::Read; the later ones hand literal text to Parse. Reading a recording and being
 * able to repeat it are separate questions: CanReplay answers the second on a recording that has
 * already parsed. A recorder is opened, given its steps in rising order and closed with the end
 * count before the file is read.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/input/InputRecording.h"

namespace {

TEST(InputRecording, WrittenRecordingReadsBack) {
  std::string path = testing::TempDir() + "/rec.input";
  {
    plat::InputRecorder r;
    // The seed is larger than 32 bits can hold, so a narrowing on either side would show up below.
    ASSERT_TRUE(r.Open(path, 123456789012345ull, "--autoplay", {"1", "7"}));
    // Both coordinates are exact in binary, so they can be compared with ==. 1079.0625 needs eight
    // digits; a stream's default of six would write 1079.06 and fail.
    r.Write(3, {{plat::InputEvent::Type::PointerDown, plat::Key::Unknown, 960.25f, 1079.0625f, 0}});
    // A step without events leaves no entry, which is why two steps, 3 and 9, are expected in the
    // events read back.
    r.Write(4, {});
    r.Write(9, {{plat::InputEvent::Type::KeyDown, plat::Key::D, 0, 0, 0}, {plat::InputEvent::Type::KeyUp, plat::Key::A, 0, 0, 0}});
    // The end count is separate from the last event: the run went on to 40 although the last input
    // came at step 9.
    r.Close(40);
  }
  std::string error;
  auto rec = plat::InputRecording::Read(path, error);
  ASSERT_TRUE(rec) << error;
  EXPECT_EQ(rec->seed, 123456789012345ull);
  EXPECT_EQ(rec->driver, "--autoplay");
  EXPECT_EQ(rec->driverArgs, (std::vector<std::string>{"1", "7"}));
  EXPECT_EQ(rec->endFrame, 40u);
  ASSERT_EQ(rec->events.size(), 2u);
  const auto& press = rec->events.at(3).at(0);
  EXPECT_EQ(press.type, plat::InputEvent::Type::PointerDown);
  EXPECT_EQ(press.x, 960.25f);  // exact, so clicks land where they did
  EXPECT_EQ(press.y, 1079.0625f);
  ASSERT_EQ(rec->events.at(9).size(), 2u);
  EXPECT_EQ(rec->events.at(9)[1].key, plat::Key::A);
  EXPECT_EQ(rec->events.at(9)[1].type, plat::InputEvent::Type::KeyUp);
}

// A window run's recording says so, with its screen, and keeps its pause
// notifications as events.
TEST(InputRecording, WindowRunHeaderAndPausesReadBack) {
  std::string path = testing::TempDir() + "/window.input";
  {
    plat::InputRecorder r;
    // A phone's screen: a notch on the left, a home bar below; the UI laid out for thumbs.
    ASSERT_TRUE(r.Open(path, 5, "", {}, plat::RecordedRun{true, 2340, 1080, {132, 0, 0, 56}, "", true}));
    r.Write(2, {{plat::InputEvent::Type::AppPause, plat::Key::Unknown, 0, 0, 0}});
    r.Write(7, {{plat::InputEvent::Type::AppResume, plat::Key::Unknown, 0, 0, 0}});
    r.Close(9);
  }
  std::string error;
  auto rec = plat::InputRecording::Read(path, error);
  ASSERT_TRUE(rec) << error;
  EXPECT_EQ(rec->format, plat::InputRecording::kFormat);
  EXPECT_TRUE(rec->window);
  EXPECT_EQ(rec->screenWidth, 2340);
  EXPECT_EQ(rec->screenHeight, 1080);
  // The insets keep their order through the file, with the notch on the left first and the bar
  // below last.
  EXPECT_EQ(rec->insets, (std::array<int, 4>{132, 0, 0, 56}));
  EXPECT_TRUE(rec->roomy);
  EXPECT_EQ(rec->events.at(2).at(0).type, plat::InputEvent::Type::AppPause);
  EXPECT_EQ(rec->events.at(7).at(0).type, plat::InputEvent::Type::AppResume);
  // This run has no driver, yet it can be repeated because it was written in the current format.
  EXPECT_TRUE(rec->CanReplay(error)) << error;
}

// Format 1 counted display frames: only a driven run stepped 1/60 s a frame
// in every mode, so only such a file can be repeated.
TEST(InputRecording, OldRecordingsReplayOnlyWhenADriverPlayedThem) {
  struct Case {
    // An event line holds the step, the event type, the key and then three more numbers, so "5 0 4
    // 0 0 0" is an event of type 0 with key 4 at step 5.
    const char* text;
    bool replays;
  } cases[] = {
      {"meadowdash-input 1\nseed 1\ndriver --autoplay 0 0\n5 0 4 0 0 0\n", true},
      {"meadowdash-input 1\nseed 1\n5 0 4 0 0 0\n", false},
      {"meadowdash-input 2\nseed 1\n5 0 4 0 0 0\n", true},
  };
  for (const Case& c : cases) {
    std::string error;
    auto rec = plat::InputRecording::Parse(c.text, error);
    // All three texts must parse; the refusal of the second comes from CanReplay alone.
    ASSERT_TRUE(rec) << error;
    std::string why;
    EXPECT_EQ(rec->CanReplay(why), c.replays) << c.text;
    if (!c.replays) {
      EXPECT_NE(why.find("record the run again"), std::string::npos) << why;
    }
  }
}

TEST(InputRecording, CutOffRecordingEndsAfterItsLastEvent) {
  std::string error;
  auto rec = plat::InputRecording::Parse("meadowdash-input 1\nseed 1\n5 0 4 0 0 0\n12 1 4 0 0 0\n", error);
  ASSERT_TRUE(rec) << error;
  // With no end line the end is put one past the last event, 12 + 1 = 13, and the recording is
  // marked as not complete.
  EXPECT_EQ(rec->endFrame, 13u);
  EXPECT_FALSE(rec->complete);
  EXPECT_TRUE(rec->driver.empty());
  // The largest counts that fit still read.
  rec = plat::InputRecording::Parse("meadowdash-input 2\nseed 1\n2147483646 0 4 0 0 0\nend 2147483647\n \n", error);
  ASSERT_TRUE(rec) << error;
  // 2147483647 is the largest signed 32-bit value. An event at 2147483646 just fits, since the end
  // has to be at least one past it, and the blank lines after the end line are ignored.
  EXPECT_EQ(rec->endFrame, 2147483647u);
  EXPECT_TRUE(rec->complete);
}

// Each text must be refused, with a message that contains the given words. An event at step 8
// needs an end of at least 9, so "end 8" fails, and an event at 2147483647 fails because its end
// would no longer fit. An end of 18446744073709551615 is still read as a 64-bit number and then
// found too large, while the longer row of nines is not read as a number at all and gets the
// message about the line's form.
TEST(InputRecording, BrokenFilesSayWhatIsWrong) {
  struct Case {
    const char* text;
    const char* says;
  } cases[] = {
      {"", "empty"},
      {"\n  \n", "empty"},
      {"0 0 4 0 0 0\n", "not an input recording"},
      {"meadowdash-input 1\n0 0 4 0 0 0\n", "no seed"},
      {"meadowdash-input 1\nseed x\n", "line 2"},
      {"meadowdash-input 1\nseed 1\n3 0 4 1.5\n", "line 3"},
      {"meadowdash-input 1\nseed 1\n3 9 4 0 0 0\n", "event type"},
      {"meadowdash-input 1\nseed 1\n3 0 999 0 0 0\n", "key"},
      {"meadowdash-input 1\nseed 1\n8 0 4 0 0 0\n3 1 4 0 0 0\n", "order"},
      {"meadowdash-input 1\nseed 1\n8 0 4 0 0 0\nend 8\n", "before the last event"},
      {"meadowdash-input 1\nseed 1\nend 8\n9 0 4 0 0 0\n", "after the end"},
      {"meadowdash-input 1\nseed 1\ndriver autoplay 0 0\n", "driver"},
      {"meadowdash-input 3\nseed 1\n", "format 3"},
      {"meadowdash-input\nseed 1\n", "not an input recording"},
      {"meadowdash-input 1\nseed 1\n3 5 0 0 0 0\n", "event type"},  // pauses came with format 2
      {"meadowdash-input 2\nseed 1\n3 9 0 0 0 0\n", "event type"},
      {"meadowdash-input 2\nseed 1\nscreen 1920\n", "screen"},
      {"meadowdash-input 2\nseed 1\nscreen 0 1080\n", "screen"},
      {"meadowdash-input 2\nseed 1\nwindow yes\n", "window"},
      {"meadowdash-input 2\nseed 1\ninsets 1 2 3\n", "insets"},
      {"meadowdash-input 2\nseed 1\ninsets 1 2 3 -4\n", "insets"},
      {"meadowdash-input 2\nseed 1\nlayout wide\n", "layout"},
      // Counts past what the step counters hold ran for ever or wrapped negative.
      {"meadowdash-input 2\nseed 1\nend 2147483648\n", "line 3: the end count 2147483648 does not fit"},
      {"meadowdash-input 2\nseed 1\nend 18446744073709551615\n", "does not fit"},
      {"meadowdash-input 2\nseed 1\nend 99999999999999999999999\n", "line 3: expected \"end FRAMES\""},
      {"meadowdash-input 2\nseed 1\n9223372036854775808 0 4 0 0 0\n", "line 3: the step number 9223372036854775808"},
      {"meadowdash-input 2\nseed 1\n2147483647 0 4 0 0 0\n", "does not fit"},
      // Cut off inside a line: what the line said is lost.
      {"meadowdash-input 2\nseed 1\n5 0 4 0 0 0\n12 1 4 0", "line 4 is cut off"},
      {"meadowdash-input 2\nseed 1\n5 0 4 0 0 0\nend 1", "line 4 is cut off"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(plat::InputRecording::Parse(c.text, error)) << c.text;
    // The message is matched by a part of it, so its wording may change around these words; a
    // failure prints the text and the message received.
    EXPECT_NE(error.find(c.says), std::string::npos) << c.text << " -> " << error;
  }
  std::string error;
  // A missing file is reported through the same error string as bad content.
  EXPECT_FALSE(plat::InputRecording::Read(testing::TempDir() + "/no-such.input", error));
  EXPECT_NE(error.find("cannot read"), std::string::npos);
}

}  // namespace
