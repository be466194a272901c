#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace fernwick::game::versions {

/// The text of every <version> element of a Maven metadata document, wherever it stands, in
/// document order with duplicates, trimmed; empty ones are left out. A document that is not
/// well-formed XML gives the XML reader's description and offset instead, and one whose root is
/// not <metadata> (a page answered in its place) "no Maven metadata".
std::expected<std::vector<std::string>, std::string> parse_neoforge_maven_versions(
    std::string_view xml);

}  // namespace fernwick::game::versions
