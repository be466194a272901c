#include "app/window_placement.h"

#include <gtest/gtest.h>

#include <vector>

namespace fernwick::app {
namespace {

const std::vector<Monitor> kPrimaryOnly = {{0, 0, 1920, 1080}};
const std::vector<Monitor> kLeftAndPrimary = {{-1920, 0, 1920, 1080}, {0, 0, 2560, 1440}};

TEST(WindowPlacement, RestoredSidesAreRaisedTo200) {
  EXPECT_EQ(restored_size({150, 900}), (WindowSize{200, 900}));
  EXPECT_EQ(restored_size({200, 200}), (WindowSize{200, 200}));
  EXPECT_EQ(restored_size({0, 199}), (WindowSize{200, 200}));
  EXPECT_EQ(restored_size({1100, 700}), (WindowSize{1100, 700}));
}

TEST(WindowPlacement, SavedPositionIsCheckedAgainstTheMonitors) {
  struct Case {
    int32_t x, y;
    const std::vector<Monitor>* monitors;
    Placement expected;
  };
  const Case cases[] = {
      {0, 500, &kPrimaryOnly, Placement::kKeep},
      {500, 0, &kPrimaryOnly, Placement::kKeep},
      {0, 0, nullptr, Placement::kKeep},
      {100, 100, &kPrimaryOnly, Placement::kMoveTo},
      {-1900, 100, &kLeftAndPrimary, Placement::kMoveTo},
      {-60, -60, &kPrimaryOnly, Placement::kMoveTo},
      {-64, -64, &kPrimaryOnly, Placement::kMoveTo},
      {-65, 100, &kPrimaryOnly, Placement::kCenter},
      {100, -65, &kPrimaryOnly, Placement::kCenter},
      {1920, 100, &kPrimaryOnly, Placement::kCenter},
      {100, 1080, &kPrimaryOnly, Placement::kCenter},
      {1919, 1079, &kPrimaryOnly, Placement::kMoveTo},
      {2500, 1400, &kLeftAndPrimary, Placement::kMoveTo},
      {-1900, 100, &kPrimaryOnly, Placement::kCenter},
      {100, 100, nullptr, Placement::kCenter},
  };
  const std::vector<Monitor> none;
  EXPECT_EQ(restored_placement(100, 100, std::span<const Monitor>(none)), Placement::kCenter);
  for (const auto& c : cases) {
    std::optional<std::span<const Monitor>> monitors;
    if (c.monitors) monitors = std::span<const Monitor>(*c.monitors);
    EXPECT_EQ(restored_placement(c.x, c.y, monitors), c.expected) << c.x << "," << c.y;
  }
}

TEST(WindowPlacement, ToleranceDoesNotOverflowAtTheEdgesOfTheRange) {
  const std::vector<Monitor> far = {{INT32_MIN, INT32_MIN, UINT32_MAX, UINT32_MAX}};
  EXPECT_TRUE(point_on_monitors(far, INT32_MIN, INT32_MIN));
  EXPECT_TRUE(point_on_monitors(far, INT32_MAX - 1, INT32_MAX - 1));
  const std::vector<Monitor> top_right = {{INT32_MAX - 10, 0, 10, 10}};
  EXPECT_FALSE(point_on_monitors(top_right, INT32_MAX, 5));
}

TEST(WindowEvents, ResizeAndMoveAreKeptOnlyWhenTheyDescribeAVisibleWindow) {
  EXPECT_FALSE(keeps_resize(false, 199, 800));
  EXPECT_FALSE(keeps_resize(false, 800, 199));
  EXPECT_TRUE(keeps_resize(false, 200, 200));
  EXPECT_FALSE(keeps_resize(true, 1100, 700));
  EXPECT_TRUE(keeps_resize(std::nullopt, 1100, 700));

  EXPECT_TRUE(keeps_move(false, -31999, 10));
  EXPECT_FALSE(keeps_move(false, -32000, 10));
  EXPECT_FALSE(keeps_move(false, 10, -32000));
  EXPECT_FALSE(keeps_move(std::nullopt, -32000, -32000));
  EXPECT_FALSE(keeps_move(true, 100, 100));
  EXPECT_TRUE(keeps_move(std::nullopt, 100, 100));
}

}  // namespace
}  // namespace fernwick::app
