/*
 * Sends physical keys through the key map and reads the queued input back as short strings. A
 * bound key comes out as its action, an action key with no binding of its own comes out as
 * nothing, and other keys pass unchanged. The map and the input layer are static state, so the
 * fixture sets the same bindings again before each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/input/Input.h"
#include "platform/input/KeyMap.h"

namespace {

using plat::Input;
using plat::Key;
using plat::KeyMap;

// The keys queued since the last call, as "A+" / "A-".
std::vector<std::string> Queued() {
  // Sampling turns the queue into the current frame's events, so each call returns only what came
  // since the one before. It has to run before KeyHeld is asked, too.
  Input::Sample();
  std::vector<std::string> out;
  for (const plat::InputEvent& e : Input::FrameEvents())
    out.push_back(plat::KeyName(e.key) + (e.type == plat::InputEvent::Type::KeyDown ? "+" : "-"));
  return out;
}

class KeyMapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Input::Reset();
    KeyMap::SetActionKeys({Key::A, Key::D});
    // Two keys share A, which the test of the last release depends on; A and D themselves stay
    // unbound.
    KeyMap::Bind(Key::Space, Key::A);
    KeyMap::Bind(Key::W, Key::A);
    KeyMap::Bind(Key::Right, Key::D);
  }
  void TearDown() override { Input::Reset(); }
};

TEST_F(KeyMapTest, BoundKeysBecomeTheirActionAndUnboundActionKeysDoNothing) {
  const std::pair<Key, Key> cases[] = {
      {Key::Space, Key::A}, {Key::Right, Key::D}, {Key::A, Key::Unknown}, {Key::D, Key::Unknown},
      {Key::Q, Key::Q},     {Key::Unknown, Key::Unknown},
  };
  for (auto [physical, action] : cases) EXPECT_EQ(KeyMap::Translate(physical), action) << plat::KeyName(physical);
  // Binding to Unknown removes the entry, and as Space is not an action key it counts as itself
  // again.
  KeyMap::Bind(Key::Space, Key::Unknown);
  EXPECT_EQ(KeyMap::Translate(Key::Space), Key::Space) << "a binding taken off";
}

TEST_F(KeyMapTest, AnActionIsHeldUntilItsLastKeyIsReleased) {
  KeyMap::FromKeyboard(Key::Space, true);
  KeyMap::FromKeyboard(Key::W, true);
  EXPECT_EQ(Queued(), std::vector<std::string>{"A+"});
  // W still holds the action, so this release queues nothing.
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
  // Translated anew, the release would be D's and A would stay held; the action noted at the press
  // decides instead.
  KeyMap::FromKeyboard(Key::Space, false);
  EXPECT_EQ(Queued(), (std::vector<std::string>{"A+", "A-"}));
}

TEST_F(KeyMapTest, ACaptureTakesTheNextPressAndItsRelease) {
  KeyMap::FromKeyboard(Key::Right, true);  // held from before the capture
  KeyMap::BeginCapture();
  EXPECT_TRUE(KeyMap::capturing());
  KeyMap::FromKeyboard(Key::K, true);
  // Right went down before the capture, so its release still passes through as D-, while K's press
  // and release are both swallowed.
  KeyMap::FromKeyboard(Key::Right, false);
  KeyMap::FromKeyboard(Key::K, false);
  EXPECT_FALSE(KeyMap::capturing());
  EXPECT_EQ(KeyMap::TakeCaptured(), Key::K);
  EXPECT_EQ(KeyMap::TakeCaptured(), Key::Unknown) << "taken once";
  EXPECT_EQ(Queued(), (std::vector<std::string>{"D+", "D-"}));
  KeyMap::FromKeyboard(Key::K, true);
  EXPECT_EQ(Queued(), std::vector<std::string>{"K+"}) << "after the capture K types again";

  KeyMap::BeginCapture();
  KeyMap::CancelCapture();
  // After a cancel the next press is ordinary input again, and there is nothing to take.
  KeyMap::FromKeyboard(Key::Space, true);
  EXPECT_EQ(KeyMap::TakeCaptured(), Key::Unknown);
  EXPECT_EQ(Queued(), std::vector<std::string>{"A+"});
}

}  // namespace
