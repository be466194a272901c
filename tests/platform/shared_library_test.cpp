#include "platform/shared_library.h"

#include <cstring>

#include <gtest/gtest.h>

namespace fernwick::platform {
namespace {

TEST(SharedLibrary, LoadsOnDemandAndFindsItsFunctions) {
  const auto zlib = SharedLibrary::open("libz.so.1");
  ASSERT_TRUE(zlib.has_value());
  using Version = const char* (*)();
  const auto version = zlib->function<Version>("zlibVersion");
  ASSERT_NE(version, nullptr);
  EXPECT_EQ(std::strncmp(version(), "1.", 2), 0);
  EXPECT_EQ(zlib->symbol("no_such_function_anywhere"), nullptr);
  EXPECT_FALSE(SharedLibrary::open("libfernwick-no-such-library.so.0").has_value());
}

}  // namespace
}  // namespace fernwick::platform
