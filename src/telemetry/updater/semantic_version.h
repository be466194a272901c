#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fernwick::telemetry::updater {

/// A semantic version: major.minor.patch, an optional pre-release and build metadata.
struct SemanticVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre_release;  ///< dot-separated identifiers
  std::vector<std::string> build;

  /// Reads "1.2.3", "1.2.3-beta.1" or "1.2.3+abc" (a leading "v" is allowed); none otherwise.
  static std::optional<SemanticVersion> parse(std::string_view text);
};

/// Precedence: major, minor, patch; a pre-release ranks below the release; pre-release
/// identifiers compare numerically when both are numbers, numbers below words, otherwise as
/// text, a shorter list below a longer one with the same start; then build metadata the same way.
std::strong_ordering compare(const SemanticVersion& a, const SemanticVersion& b);

}  // namespace fernwick::telemetry::updater
