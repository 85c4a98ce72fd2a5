#include <gtest/gtest.h>

#include "tests/support/TestApp.h"

namespace {

// Listeners that end before the application take themselves off; one that
// removes another during a notification keeps it from running.
TEST(PauseListenerTest, RemovedListenersAreNotCalled) {
  auto app = mdtest::MakeApp(MD_TEST_DATA "/core");
  std::vector<std::string> calls;
  int second = 0;
  int first = app->AddPauseListener([&](bool p) {
    calls.push_back(std::string("first ") + (p ? "pause" : "resume"));
    app->RemovePauseListener(second);
  });
  second = app->AddPauseListener([&](bool) { calls.push_back("second"); });
  int third = app->AddPauseListener([&](bool) { calls.push_back("third"); });
  EXPECT_NE(first, second);

  app->NotifyPause(true);
  EXPECT_EQ(calls, (std::vector<std::string>{"first pause", "third"}));

  calls.clear();
  app->RemovePauseListener(first);
  app->RemovePauseListener(first);  // twice is harmless
  app->NotifyPause(false);
  EXPECT_EQ(calls, (std::vector<std::string>{"third"}));

  app->RemovePauseListener(third);
  calls.clear();
  app->NotifyPause(true);
  EXPECT_TRUE(calls.empty());
}

}  // namespace
