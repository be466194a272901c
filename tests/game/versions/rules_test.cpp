/*
 * Checks the rules that decide whether a library or argument is used on a machine, described by
 * its system name and processor. Rules are tested against a fixed 64-bit Linux machine, so the
 * results do not depend on where the tests run. Separately, the processor markers in library names
 * are tested, and the last test looks at the real machine.
 */
#include "game/versions/rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "serde/json.h"

namespace fernwick::game::versions {
namespace {

std::vector<ApplyRule> rules(std::string_view json) {
  return serde::from_json<std::vector<ApplyRule>>(json);
}

TEST(Rules, DecideByTheLastRuleThatApplies) {
  const RuleMachine linux64{"linux", "x86_64"};
  struct Case {
    std::string_view rules;
    bool allowed;
  };
  // With no rules the answer is yes, but with rules of which none applies it is no. Otherwise the
  // last one that applies decides: allow followed by disallow for linux gives no, and the same two
  // in reverse order give yes. System names compare by exact case.
  const Case cases[] = {
      {"[]", true},
      {R"([{"action":"allow","os":{"name":"windows"}}])", false},
      {R"([{"action":"allow","os":{"name":"linux"}}])", true},
      {R"([{"action":"allow"},{"action":"disallow","os":{"name":"linux"}}])", false},
      {R"([{"action":"disallow","os":{"name":"linux"}},{"action":"allow"}])", true},
      {R"([{"action":"allow"},{"action":"disallow","os":{"name":"osx"}}])", true},
      // the os version pattern is never consulted
      {R"([{"action":"allow","os":{"name":"linux","version":"^10\\."}}])", true},
      // the arch must be empty or the machine's exactly
      {R"([{"action":"allow","os":{"arch":"x86"}}])", false},
      {R"([{"action":"allow","os":{"arch":"x86_64"}}])", true},
      {R"([{"action":"allow","os":{"name":"Linux"}}])", false},
      // a rule with features never applies, even alone
      {R"([{"action":"allow","features":{"is_demo_user":true}}])", false},
      {R"([{"action":"allow"},{"action":"disallow","features":{}}])", true},
  };
  for (const Case& c : cases) EXPECT_EQ(rules_allow(rules(c.rules), linux64), c.allowed) << c.rules;
}

TEST(Rules, ArchitectureMarkersInLibraryNames) {
  struct Case {
    std::string_view name;
    std::string_view arch;
    bool fits;
  };
  // A name without a marker fits every processor tried here, and the system part is not looked at.
  // The marker x86_64 must not be taken for x86, nor the other way round, although one text
  // contains the other. With two markers one fitting is enough, as arm64-x86 on aarch64 shows, and
  // upper-case ARM64 does not count as a marker.
  const Case cases[] = {
      {"org.lwjgl:lwjgl:3.3.3:natives-windows-arm64", "x86_64", false},
      {"org.lwjgl:lwjgl:3.3.3:natives-windows-arm64", "aarch64", true},
      {"org.lwjgl:lwjgl:3.3.3:natives-windows-x86", "x86_64", false},
      {"org.lwjgl:lwjgl:3.3.3:natives-windows-x86", "x86", true},
      {"org.lwjgl:lwjgl:3.3.3:natives-windows", "x86_64", true},
      {"org.lwjgl:lwjgl:3.3.3:natives-linux", "aarch64", true},
      {"a:b:1:natives-x64", "x86_64", true},
      {"a:b:1:natives-x86_64", "x86_64", true},
      {"a:b:1:natives-x86_64", "x86", false},
      {"a:b:1:arm64-x86", "aarch64", true},
      {"a:b:1:natives-ARM64", "x86_64", true},
  };
  for (const Case& c : cases) {
    Library library;
    library.name = c.name;
    EXPECT_EQ(library_matches_arch(library, c.arch), c.fits) << c.name << " on " << c.arch;
  }
}

TEST(Rules, TheCurrentMachineIsLinuxOnTheBuildsProcessor) {
  const RuleMachine machine = current_machine();
  EXPECT_EQ(machine.os_name, "linux");
  // The same spellings as in the cases above; another name for the same processor would not match
  // the arch of a rule.
  EXPECT_TRUE(machine.arch == "x86_64" || machine.arch == "aarch64" || machine.arch == "x86");
}

}  // namespace
}  // namespace fernwick::game::versions
