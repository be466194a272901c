/*
 * Turns Maven metadata XML into a list of version texts: parse, check the root element, then
 * collect.
 */
#include "game/versions/neoforge_metadata.h"

#include <fmt/format.h>
#include <pugixml.hpp>

#include "util/text/utf8.h"

namespace fernwick::game::versions {

std::expected<std::vector<std::string>, std::string> parse_neoforge_maven_versions(
    std::string_view xml) {
  pugi::xml_document document;
  const pugi::xml_parse_result parsed = document.load_buffer(xml.data(), xml.size());
  if (!parsed) {
    return std::unexpected(fmt::format("{} at offset {}", parsed.description(), parsed.offset));
  }
  // A page answered in its place (a portal, a proxy) may be well-formed XML too.
  if (!document.child("metadata")) return std::unexpected(std::string("no Maven metadata"));
  std::vector<std::string> versions;
  for (const pugi::xpath_node& node : document.select_nodes("//version")) {
    // An element without text gives an empty string, so it is dropped below just like one holding
    // only whitespace. The view points into the document, and emplace_back copies it so the result
    // outlives the parse.
    const std::string_view text = util::text::trim_unicode_whitespace(node.node().child_value());
    if (!text.empty()) versions.emplace_back(text);
  }
  return versions;
}

}  // namespace fernwick::game::versions
