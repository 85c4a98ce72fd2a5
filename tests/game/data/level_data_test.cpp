#include <gtest/gtest.h>

#include "game/data/LevelData.h"
#include "platform/core/Log.h"

namespace {

using plat::Vec2;

struct CoordinateCase {
  const char* text;
  std::optional<Vec2> expected;
};

TEST(LevelDataTest, CoordinateStrings) {
  const CoordinateCase cases[] = {
      {"12.5 -3", Vec2(12.5f, -3)},
      {"-7 0.25", Vec2(-7, 0.25f)},
      {"4  2", Vec2(4, 2)},        // the second blank is leading white space of y
      {"1e2 -2.5E-1", Vec2(100, -0.25f)},
      {"12.5", std::nullopt},      // no blank
      {" 4 2", std::nullopt},      // empty x
      {"1 2 3", std::nullopt},     // y " 2 3" is not one number
      {"4 ", std::nullopt},        // empty y
      {"a 2", std::nullopt},
      {"4 2 ", std::nullopt},      // trailing text after y
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    auto got = LevelData::ParseCoordinate(c.text);
    ASSERT_EQ(got.has_value(), c.expected.has_value()) << '"' << c.text << '"';
    if (got) {
      EXPECT_EQ(*got, *c.expected) << '"' << c.text << '"';
    }
  }
}

// Integers and coordinates are read from a value's text form, so digit strings
// count as integers but other kinds do not.
TEST(LevelDataTest, IntegersAsNumbersOrDigitStrings) {
  auto doc = plat::ParseJson(R"({"a": 3, "b": "3", "c": "-12", "d": 2.5, "e": "3x", "f": true, "g": [3],
                                  "h": "99999999999", "i": null})").value;
  EXPECT_EQ(LevelData::ReadInt(doc["a"]), 3);
  EXPECT_EQ(LevelData::ReadInt(doc["b"]), 3);
  EXPECT_EQ(LevelData::ReadInt(doc["c"]), -12);
  for (const char* bad : {"d", "e", "f", "g", "h", "i", "missing"}) EXPECT_EQ(LevelData::ReadInt(doc[bad]), std::nullopt) << bad;
}

// A document whose entries differ only where each read must pick its entry.
class LevelDataPathsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto r = plat::ParseJson(R"({"Esp0": [
      {"carrot": 10, "checkPoint": 0,
       "startPointPos": [{"localPos": "-4 -0.5"}, {"realPos": "-4 -0.5"}],
       "endPointPos": [{"localPos": "100 0"}], "checkPointLocalPos": [], "checkPointReallPos": []},
      {"carrot": "11", "checkPoint": "3",
       "startPointPos": [{"localPos": "2 0"}, {"realPos": "9 9"}],
       "endPointPos": [{"localPos": "202 1"}],
       "checkPointLocalPos": [{"pos": "40 0"}, {"pos": "80 1"}, {"pos": "120 2"}],
       "checkPointReallPos": [{"pos": "36 0.5"}, {"pos": "76 1.5"}, {"pos": "116 2.5"}]},
      {"carrot": 3, "checkPoint": "x", "startPointPos": [{"localPos": "5"}], "endPointPos": []}]})");
    ASSERT_TRUE(r.ok) << r.error;
    doc = r.value;
  }
  plat::JsonValue doc;
};

TEST_F(LevelDataPathsTest, ReadsEachPathFromItsEntry) {
  EXPECT_EQ(LevelData::EntryCount(doc), 3u);
  EXPECT_EQ(LevelData::CheckPointCount(doc, 1), 3);
  EXPECT_EQ(LevelData::CarrotCount(doc, 1), 11);
  EXPECT_EQ(LevelData::StartLocalX(doc, 1), 2.0f);
  EXPECT_EQ(LevelData::EndLocalX(doc, 1), 202.0f);
  EXPECT_EQ(LevelData::CheckPointLocalPos(doc, 1, 2), Vec2(120, 2));
  // currentPoint 2 restarts at element 1.
  EXPECT_EQ(LevelData::CheckPointRealPos(doc, 1, 2), Vec2(76, 1.5f));
  // The start's restart point is entry 0's, never the map's own.
  EXPECT_EQ(LevelData::StartRealPos(doc), Vec2(-4, -0.5f));
}

TEST_F(LevelDataPathsTest, MissingOrUnparsableValuesGiveNothing) {
  EXPECT_EQ(LevelData::CheckPointCount(doc, 2), std::nullopt);
  EXPECT_EQ(LevelData::StartLocalX(doc, 2), std::nullopt);
  EXPECT_EQ(LevelData::EndLocalX(doc, 2), std::nullopt);
  EXPECT_EQ(LevelData::CheckPointRealPos(doc, 2, 1), std::nullopt);
  EXPECT_EQ(LevelData::CheckPointRealPos(doc, 1, 0), std::nullopt);
  EXPECT_EQ(LevelData::CheckPointRealPos(doc, 1, 4), std::nullopt);
  EXPECT_EQ(LevelData::CarrotCount(doc, 3), std::nullopt);
  EXPECT_EQ(LevelData::CarrotCount(doc, -1), std::nullopt);
  plat::JsonValue none;
  EXPECT_EQ(LevelData::EntryCount(none), std::nullopt);
  EXPECT_EQ(LevelData::StartRealPos(none), std::nullopt);
}

// A broken path in a loaded document says which one; a document that never
// loaded stays quiet here (its load said so).
TEST_F(LevelDataPathsTest, AFailedReadOfALoadedDocumentLogsItsPath) {
  plat::Log::ClearCapture();
  EXPECT_EQ(LevelData::StartLocalX(doc, 2), std::nullopt);
  EXPECT_EQ(LevelData::CheckPointRealPos(doc, 1, 4), std::nullopt);
  EXPECT_TRUE(plat::Log::Contains("The level data has no usable Esp0[2].startPointPos[0].localPos"));
  EXPECT_TRUE(plat::Log::Contains("The level data has no usable Esp0[1].checkPointReallPos[3].pos"));
  plat::Log::ClearCapture();
  plat::JsonValue none;
  EXPECT_EQ(LevelData::CarrotCount(none, 0), std::nullopt);
  EXPECT_FALSE(plat::Log::Contains("The level data has no usable Esp0[0].carrot"));
  EXPECT_EQ(LevelData::CarrotCount(doc, 1), 11);
  EXPECT_FALSE(plat::Log::Contains("The level data has no usable Esp0[1].carrot"));
}

}  // namespace
