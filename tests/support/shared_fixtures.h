#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include <gtest/gtest.h>

namespace fernwick::test {

/// The folder of real-world data files that sits beside the project checkout
/// (FERNWICK_SHARED_FIXTURES_DIR overrides it), or nothing when it is not there: a fresh clone of
/// the project alone has no such folder, and every test must still pass.
std::optional<std::filesystem::path> shared_fixtures_dir();

/// `relative` under the shared fixtures folder, or nothing when the folder or the file is absent.
std::optional<std::filesystem::path> shared_fixture(std::string_view relative);

}  // namespace fernwick::test

/// Declares `var` as the path of a shared fixture file, or skips the current test with a clear
/// message when it is absent. Use it at the top of a test body.
#define FW_REQUIRE_SHARED_FIXTURE(var, relative)                                              \
  const auto var##_or_none = ::fernwick::test::shared_fixture(relative);                      \
  if (!var##_or_none)                                                                         \
    GTEST_SKIP() << "shared fixture " << (relative)                                           \
                 << " is absent (the folder beside the checkout holds the real-world files)"; \
  const std::filesystem::path& var = *var##_or_none
