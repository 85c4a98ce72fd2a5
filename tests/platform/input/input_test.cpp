/*
 * Feeds keys and pointer presses into an app stepped by hand and compares what a probe behaviour
 * saw in each frame. Input queued between two steps becomes visible in the next one. The recording
 * tests run one app that writes a file and a second that replays it, and the two probes must have
 * written the same lines. Bound keys enter through the key map and queued keys go straight in, so
 * both routes into a recording are covered.
 */
#include <gtest/gtest.h>

#include "platform/input/Input.h"
#include "platform/input/KeyMap.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/World.h"
#include "platform/time/Time.h"
#include "tests/support/TestApp.h"

namespace {

// Writes down, per frame, what the keys did.
class KeyProbe : public plat::Behaviour {
 public:
  std::vector<std::string> seen;
  static void Reflect(plat::ClassBuilder<KeyProbe>&) {}
  void OnFrame() override {
    using plat::Input;
    using plat::Key;
    // The frame number starts each line, so a shifted or missing frame shows up even if no key was
    // touched.
    std::string f = std::to_string(plat::Time::frameCount()) + ":";
    // Separate tests rather than a chain, because one frame can report several things: a fresh
    // press is both down and held.
    if (Input::KeyWentDown(Key::D)) f += " D-down";
    if (Input::KeyHeld(Key::D)) f += " D-held";
    if (Input::KeyWentUp(Key::D)) f += " D-up";
    if (Input::KeyWentDown(Key::A)) f += " A-down";
    if (Input::PointerWentDown()) f += " press";
    seen.push_back(f);
  }
};
PLAT_REGISTER(KeyProbe);

TEST(InputTest, DownHeldUpAreSampledOncePerFrame) {
  auto app = mdtest::MakeApp(MD_TEST_DATA "/core");
  auto* probe = app->world().CreateObject("P")->Add<KeyProbe>();
  app->Step();
  plat::Input::QueueKey(plat::Key::D, true);
  app->Step();
  app->Step();
  plat::Input::QueueKey(plat::Key::D, false);
  plat::Input::QueueKey(plat::Key::A, true);
  plat::Input::QueueKey(plat::Key::A, false);  // down and up inside one frame still counts as a press
  app->Step();
  app->Step();
  EXPECT_EQ(probe->seen, (std::vector<std::string>{"1:", "2: D-down D-held", "3: D-held", "4: D-up A-down", "5:"}));
}

TEST(InputTest, RecordedRunReplaysFrameForFrame) {
  std::string file = testing::TempDir() + "/run.input";
  std::vector<std::string> recorded;
  {
    plat::AppOptions o;
    o.headless = true;
    o.tempPrefs = true;
    o.assetsDir = MD_TEST_DATA "/core";
    o.recordPath = file;
    plat::App app(o);
    auto* probe = app.world().CreateObject("P")->Add<KeyProbe>();
    for (int i = 0; i < 12; ++i) {
      // i counts from 0 and frames from 1, so the press queued at i == 2 appears in frame 3 and
      // the one at i == 7 in frame 8.
      if (i == 2 || i == 7) plat::Input::QueueKey(plat::Key::D, true);
      if (i == 5 || i == 9) plat::Input::QueueKey(plat::Key::D, false);
      if (i == 4) plat::Input::QueuePointer(plat::InputEvent::Type::PointerDown, 10, 20);
      app.Step();
    }
    // The probe goes away with its app, so its lines are copied out first. The scope then ends the
    // recording app before the replay opens the same file.
    recorded = probe->seen;
  }
  plat::AppOptions o;
  o.headless = true;
  o.tempPrefs = true;
  o.assetsDir = MD_TEST_DATA "/core";
  o.replayPath = file;
  plat::App app(o);
  auto* probe = app.world().CreateObject("P")->Add<KeyProbe>();
  app.StepFrames(12);
  EXPECT_EQ(probe->seen, recorded);
  // Guards against an empty match: two runs that both saw no input would compare equal as well.
  EXPECT_NE(std::count_if(recorded.begin(), recorded.end(), [](auto& s) { return s.find("press") != std::string::npos; }), 0);
}

// A key the player bound is recorded as the action it stands for, so the
// run replays the same on a store without the binding.
TEST(InputTest, BoundKeysAreRecordedAsTheirActions) {
  std::string file = testing::TempDir() + "/bound.input";
  std::vector<std::string> recorded;
  {
    plat::AppOptions o = plat::AppOptions::Headless(MD_TEST_DATA "/core");
    o.recordPath = file;
    plat::App app(o);
    // D and A are the actions the probe watches; the lines below let Right stand for D and Space
    // for A.
    plat::KeyMap::SetActionKeys({plat::Key::D, plat::Key::A});
    plat::KeyMap::Bind(plat::Key::Right, plat::Key::D);
    plat::KeyMap::Bind(plat::Key::Space, plat::Key::A);
    auto* probe = app.world().CreateObject("P")->Add<KeyProbe>();
    for (int i = 0; i < 8; ++i) {
      // Right is down from frame 2 and released in frame 6, with Space pressed and released in
      // between, so the two actions overlap in the recording.
      if (i == 1) plat::KeyMap::FromKeyboard(plat::Key::Right, true);
      if (i == 3) plat::KeyMap::FromKeyboard(plat::Key::Space, true);
      if (i == 4) plat::KeyMap::FromKeyboard(plat::Key::Space, false);
      if (i == 5) plat::KeyMap::FromKeyboard(plat::Key::Right, false);
      app.Step();
    }
    recorded = probe->seen;
  }
  plat::AppOptions o = plat::AppOptions::Headless(MD_TEST_DATA "/core");
  o.replayPath = file;
  plat::App app(o);
  auto* probe = app.world().CreateObject("P")->Add<KeyProbe>();
  app.StepFrames(8);
  EXPECT_EQ(probe->seen, recorded);
  EXPECT_NE(std::count_if(recorded.begin(), recorded.end(), [](auto& s) { return s.find("A-down") != std::string::npos; }), 0);
  EXPECT_NE(std::count_if(recorded.begin(), recorded.end(), [](auto& s) { return s.find("D-held") != std::string::npos; }), 0);
}

TEST(InputTest, KeyNames) {
  EXPECT_EQ(plat::KeyFromName("d"), plat::Key::D);
  EXPECT_EQ(plat::KeyFromName("Escape"), plat::Key::Escape);
  // Names are matched without regard to case and may have a short form; a name that is not known
  // gives Key::Unknown.
  EXPECT_EQ(plat::KeyFromName("esc"), plat::Key::Escape);
  EXPECT_EQ(plat::KeyFromName("Hyper"), plat::Key::Unknown);
  EXPECT_EQ(plat::KeyName(plat::Key::A), "A");
}

}  // namespace
