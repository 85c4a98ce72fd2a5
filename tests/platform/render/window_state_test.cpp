/*
 * Feeds sequences of window changes to WindowState and compares the focus and pause notices that
 * come out. Signals turns one sequence into a list of words, and the test runs it over a table of
 * cases.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/render/WindowState.h"

namespace {

using plat::WindowChange;

// Each sequence of window changes from a fresh window, and the notifications
// it gives: "pause"/"resume" for the application pause, "blur"/"focus".
struct Case {
  const char* what;
  std::vector<WindowChange> changes;
  std::vector<std::string> signals;
};

std::vector<std::string> Signals(const std::vector<WindowChange>& changes) {
  // A fresh state for each call keeps one case from affecting the next.
  plat::WindowState w;
  std::vector<std::string> out;
  for (WindowChange c : changes) {
    plat::WindowSignals s = w.Apply(c);
    // An unset signal adds nothing. When one change sets both, focus is written first: Minimized
    // with no earlier FocusLost gives "blur", then "pause".
    if (s.focused) out.push_back(*s.focused ? "focus" : "blur");
    if (s.appPaused) out.push_back(*s.appPaused ? "pause" : "resume");
  }
  return out;
}

TEST(WindowStateTest, OnlyGoingOutOfSightIsAnApplicationPause) {
  using C = WindowChange;
  const Case cases[] = {
      {"another window takes the focus", {C::FocusLost, C::FocusGained}, {"blur", "focus"}},
      {"minimised and restored", {C::FocusLost, C::Minimized, C::Restored, C::FocusGained},
       {"blur", "pause", "resume", "focus"}},
      {"minimised before the focus event", {C::Minimized, C::FocusLost}, {"blur", "pause"}},
      {"hidden and minimised pause once", {C::Hidden, C::Minimized, C::Shown, C::Restored}, {"blur", "pause", "resume"}},
      {"a phone's background", {C::Background, C::Foreground, C::FocusGained}, {"blur", "pause", "resume", "focus"}},
      {"shown while in sight", {C::Shown, C::Restored, C::FocusGained}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Signals(c.changes), c.signals) << c.what;
}

}  // namespace
