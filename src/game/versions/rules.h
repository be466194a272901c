#pragma once

#include <span>
#include <string_view>

#include "game/versions/library.h"

// Whether a library or a conditional argument applies to the machine the launcher runs on. The
// operating system and processor come from the platform layer (on Linux: "linux" and the
// processor the program was built for: "x86", "x86_64" or "aarch64").

namespace fernwick::game::versions {

/// The machine a rule list is evaluated for.
struct RuleMachine {
  std::string_view os_name;
  std::string_view arch;
};

/// The machine the launcher runs on.
RuleMachine current_machine();

/// True for an empty list; otherwise the action of the last rule that applies, false when none
/// applies. A rule with `features` never applies; a rule applies when it has no `os`, or when the
/// os `name` and `arch` are each empty or equal to the machine's (the os `version` is ignored).
bool rules_allow(std::span<const ApplyRule> rules, const RuleMachine& machine);
bool rules_allow(std::span<const ApplyRule> rules);

/// Whether the processor a library's name mentions fits: "arm64" only on aarch64, else "x86_64"
/// or "x64" only on x86_64, else "x86" only on x86; a name without a marker always fits. The
/// markers are case-sensitive.
bool library_matches_arch(const Library& library, std::string_view machine_arch);
bool library_matches_arch(const Library& library);

}  // namespace fernwick::game::versions
