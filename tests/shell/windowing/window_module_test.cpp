#include "shell/windowing/window_module.h"

#include <gtest/gtest.h>

#include <string>

namespace fernwick::shell::windowing {
namespace {

// The launcher's own module loads only into the launcher, whose code it calls; the window tests
// (tests/app/window_e2e_test.cpp) load it there, and lay a missing or foreign one in its place.
TEST(WindowModule, AModuleOfAnotherBuildIsRefused) {
  const auto other = WindowModule::load(FERNWICK_OTHER_BUILD_MODULE);
  ASSERT_FALSE(other.has_value());
  EXPECT_NE(other.error().find("the module is of another build (interface " +
                               std::to_string(kWindowModuleAbi + 1) + ", this program's " +
                               std::to_string(kWindowModuleAbi) + ")"),
            std::string::npos)
      << other.error();
}

}  // namespace
}  // namespace fernwick::shell::windowing
