/*
 * Runs check_signed_version over a table of trusted comments, each paired with an offered and a
 * running version. To be accepted, a comment must name one version, which must match the offer and
 * be newer than the running build.
 */
#include "telemetry/updater/signed_version.h"

#include <gtest/gtest.h>

namespace fernwick::telemetry::updater {
namespace {

std::string outcome(std::string_view comment, std::string_view offered, std::string_view running) {
  const auto checked = check_signed_version(comment, offered, running);
  return checked ? "accepted" : checked.error();
}

TEST(SignedVersion, OnlyTheOfferedVersionNewerThanTheRunningOneIsAccepted) {
  struct Case {
    std::string_view comment;
    std::string_view offered;
    std::string_view running;
    std::string_view expected;
  };
  // Tabs and spaces both separate fields, and a field must begin with `version:`, so `myversion:`
  // does not count. Repeating the same version is accepted, while two different ones are refused.
  // For 1.0.0 offered as 99.0.1 the mismatch is reported, although 1.0.0 is also older than 2.0.7.
  // A running version that does not parse, such as `dev`, leads to refusal.
  const Case cases[] = {
      {"timestamp:1766000000\tfile:Fernwick.AppImage\tversion:2.1.0", "2.1.0", "2.0.7", "accepted"},
      {"version:2.1.0", "v2.1.0", "2.0.7", "accepted"},
      {"  version:2.1.0-beta.2  ", "2.1.0-beta.2", "2.1.0-beta.1", "accepted"},
      {"version:1.0.0", "99.0.1", "2.0.7",
       "the signature is for version `1.0.0`, not the offered `99.0.1`"},
      {"version:2.1.0", "2.1.1", "2.0.7",
       "the signature is for version `2.1.0`, not the offered `2.1.1`"},
      {"version:banana", "2.1.0", "2.0.7",
       "the signature is for version `banana`, not the offered `2.1.0`"},
      {"version:2.0.7", "2.0.7", "2.0.7",
       "the signed version `2.0.7` is not newer than the running `2.0.7`"},
      {"version:2.0.6", "2.0.6", "2.0.7",
       "the signed version `2.0.6` is not newer than the running `2.0.7`"},
      {"version:2.1.0", "2.1.0", "dev",
       "the signed version `2.1.0` is not newer than the running `dev`"},
      {"fernwick update", "2.1.0", "2.0.7", "the signature does not name the version it signs"},
      {"version:", "2.1.0", "2.0.7", "the signature does not name the version it signs"},
      {"myversion:2.1.0", "2.1.0", "2.0.7", "the signature does not name the version it signs"},
      {"version:2.1.0\tversion:1.0.0", "2.1.0", "2.0.7",
       "the signature names more than one version"},
      {"version:2.1.0 version:2.1.0", "2.1.0", "2.0.7", "accepted"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(outcome(c.comment, c.offered, c.running), c.expected) << c.comment;
  }
}

}  // namespace
}  // namespace fernwick::telemetry::updater
