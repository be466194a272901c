/*
 * Checks two holders whose value is made at most once: SetOnce, which is filled from outside, and
 * Lazy, which calls a function on first use. The slot tests cover reading while empty, filling
 * twice and filling from several threads; the parameterized ones repeat this with different
 * message texts, since each slot reports failures in its own words. Racing tests join their
 * threads before they count.
 */
#include "core/set_once.h"

#include <atomic>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace fernwick {
namespace {

// The two messages a slot is built with: one for reading it too early, one for filling it again.
struct SlotTexts {
  const char* empty;
  const char* filled;
};

// Names the case in test listings by its text rather than by the bytes of two pointers, which
// change from run to run.
void PrintTo(const SlotTexts& texts, std::ostream* out) { *out << texts.filled; }

class SetOnceTexts : public ::testing::TestWithParam<SlotTexts> {};

TEST_P(SetOnceTexts, EmptyReadReportsTheSlotsOwnText) {
  SetOnce<int> slot{GetParam().empty, GetParam().filled};
  // try_get reports an empty slot with a null pointer, where get throws.
  EXPECT_EQ(slot.try_get(), nullptr);
  try {
    slot.get();
    FAIL() << "reading an empty slot must throw";
  } catch (const SlotEmptyError& e) {
    EXPECT_STREQ(e.what(), GetParam().empty);
  }
}

TEST_P(SetOnceTexts, SecondFillIsFatalWithTheSlotsOwnText) {
  SetOnce<std::string> slot{GetParam().empty, GetParam().filled};
  slot.set("first");
  // This style runs the test again in a fresh process up to the fatal call, which is sound even if
  // other threads exist. The expected text is a pattern searched for in what that process prints
  // to standard error.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(slot.set("second"), GetParam().filled);
}

INSTANTIATE_TEST_SUITE_P(NamedSlots, SetOnceTexts,
                         ::testing::Values(SlotTexts{"Version repository not initialized",
                                                     "VERSION_REPOSITORY already initialized"},
                                           SlotTexts{"Installations config not initialized",
                                                     "INSTALLATIONS_CONFIG already initialized"},
                                           SlotTexts{"Main window not initialized",
                                                     "Failed to set the app handle"}));

TEST(SetOnceTest, FirstFillWinsAndLaterTryFillsChangeNothing) {
  SetOnce<std::string> slot{"empty", "twice"};
  EXPECT_TRUE(slot.try_set("first"));
  EXPECT_FALSE(slot.try_set("second"));
  EXPECT_EQ(slot.get(), "first");
  ASSERT_NE(slot.try_get(), nullptr);
  EXPECT_EQ(*slot.try_get(), "first");
}

TEST(SetOnceTest, RacingFillsLeaveExactlyOneWinner) {
  SetOnce<int> slot{"empty", "twice"};
  std::atomic<int> winners{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    // i is copied because the loop goes on changing it while the threads run.
    threads.emplace_back([&, i] {
      if (slot.try_set(i)) ++winners;
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(winners.load(), 1);
  EXPECT_TRUE(slot.is_set());
}

std::atomic<int> made{0};
int make_counted() { return ++made; }

// make_counted returns how often it has run, so one creation gives each of the 8 threads a 1 and a
// sum of 8. If a second creation reached even one thread, that thread would add 2 and the sum
// would be at least 9.
TEST(LazyTest, ConcurrentFirstUsesCreateTheValueOnce) {
  Lazy<int> value{make_counted};
  std::vector<std::thread> threads;
  std::atomic<int> sum{0};
  for (int i = 0; i < 8; ++i) threads.emplace_back([&] { sum += value.get(); });
  for (auto& t : threads) t.join();
  EXPECT_EQ(made.load(), 1);
  EXPECT_EQ(sum.load(), 8);
}

}  // namespace
}  // namespace fernwick
