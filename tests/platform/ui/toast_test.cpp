/*
 * Checks that a toast stays for its own duration while game time stands still, and that a new
 * toast replaces the current one entirely.
 */
#include "platform/time/Time.h"
#include "platform/ui/Toast.h"
#include "tests/platform/ads/AdsFixture.h"

namespace {

using plat::Toast;
using ToastTest = adstest::AdsTest;

TEST_F(ToastTest, LastsItsDurationOnUnscaledTime) {
  // Codes other than the two named ones, here 7 and -1, last as long as a short toast.
  struct Case {
    int code;
    float seconds;
  } cases[] = {{Toast::kShort, 2.0f}, {Toast::kLong, 3.5f}, {7, 2.0f}, {-1, 2.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // Paused game time must not hold the toast on screen.
    plat::Time::SetTimeScale(0);
    Toast::Show("You've just clicked hideBanner", c.code);
    EXPECT_FLOAT_EQ(Toast::DurationSeconds(c.code), c.seconds);
    // For 2 s this is 120 frames: still shown after 118, gone after 121.
    const int frames = int(c.seconds * 60);
    Frames(frames - 2);
    EXPECT_EQ(Toast::current(), "You've just clicked hideBanner");
    EXPECT_GT(Toast::opacity(), 0);
    Frames(3);
    EXPECT_EQ(Toast::current(), "");
    EXPECT_EQ(Toast::remaining(), 0);
    EXPECT_EQ(Toast::opacity(), 0);
  }
}

TEST_F(ToastTest, NewToastReplacesTheCurrentOne) {
  EXPECT_EQ(Toast::current(), "");
  Toast::Show("first", Toast::kLong);
  Frames(60);
  Toast::Show("second", Toast::kShort);
  EXPECT_EQ(Toast::current(), "second");
  EXPECT_NEAR(Toast::remaining(), 2.0f, 0.001f) << "the new toast's own duration, not what was left";
  // 185 frames after the first toast began, its 210 would not be over, so it would show here if it
  // had been kept.
  Frames(125);
  EXPECT_EQ(Toast::current(), "") << "nothing of the first comes back";
}

}  // namespace
