/*
 * Derives the family label of a version from its id: a short numeric prefix, marked with a loader
 * found in the id.
 */
#include "import/legacy/legacy_family.h"

#include "util/text/unicode_case.h"

namespace fernwick::import::legacy {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<std::string> family_prefix(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && text[at] >= 'a' && text[at] <= 'z') ++at;
  const std::size_t digits = at;
  while (at < text.size() && is_digit(text[at])) ++at;
  // For "b1.7.3" the letters end at 1 and the digits at 2, where the "." must stand.
  if (at == digits || at >= text.size() || text[at] != '.') return std::nullopt;
  const std::size_t minor = ++at;
  while (at < text.size() && is_digit(text[at])) ++at;
  if (at == minor) return std::nullopt;
  const std::string prefix(text.substr(0, at));
  // The whole prefix is compared, so "26.1.2" gives nothing too, while "26.10" passes.
  if (prefix == "26.1") return std::nullopt;
  return prefix;
}

std::string family_with_loader(std::string_view id, const std::optional<std::string>& family) {
  if (!family) return "unknown";
  // Lets a label be handed down from parent to child without gaining a second mark.
  if (family->starts_with("Forge-") || family->starts_with("Fabric-")) return *family;
  const std::string lower = util::text::unicode_lower(id);
  if (lower.find("forge") != std::string::npos) return "Forge-" + *family;
  if (lower.find("fabric") != std::string::npos) return "Fabric-" + *family;
  return *family;
}

}  // namespace fernwick::import::legacy
