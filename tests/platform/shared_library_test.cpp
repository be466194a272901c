/*
 * Opens a real library by its soname, calls a function found in it, and checks how an absent
 * symbol and an absent library are each reported.
 */
#include "platform/shared_library.h"

#include <cstring>

#include <gtest/gtest.h>

namespace fernwick::platform {
namespace {

TEST(SharedLibrary, LoadsOnDemandAndFindsItsFunctions) {
  const auto zlib = SharedLibrary::open("libz.so.1");
  ASSERT_TRUE(zlib.has_value());
  using Version = const char* (*)();
  // The pointer is only valid while the library stays loaded, so zlib has to outlive the call
  // below.
  const auto version = zlib->function<Version>("zlibVersion");
  ASSERT_NE(version, nullptr);
  EXPECT_EQ(std::strncmp(version(), "1.", 2), 0);
  // An absent symbol is a null pointer, not an error value.
  EXPECT_EQ(zlib->symbol("no_such_function_anywhere"), nullptr);
  // The dynamic loader's own words say why a library is not there.
  const auto missing = SharedLibrary::open("libfernwick-no-such-library.so.0");
  ASSERT_FALSE(missing.has_value());
  EXPECT_NE(missing.error().find("libfernwick-no-such-library.so.0"), std::string::npos)
      << missing.error();
}

}  // namespace
}  // namespace fernwick::platform
