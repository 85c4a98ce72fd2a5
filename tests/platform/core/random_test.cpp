/*
 * Checks that integers drawn from a seeded generator stay in an inclusive range and repeat with
 * the seed.
 */
#include <gtest/gtest.h>

#include <set>

#include "platform/core/Random.h"

namespace {

TEST(RandomTest, RangeIsInclusiveAndCoversEveryValue) {
  plat::Random::Seed(11);
  std::set<int> seen;
  // 2000 draws over 50 values average 40 each, and the fixed seed makes the outcome repeatable.
  for (int i = 0; i < 2000; ++i) {
    int v = plat::Random::Range(250, 299);
    ASSERT_GE(v, 250);
    ASSERT_LE(v, 299);
    seen.insert(v);
  }
  EXPECT_EQ(seen.size(), 50u) << "both ends and everything between come up";
  EXPECT_EQ(plat::Random::Range(5, 5), 5);
  EXPECT_EQ(plat::Random::Range(9, 2), 9) << "an empty range gives its lower bound";
  // This range holds 2^32 values, more than a 32-bit count can express.
  int wide = plat::Random::Range(INT32_MIN, INT32_MAX);
  (void)wide;  // must not overflow (UBSan watches)
}

TEST(RandomTest, SameSeedSameNumbers) {
  std::vector<int> a, b;
  plat::Random::Seed(42);
  for (int i = 0; i < 20; ++i) a.push_back(plat::Random::Range(0, 1000));
  plat::Random::Seed(42);
  for (int i = 0; i < 20; ++i) b.push_back(plat::Random::Range(0, 1000));
  EXPECT_EQ(a, b);
  plat::Random::Seed(43);
  std::vector<int> c;
  for (int i = 0; i < 20; ++i) c.push_back(plat::Random::Range(0, 1000));
  EXPECT_NE(a, c);
}

}  // namespace
