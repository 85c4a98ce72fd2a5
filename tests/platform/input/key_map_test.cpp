/*
 * Feeds physical keys and pad buttons into the mapping layer and checks which key events the input
 * layer then reports. Presses go in through KeyMap::FromKeyboard or GamePadKeys::Set, and Queued
 * samples Input and turns the frame's events into short strings to compare. Input and KeyMap are
 * reached through static calls, so the tests share their state and the fixture sets the action
 * keys and bindings again before each one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/input/GamePad.h"
#include "platform/input/Input.h"
#include "platform/input/KeyMap.h"

namespace {

using plat::Input;
using plat::Key;
using plat::KeyMap;

// The keys queued since the last call, as "A+" / "A-".
std::vector<std::string> Queued() {
  // Sampling here takes the place of a frame step: what was queued since the last call becomes the
  // current frame's events, so each call also empties the queue for the next check.
  Input::Sample();
  std::vector<std::string> out;
  for (const plat::InputEvent& e : Input::FrameEvents())
    out.push_back(plat::KeyName(e.key) + (e.type == plat::InputEvent::Type::KeyDown ? "+" : "-"));
  return out;
}

// A and D are the action keys. Space and W both lead to A, which the tests of shared holds rely
// on, and Right leads to D.
class KeyMapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Input::Reset();
    KeyMap::SetActionKeys({Key::A, Key::D});
    KeyMap::Bind(Key::Space, Key::A);
    KeyMap::Bind(Key::W, Key::A);
    KeyMap::Bind(Key::Right, Key::D);
  }
  void TearDown() override { Input::Reset(); }
};

TEST_F(KeyMapTest, BoundKeysBecomeTheirActionAndUnboundActionKeysDoNothing) {
  // Three outcomes: a bound key gives its action, an action key with no binding of its own gives
  // Unknown, and another unbound key such as Q passes through as itself.
  const std::pair<Key, Key> cases[] = {
      {Key::Space, Key::A}, {Key::Right, Key::D}, {Key::A, Key::Unknown}, {Key::D, Key::Unknown},
      {Key::Q, Key::Q},     {Key::Unknown, Key::Unknown},
  };
  for (auto [physical, action] : cases) EXPECT_EQ(KeyMap::Translate(physical), action) << plat::KeyName(physical);
  // Binding to Unknown removes the entry, so Space falls back to being an ordinary key.
  KeyMap::Bind(Key::Space, Key::Unknown);
  EXPECT_EQ(KeyMap::Translate(Key::Space), Key::Space) << "a binding taken off";
}

TEST_F(KeyMapTest, AnActionIsHeldUntilItsLastKeyIsReleased) {
  KeyMap::FromKeyboard(Key::Space, true);
  // A is already down through Space, so this second press queues nothing, and A goes up with the
  // last of the two releases.
  KeyMap::FromKeyboard(Key::W, true);
  EXPECT_EQ(Queued(), std::vector<std::string>{"A+"});
  KeyMap::FromKeyboard(Key::Space, false);
  EXPECT_TRUE(Queued().empty());
  EXPECT_TRUE(Input::KeyHeld(Key::A));
  KeyMap::FromKeyboard(Key::W, false);
  EXPECT_EQ(Queued(), std::vector<std::string>{"A-"});
  KeyMap::FromKeyboard(Key::A, true);
  KeyMap::FromKeyboard(Key::A, false);
  EXPECT_TRUE(Queued().empty()) << "A is bound to nothing";
}

// A key rebound while held must not leave its old action stuck down.
TEST_F(KeyMapTest, AKeyGoesUpAsWhatItWentDownAs) {
  KeyMap::FromKeyboard(Key::Space, true);
  KeyMap::Bind(Key::Space, Key::D);
  // Looking the binding up again at release would give D- here and leave A held.
  KeyMap::FromKeyboard(Key::Space, false);
  EXPECT_EQ(Queued(), (std::vector<std::string>{"A+", "A-"}));
}

TEST_F(KeyMapTest, ACaptureTakesTheNextPressAndItsRelease) {
  KeyMap::FromKeyboard(Key::Right, true);  // held from before the capture
  KeyMap::BeginCapture();
  EXPECT_TRUE(KeyMap::capturing());
  KeyMap::FromKeyboard(Key::K, true);
  // Right went down before the capture began, so its release still goes out as D- and does not end
  // the capture. K's press and release are both swallowed, which is why the queue below holds no
  // K.
  KeyMap::FromKeyboard(Key::Right, false);
  KeyMap::FromKeyboard(Key::K, false);
  EXPECT_FALSE(KeyMap::capturing());
  EXPECT_EQ(KeyMap::TakeCaptured(), Key::K);
  EXPECT_EQ(KeyMap::TakeCaptured(), Key::Unknown) << "taken once";
  EXPECT_EQ(Queued(), (std::vector<std::string>{"D+", "D-"}));
  KeyMap::FromKeyboard(Key::K, true);
  EXPECT_EQ(Queued(), std::vector<std::string>{"K+"}) << "after the capture K types again";

  KeyMap::BeginCapture();
  // A cancelled capture leaves nothing to take, and the next press goes through its binding as
  // usual.
  KeyMap::CancelCapture();
  KeyMap::FromKeyboard(Key::Space, true);
  EXPECT_EQ(KeyMap::TakeCaptured(), Key::Unknown);
  EXPECT_EQ(Queued(), std::vector<std::string>{"A+"});
}

// A panel steered by keys (the online board) needs the arrows and a confirm
// key as they are, though the run binds Up and Space to jump and Right to
// sprint; a pad's d-pad and face buttons must say the same.
TEST_F(KeyMapTest, WhileNavigatingArrowsAndConfirmStandForThemselvesOnKeysAndPads) {
  KeyMap::Bind(Key::Up, Key::A);
  struct Case {
    // One physical key with what it must translate to in a run and while navigating. Space changes
    // from A to Return, but W stays A, as it is neither an arrow nor a confirm key.
    Key physical, running, navigating;
  };
  const Case keys[] = {
      {Key::Up, Key::A, Key::Up},         {Key::Right, Key::D, Key::Right}, {Key::Left, Key::Left, Key::Left},
      {Key::Space, Key::A, Key::Return},  {Key::Return, Key::Return, Key::Return},
      {Key::W, Key::A, Key::A},           {Key::A, Key::Unknown, Key::Unknown},
  };
  for (const Case& c : keys) EXPECT_EQ(KeyMap::Translate(c.physical), c.running) << plat::KeyName(c.physical);
  KeyMap::SetNavigating(true);
  for (const Case& c : keys) EXPECT_EQ(KeyMap::Translate(c.physical), c.navigating) << plat::KeyName(c.physical);

  using plat::PadInput;
  const std::pair<PadInput, Key> pad[] = {
      {PadInput::DpadUp, Key::Up},     {PadInput::DpadDown, Key::Down}, {PadInput::DpadLeft, Key::Left},
      {PadInput::DpadRight, Key::Right}, {PadInput::South, Key::Return}, {PadInput::East, Key::Escape},
      {PadInput::Start, Key::Escape},  {PadInput::LeftShoulder, Key::Unknown},
  };
  plat::GamePadKeys pads;
  Queued();
  for (auto [in, key] : pad) {
    // Press and release fall into one sample, so a mapped button must give both edges in order,
    // such as Up+ then Up-, and an unmapped one an empty list.
    pads.Set(0, in, true);
    pads.Set(0, in, false);
    const std::vector<std::string> want =
        key == Key::Unknown ? std::vector<std::string>{} : std::vector<std::string>{plat::KeyName(key) + "+", plat::KeyName(key) + "-"};
    EXPECT_EQ(Queued(), want) << int(in);
  }

  // Held across the switch, a key and a pad button go up as they went down.
  KeyMap::FromKeyboard(Key::Up, true);
  pads.Set(0, PadInput::South, true);
  EXPECT_EQ(Queued(), (std::vector<std::string>{"Up+", "Return+"}));
  KeyMap::SetNavigating(false);
  KeyMap::FromKeyboard(Key::Up, false);
  // The release follows what the press was sent as: translated afresh, South would now give A- and
  // Return would stay down.
  pads.Set(0, PadInput::South, false);
  EXPECT_EQ(Queued(), (std::vector<std::string>{"Up-", "Return-"}));
  pads.Set(0, PadInput::South, true);
  pads.Set(0, PadInput::DpadUp, true);
  EXPECT_EQ(Queued(), (std::vector<std::string>{"A+"})) << "back in a run both jump, as one key";
  pads.Set(0, PadInput::South, false);
  EXPECT_TRUE(Queued().empty()) << "the d-pad still holds the jump";
  pads.Set(0, PadInput::DpadUp, false);
  EXPECT_EQ(Queued(), (std::vector<std::string>{"A-"}));
}

}  // namespace
