/*
 * Narrows the decoded runtime index down to one build and checks the manifest document fetched for
 * it. One digit parser reads both the version hint and the build names, so versions are compared
 * as numbers, not text. The functions keep no state between calls.
 */
#include "game/java/runtime_selection.h"

#include <charconv>

#include <fmt/format.h>

#include "net/http/sha1.h"

namespace fernwick::game::java {
namespace {

/// The leading decimal digits of `text` and what follows them.
std::optional<std::pair<std::uint32_t, std::string_view>> leading_number(std::string_view text) {
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // A sign, a leading space or a value too large for 32 bits gives nothing, not a partial number.
  if (error != std::errc() || end == text.data()) return std::nullopt;
  return std::pair{value, text.substr(static_cast<std::size_t>(end - text.data()))};
}

}  // namespace

std::string_view runtime_platform_key() { return "linux"; }

std::optional<std::uint32_t> runtime_major_version(std::string_view name) {
  const auto first = leading_number(name);
  if (!first) return std::nullopt;
  // Builds before Java 9 may be named 1.8.0_51: the second number is the major version.
  if (first->first == 1 && first->second.starts_with('.')) {
    if (const auto second = leading_number(first->second.substr(1))) return second->first;
  }
  return first->first;
}

std::vector<JavaRuntimeData> runtime_builds(const JavaRuntimeIndex& index,
                                            std::string_view platform_key,
                                            std::string_view component) {
  const auto platform = index.find(std::string(platform_key));
  if (platform == index.end()) return {};
  const auto builds = platform->second.find(std::string(component));
  if (builds == platform->second.end()) return {};
  return builds->second;
}

std::expected<JavaRuntimeData, JavaRuntimeError> choose_runtime_build(
    std::span<const JavaRuntimeData> builds, std::string_view version_hint) {
  if (builds.empty()) return std::unexpected(JavaRuntimeError::unavailable());
  if (version_hint.empty()) return builds.front();
  const auto wanted = leading_number(version_hint);
  // The hint must be digits to its end: "17" passes, while "17.0.8" leaves ".0.8" and counts as
  // unavailable.
  if (!wanted || !wanted->second.empty()) return std::unexpected(JavaRuntimeError::unavailable());
  for (const auto& build : builds) {
    // A build name without leading digits yields an empty optional, which equals no number, so
    // that build is passed over.
    if (runtime_major_version(build.version.name) == wanted->first) return build;
  }
  return std::unexpected(JavaRuntimeError::unavailable());
}

std::expected<void, JavaRuntimeError> check_manifest_document(std::string_view body,
                                                              const JavaManifest& published) {
  const auto digest = net::http::sha1_hex(body);
  // The sign is tested before the cast, which would turn a negative size into a huge unsigned one.
  if (published.size >= 0 && body.size() == static_cast<std::size_t>(published.size) &&
      net::http::digest_matches(digest, published.sha1)) {
    return {};
  }
  return std::unexpected(JavaRuntimeError::unknown(fmt::format(
      "Java runtime manifest {} does not match the runtime list: expected {} bytes with SHA-1 {}, "
      "got {} bytes with SHA-1 {}",
      published.url, published.size, published.sha1, body.size(), digest)));
}

}  // namespace fernwick::game::java
