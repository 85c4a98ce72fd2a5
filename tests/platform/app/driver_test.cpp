#include <gtest/gtest.h>

#include <algorithm>

#include "platform/app/App.h"
#include "platform/app/Driver.h"
#include "platform/input/Input.h"
#include "platform/input/InputRecording.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/render/Screen.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/World.h"
#include "platform/time/Time.h"
#include "platform/ui/UIRoomy.h"

namespace {

// What the game saw of the D key, frame by frame.
class DriveProbe : public plat::Behaviour {
 public:
  static void Reflect(plat::ClassBuilder<DriveProbe>&) {}
  std::vector<std::string> seen;
  void OnFrame() override {
    // The frame number is part of each entry, so comparing two runs checks when a key changed and
    // not just that it did.
    std::string f = std::to_string(plat::Time::frameCount());
    if (plat::Input::KeyWentDown(plat::Key::D)) seen.push_back(f + " down");
    if (plat::Input::KeyWentUp(plat::Key::D)) seen.push_back(f + " up");
  }
};
PLAT_REGISTER(DriveProbe);

// Presses D in frame 3, lets go in frame 6, ends the run after frame 10.
class ScriptedDriver : public plat::Driver {
 public:
  explicit ScriptedDriver(std::vector<std::string>* calls) : calls_(calls) {}
  void Prepare(plat::App& app) override {
    calls_->push_back("prepare");
    // The test reads this value straight after SetDriver, before Run, so Prepare has to happen
    // while the driver is being set.
    app.prefs().Write("prepared", 1);
  }
  void Drive(plat::App&) override {
    uint64_t f = plat::Time::frameCount();
    calls_->push_back("drive");
    // The count read here is still that of the finished frame. D queued at 3 is therefore seen by
    // the behaviours as "4 down", and the release at 6 as "7 up".
    if (f == 3) plat::Input::QueueKey(plat::Key::D, true);
    if (f == 6) plat::Input::QueueKey(plat::Key::D, false);
  }
  void Observe(plat::App& app) override {
    calls_->push_back("observe");
    // The request comes while the count is 10, so a run has ten frames, with one observe in each.
    if (plat::Time::frameCount() >= 10) app.RequestQuit();
  }
  // Gets the status the run would have ended with, 0 here, and replaces it by its own result.
  int Finish(plat::App&, int status) override {
    calls_->push_back("finish " + std::to_string(status));
    return 42;
  }

