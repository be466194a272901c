// The built launcher's bridge when the player's own callers, each with the secret, all connect at
// once and nobody else is there: however their requests arrive (whole, the head in two writes, the
// body a moment after the head), every one is answered.

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <map>
#include <string>

#include "platform/file_limit.h"
#include "support/bridge_client.h"
#include "support/caller_burst.h"
#include "support/launcher_process.h"
#include "support/temp_home.h"

namespace fernwick::test {
namespace {

std::string described(const std::map<std::string, std::size_t>& counted) {
  std::string text;
  for (const auto& [outcome, count] : counted) text += std::to_string(count) + " " + outcome + "; ";
  return text;
}

// Two hundred of the player's callers with the secret, no stranger about: whatever the way their
// requests arrive, nothing is closed or reset before its answer. Three bursts of each way, so
// that a burst whose callers happen to come in order does not hide a loss.
TEST(BridgeBurstE2e, ABurstOfThePlayersOwnCallersIsAnsweredWhole) {
  const TempHome home;
  const auto saved = platform::open_file_limit();
  platform::raise_open_file_limit();
  constexpr std::size_t kCallers = 200;
  constexpr int kBursts = 3;
  LauncherProcess launcher;
  const BridgeClient page = launcher.client();
  for (const WayOfCalling& c : ways_of_calling(page.host(), page.secret(), "get_build_info")) {
    SCOPED_TRACE(c.what);
    for (int round = 0; round < kBursts; ++round) {
      const auto counted = burst_of_callers(page.port(), c.request, kCallers);
      const auto answered = counted.find("answered");
      EXPECT_EQ(answered == counted.end() ? 0 : answered->second, kCallers) << described(counted);
    }
  }
  platform::set_soft_open_file_limit(saved.soft);
}

}  // namespace
}  // namespace fernwick::test
