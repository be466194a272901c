/*
 * Decides from rule lists and from library names whether something fits a machine. The overloads
 * without a machine argument ask the platform layer and pass the answer to the ones that take it,
 * which depend on their arguments alone.
 */
#include "game/versions/rules.h"

#include "platform/system_info.h"

namespace fernwick::game::versions {

RuleMachine current_machine() { return {platform::kRulesOsName, platform::architecture()}; }

namespace {

bool rule_applies(const ApplyRule& rule, const RuleMachine& machine) {
  if (rule.features) return false;
  if (!rule.os) return true;
  const OSRule& os = *rule.os;
  return (os.name.empty() || os.name == machine.os_name) &&
         (os.arch.empty() || os.arch == machine.arch);
}

}  // namespace

bool rules_allow(std::span<const ApplyRule> rules, const RuleMachine& machine) {
  if (rules.empty()) return true;
  // Later rules override earlier ones: with "allow" followed by "disallow on osx", linux stays
  // true because the second rule is skipped, while osx ends false.
  bool allowed = false;
  for (const ApplyRule& rule : rules) {
    if (rule_applies(rule, machine)) allowed = rule.action == RuleAction::Allow;
  }
  return allowed;
}

bool rules_allow(std::span<const ApplyRule> rules) { return rules_allow(rules, current_machine()); }

bool library_matches_arch(const Library& library, std::string_view machine_arch) {
  const std::string_view name = library.name;
  if (name.find("arm64") != std::string_view::npos) return machine_arch == "aarch64";
  // Must be tested before the plain "x86" below, since "x86_64" contains that text and would
  // otherwise be taken for the 32-bit marker.
  if (name.find("x86_64") != std::string_view::npos || name.find("x64") != std::string_view::npos) {
    return machine_arch == "x86_64";
  }
  if (name.find("x86") != std::string_view::npos) return machine_arch == "x86";
  return true;
}

bool library_matches_arch(const Library& library) {
  return library_matches_arch(library, platform::architecture());
}

}  // namespace fernwick::game::versions
