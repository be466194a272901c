/*
 * Checks that the two cancel commands share one set of registered operations, calling them by name
 * through the command table.
 */
#include "app/app_commands.h"

#include <gtest/gtest.h>

#include "cancellation/cancellation_registry.h"
#include "core/runtime.h"
#include "support/command_call.h"

namespace fernwick::app {
namespace {

TEST(AppCommands, BothCancelCommandsTripAnyRegisteredOperation) {
  Runtime runtime(1);
  const auto call = [&](std::string_view name, std::string payload) {
    return test::call_command(app_commands(), name, std::move(payload), runtime).body;
  };
  // The ids differ only in case, so cancelling one must leave the other running. Each is cancelled
  // through the command named for the other kind of work.
  const auto download = cancellation::register_cancellation("mod-123");
  const auto import = cancellation::register_cancellation("Mod-123");
  EXPECT_EQ(call("cancel_import", R"({"id":"mod-123"})"), "null");
  EXPECT_TRUE(download.is_cancelled());
  EXPECT_FALSE(import.is_cancelled());
  EXPECT_EQ(call("cancel_download", R"({"id":"Mod-123"})"), "null");
  EXPECT_TRUE(import.is_cancelled());
  EXPECT_EQ(call("cancel_download", R"({"id":"never-registered"})"), "null");
  EXPECT_TRUE(cancellation::has_active_operations());
}

}  // namespace
}  // namespace fernwick::app
