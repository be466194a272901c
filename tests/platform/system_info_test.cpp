#include "platform/system_info.h"

#include <gtest/gtest.h>

namespace fernwick::platform {
namespace {

TEST(SystemInfoTest, OsReleaseValuesAreFoundAndUnquoted) {
  const std::string_view text =
      "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n"
      "NAME=\"Debian GNU/Linux\"\n"
      "VERSION_ID='12'\n"
      "VERSION=\"12 (bookworm)\"\n"
      "ID=debian\n"
      "QUOTED=\"say \\\"hi\\\"\"\n"
      "EMPTY=\n";
  struct Case {
    const char* key;
    const char* value;
  };
  const Case cases[] = {
      {"NAME", "Debian GNU/Linux"},
      {"VERSION_ID", "12"},
      {"VERSION", "12 (bookworm)"},
      {"ID", "debian"},
      {"QUOTED", "say \"hi\""},
      {"EMPTY", ""},
      {"MISSING", ""},
      {"PRETTY", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(os_release_value(text, c.key), c.value) << c.key;
  EXPECT_EQ(os_release_value("NAME=last", "NAME"), "last");
}

TEST(SystemInfoTest, MemoryIsReportedInBytes) {
  // Any machine that runs the tests has more than 64 MiB; a count of pages or KiB would not.
  EXPECT_GT(total_memory_bytes(), 64ull << 20);
}

}  // namespace
}  // namespace fernwick::platform
