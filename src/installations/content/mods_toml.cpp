/*
 * Pulls the name, version, description, authors and logo of a jar's first mod out of its TOML
 * metadata. The text comes through the caller's entry reader, is parsed whole, and each value
 * passes one filter that turns blanks and placeholders into nothing. Only the version has a second
 * source, the jar manifest, which is opened just when the TOML gave none.
 */
#include "installations/content/mods_toml.h"

#include <toml++/toml.h>

#include "installations/registry/placeholder_text.h"
#include "util/text/utf8.h"

namespace fernwick::installations::content {
namespace {

/// A string value trimmed, unless that leaves nothing or a placeholder.
std::optional<std::string> usable_string(const toml::node* node) {
  if (node == nullptr || !node->is_string()) return std::nullopt;
  const auto trimmed = util::text::trim_unicode_whitespace(node->as_string()->get());
  if (trimmed.empty() || registry::is_placeholder_text(trimmed)) return std::nullopt;
  return std::string(trimmed);
}

}  // namespace

std::optional<std::string> manifest_implementation_version(std::string_view manifest) {
  while (!manifest.empty()) {
    const auto end = manifest.find('\n');
    auto line = manifest.substr(0, end);
    // A last line without a newline leaves end at npos: substr then takes the rest, and the
    // emptied view ends the loop.
    manifest = end == std::string_view::npos ? std::string_view{} : manifest.substr(end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    if (!util::text::equals_ascii_ci(util::text::trim_unicode_whitespace(line.substr(0, colon)),
                                     "Implementation-Version")) {
      continue;
    }
    const auto value = util::text::trim_unicode_whitespace(line.substr(colon + 1));
    // An unusable value does not end the search; a later line with the same key may still supply
    // the version.
    if (value.empty() || registry::is_placeholder_text(value)) continue;
    return std::string(value);
  }
  return std::nullopt;
}

std::optional<ModsTomlInfo> read_mods_toml(const EntryReader& entries, std::string_view name) {
  const auto text = read_zip_entry_capped(entries, name);
  if (!text) return std::nullopt;
  toml::table document;
  try {
    document = toml::parse(util::text::without_utf8_bom(*text));
  } catch (const toml::parse_error&) {
    return std::nullopt;
  }
  const auto* mods = document.get_as<toml::array>("mods");
  if (mods == nullptr || mods->empty()) return std::nullopt;
  ModsTomlInfo info;
  // When the first element is not a table every field stays unset, yet a result is still returned
  // and the manifest may fill in the version.
  if (const auto* first = mods->get(0)->as_table()) {
    info.name = usable_string(first->get("displayName"));
    info.version = usable_string(first->get("version"));
    info.description = usable_string(first->get("description"));
    info.authors = usable_string(first->get("authors"));
    info.logo_file = usable_string(first->get("logoFile"));
  }
  if (!info.version) {
    if (const auto manifest = read_zip_entry_capped(entries, "META-INF/MANIFEST.MF")) {
      info.version = manifest_implementation_version(*manifest);
    }
  }
  return info;
}

}  // namespace fernwick::installations::content
