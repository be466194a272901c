#include "command/main_window.h"

#include <gtest/gtest.h>

#include <memory>

#include "support/event_recorder.h"

namespace fernwick::command {
namespace {

// The page bridge behind the handle is destroyed while the process ends; background work that
// still emits then must not reach it.
TEST(AppHandle, EmitsReachTheSinkUntilTheHandleIsClosed) {
  auto page = std::make_unique<test::EventRecorder>();
  AppHandle handle(*page);
  handle.emit("launcher:start", "true");
  {
    auto lock = handle.lock();
    handle.emit_locked("coop:deep_link", R"("abcdefghij")");
  }
  handle.close();
  handle.emit("game:log", R"("after")");
  {
    auto lock = handle.lock();
    handle.emit_locked("game:log", R"("after")");
  }
  const auto events = page->events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].name, "launcher:start");
  EXPECT_EQ(events[1].name, "coop:deep_link");
  page.reset();
  handle.emit("game:log", R"("after the sink is gone")");
}

}  // namespace
}  // namespace fernwick::command
