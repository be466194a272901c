#include "telemetry/crash/personal_data.h"

#include <gtest/gtest.h>

namespace fernwick::telemetry::crash {
namespace {

TEST(PersonalData, NothingThatIdentifiesTheUserLeavesInAReport) {
  const PersonalData alice{"/home/alice", "alice"};
  struct Case {
    const char* text;
    const char* scrubbed;
  };
  const Case cases[] = {
      {"Failed to write /home/alice/.fernwick/common.json: No space left on device",
       "Failed to write ~/.fernwick/common.json: No space left on device"},
      // Another user's folder that only starts like the home folder stays.
      {"opened /home/alice2/x and /home/alice", "opened /home/alice2/x and ~"},
      {"signed in as alice (alice@example.org)", "signed in as [user] ([email])"},
      {"the word malice stays", "the word malice stays"},
      {"Authorization: Bearer abc.def-123 rejected", "Authorization: [redacted] rejected"},
      {"GET https://x.example/cb?code=1&access_token=AbC123&state=2",
       "GET https://x.example/cb?code=1&access_token=[redacted]&state=2"},
      {R"(body {"refreshToken":"r-1","name":"n"})",
       R"(body {"refreshToken":"[redacted]","name":"n"})"},
      {"proxy password = hunter2; port 8080", "proxy password = [redacted]; port 8080"},
      {"x-api-key: 0123456789", "x-api-key: [redacted]"},
      {"token eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.sig_nature here", "token [redacted] here"},
      {"proxy http://bob:pw@proxy.local:3128 refused",
       "proxy http://[redacted]@proxy.local:3128 refused"},
      {"version 1.20.1 for fabric@0.15", "version 1.20.1 for fabric@0.15"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(scrub_personal_data(c.text, alice), c.scrubbed);
  }
}

TEST(PersonalData, ShortNamesAndRootHomeAreNotBlankedAndLongTextsAreCut) {
  const PersonalData root{"/", "a"};
  EXPECT_EQ(scrub_personal_data("a path /usr/a", root), "a path /usr/a");
  const std::string long_text(kMaxReportText + 100, 'x');
  EXPECT_EQ(scrub_personal_data(long_text, root).size(), kMaxReportText);
}

}  // namespace
}  // namespace fernwick::telemetry::crash
