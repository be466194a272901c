/*
 * Ties a signature to a version by reading the version out of its trusted comment and comparing it
 * with the offered and the running one. The comment should come from a signature that has already
 * verified, since nothing here checks its origin.
 */
#include "telemetry/updater/signed_version.h"

#include <compare>
#include <optional>

#include <fmt/format.h>

#include "telemetry/updater/semantic_version.h"

namespace fernwick::telemetry::updater {
namespace {

constexpr std::string_view kVersionField = "version:";

bool is_blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::expected<std::string, std::string> signed_version(std::string_view trusted_comment) {
  std::optional<std::string_view> named;
  std::size_t at = 0;
  // Each round skips blanks and takes one field. Blanks at the end leave an empty field, which
  // lacks the prefix and ends the loop.
  while (at < trusted_comment.size()) {
    while (at < trusted_comment.size() && is_blank(trusted_comment[at])) ++at;
    std::size_t end = at;
    while (end < trusted_comment.size() && !is_blank(trusted_comment[end])) ++end;
    const std::string_view field = trusted_comment.substr(at, end - at);
    at = end;
    if (!field.starts_with(kVersionField)) continue;
    const std::string_view value = field.substr(kVersionField.size());
    // Repeating the same value is accepted; the comparison is by text, so "2.1.0" and "v2.1.0"
    // count as two versions.
    if (named && *named != value) {
      return std::unexpected(std::string("the signature names more than one version"));
    }
    named = value;
  }
  if (!named || named->empty()) {
    return std::unexpected(std::string("the signature does not name the version it signs"));
  }
  return std::string(*named);
}

std::expected<void, std::string> check_signed_version(std::string_view trusted_comment,
                                                      std::string_view offered,
                                                      std::string_view running) {
  const auto named = signed_version(trusted_comment);
  if (!named) return std::unexpected(named.error());
  const auto signed_one = SemanticVersion::parse(*named);
  const auto offered_one = SemanticVersion::parse(offered);
  // Parsed versions are compared, so a leading "v" makes no difference, while different build
  // metadata does.
  if (!signed_one || !offered_one ||
      compare(*signed_one, *offered_one) != std::strong_ordering::equal) {
    return std::unexpected(
        fmt::format("the signature is for version `{}`, not the offered `{}`", *named, offered));
  }
  const auto running_one = SemanticVersion::parse(running);
  // A running version that cannot be parsed is refused as well, because nothing could then be
  // shown to be newer than it.
  if (!running_one || compare(*signed_one, *running_one) != std::strong_ordering::greater) {
    return std::unexpected(
        fmt::format("the signed version `{}` is not newer than the running `{}`", *named, running));
  }
  return {};
}

}  // namespace fernwick::telemetry::updater
