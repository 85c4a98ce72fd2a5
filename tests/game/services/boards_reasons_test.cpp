#include <gtest/gtest.h>

#include <string>

#include "game/services/Boards.h"
#include "platform/text/Catalog.h"
#include "tests/support/TestApp.h"

namespace {

// The server's reasons (server/Api.cpp, server/Verifier.cpp) reach the result
// panel in the catalog's words; one the game does not know keeps the
// server's words, shown as they are even when they look like a pattern.
TEST(BoardsReasons, KnownReasonsAreCatalogMessagesOthersTheServersWords) {
  auto app = mdtest::MakeApp(MD_SOURCE_ASSETS);
  const std::pair<const char*, const char*> cases[] = {
      {"made for another version", "The run was made on another version of the map"},
      {"the run does not finish", "The server's replay of the run does not finish"},
      {"the recording cannot be replayed: line 3: a step before the last", "The server cannot replay this recording"},
      {"the replay crashed (signal 11)", "The server cannot replay this recording"},
      {"the recording finishes level 0 map 2, not the map it names", "The server's replay finishes another map"},
      {"the replay's time is 20500 ms, not the 20400 ms claimed", "The server's replay gives another time"},
      {"the replay takes 1 carrot, not 20", "The server's replay takes other carrots or cups"},
      {"this recording was submitted by another player", "Another player sent this recording first"},
      {"the recording is larger than 1 MiB", "The run is too long to send"},
      // Only whole words count for the exact ones; a new reason is shown as it came.
      {"made for another version, twice", "made for another version, twice"},
      {"the server {0} moved", "the server {0} moved"},
  };
  ASSERT_TRUE(plat::Catalog::Use("de"));
  for (auto [server, english] : cases) {
    const plat::Message m = Boards::SaidReason(server);
    EXPECT_EQ(m.English(), english) << server;
    const bool known = std::string(english) != server;
    EXPECT_EQ(m.Shown() != english, known) << "translated only when known: " << server << " -> " << m.Shown();
  }
  EXPECT_EQ(Boards::SaidReason("the replay's time is 1 ms").Shown(), "Die Wiedergabe des Servers ergibt eine andere Zeit");
  plat::Catalog::Reset();
}

}  // namespace
