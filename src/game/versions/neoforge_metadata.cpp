#include "game/versions/neoforge_metadata.h"

#include <fmt/format.h>
#include <pugixml.hpp>

namespace fernwick::game::versions {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

std::expected<std::vector<std::string>, std::string> parse_neoforge_maven_versions(
    std::string_view xml) {
  pugi::xml_document document;
  const pugi::xml_parse_result parsed = document.load_buffer(xml.data(), xml.size());
  if (!parsed) {
    return std::unexpected(fmt::format("{} at offset {}", parsed.description(), parsed.offset));
  }
  std::vector<std::string> versions;
  for (const pugi::xpath_node& node : document.select_nodes("//version")) {
    const std::string_view text = trimmed(node.node().child_value());
    if (!text.empty()) versions.emplace_back(text);
  }
  return versions;
}

}  // namespace fernwick::game::versions