 private:
  // Not owned. The vector must outlive the app that owns this driver, because the tests read it
  // after the run.
  std::vector<std::string>* calls_;
};

plat::AppOptions Options() {
  plat::AppOptions o = plat::AppOptions::Headless(MD_TEST_DATA "/core", 11);
  // The recording's header stores this name and its arguments, which the test reads back. The
  // driver object itself is handed over separately through SetDriver.
  o.driver = "--scripted";
  o.driverArgs = {"a", "b"};
  return o;
}

int Count(const std::vector<std::string>& calls, const std::string& what) {
  return int(std::count(calls.begin(), calls.end(), what));
}

TEST(Driver, DrivesBeforeInputIsSampledAndReplaysWithoutDriving) {
  std::string file = testing::TempDir() + "/driven.input";
  std::vector<std::string> played, calls;
  {
    plat::AppOptions o = Options();
    o.recordPath = file;
    plat::App app(o);
    app.SetDriver(std::make_unique<ScriptedDriver>(&calls));
    EXPECT_EQ(app.prefs().Read("prepared"), 1) << "prepared before the first frame";
    auto* probe = app.world().CreateObject("P")->Add<DriveProbe>();
    EXPECT_EQ(app.Run(), 42) << "the driver gives the exit status";
    // Copied because the probe goes away with the app at the end of this block, and the replay
    // needs the list for comparison.
    played = probe->seen;
    EXPECT_EQ(plat::Time::frameCount(), 10u);
  }
  // Input queued by Drive reaches the game in the same frame (whose count
  // the clock has advanced by the time behaviours run).
  EXPECT_EQ(played, (std::vector<std::string>{"4 down", "7 up"}));
  EXPECT_EQ(calls.front(), "prepare");
  EXPECT_EQ(Count(calls, "drive"), 10);
  EXPECT_EQ(Count(calls, "observe"), 10);
  EXPECT_EQ(calls.back(), "finish 0");

  std::string error;
  auto rec = plat::InputRecording::Read(file, error);
  ASSERT_TRUE(rec) << error;
  EXPECT_EQ(rec->seed, 11u);
  EXPECT_EQ(rec->driver, "--scripted");
  EXPECT_EQ(rec->driverArgs, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(rec->endFrame, 10u);

  // The replay: the same input from the file, the driver only watching.
  calls.clear();
  plat::AppOptions o = Options();
  o.replayPath = file;
  o.frames = -1;
  plat::App app(o);
  app.SetDriver(std::make_unique<ScriptedDriver>(&calls));
  auto* probe = app.world().CreateObject("P")->Add<DriveProbe>();
  EXPECT_EQ(app.Run(), 42);
  // Drive is not called in this run, so matching entries can only come from events read from the
  // file.
  EXPECT_EQ(probe->seen, played);
  EXPECT_EQ(Count(calls, "drive"), 0);
  EXPECT_EQ(Count(calls, "observe"), 10);
}

}  // namespace

namespace {

// A replay lays out on the screen its recording names, notch and all, in the
// layout it names: a run recorded on a phone held sideways replays there, its
// taps on the UI laid out for thumbs, not on the design's 16:9.
TEST(ReplayScreen, TakesTheRecordedScreenInsetsAndLayout) {
  const std::string file = testing::TempDir() + "/phone.input";
  {
    plat::InputRecorder r;
    ASSERT_TRUE(r.Open(file, 3, "", {}, plat::RecordedRun{false, 2340, 1080, {132, 0, 0, 56}, "", true}));
    r.Close(5);
  }
  plat::AppOptions o = plat::AppOptions::Headless(MD_TEST_DATA "/core");
  o.replayPath = file;
  {
    plat::App app(o);
    EXPECT_EQ(plat::Screen::width(), 2340);
    EXPECT_EQ(plat::Screen::height(), 1080);
    EXPECT_EQ(plat::Screen::safeInsets(), (plat::ScreenInsets{132, 0, 0, 56}));
    EXPECT_TRUE(plat::Roomy::On());
    plat::Roomy::SetChosen(false);
    plat::Roomy::SetDevice(false);
    EXPECT_TRUE(plat::Roomy::On()) << "nothing of this run turns it off";
  }
  {
    // ... and a run laid out the default way replays so on a phone too.
    const std::string plain = testing::TempDir() + "/plain.input";
    plat::InputRecorder r;
    ASSERT_TRUE(r.Open(plain, 3, "", {}, plat::RecordedRun{false, 1920, 1080, {}, ""}));
    r.Close(5);
    plat::AppOptions p = plat::AppOptions::Headless(MD_TEST_DATA "/core");
    p.replayPath = plain;
    p.roomy = true;
    plat::App app(p);
    EXPECT_FALSE(plat::Roomy::On());
  }
  // Recording there keeps them in the header too.
  const std::string again = testing::TempDir() + "/phone-again.input";
  o.recordPath = again;
  {
    plat::App app(o);
    app.StepFrames(2);
  }
  std::string error;
  auto rec = plat::InputRecording::Read(again, error);
  ASSERT_TRUE(rec) << error;
  EXPECT_EQ(rec->screenWidth, 2340);
  EXPECT_EQ(rec->insets, (std::array<int, 4>{132, 0, 0, 56}));
  EXPECT_TRUE(rec->roomy);
}

// A run's take for the boards names its layout, and one whose layout changed
// under it (larger text switched mid-run) is not sent: its taps pressed two layouts.
TEST(ReplayScreen, ATakeKeepsItsLayoutOrIsNotSent) {
  plat::AppOptions o = plat::AppOptions::Headless(MD_TEST_DATA "/core");
  o.roomy = true;
  plat::App app(o);
  app.BeginTake("Plain");
  app.StepFrames(2);
  std::string why;
  EXPECT_NE(app.TakeText(why).find("\nlayout roomy\n"), std::string::npos) << why;
  plat::Roomy::SetDevice(false);
  EXPECT_EQ(app.TakeText(why), "");
  EXPECT_EQ(why, "the layout changed during the run (larger text)");
}

}  // namespace
