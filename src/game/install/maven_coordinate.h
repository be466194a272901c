#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fernwick::game::install {

/// A library name group:artifact:version[:classifier] taken apart.
struct MavenCoordinate {
  std::vector<std::string> group;  ///< split at every "."; empty parts kept
  std::string artifact;
  std::string version;
  std::optional<std::string> classifier;  ///< everything after the third ":", possibly empty
};

/// Reads group:artifact:version[:classifier]; names of one or two parts give nothing. With five
/// or more parts the classifier keeps its inner ":" (a:b:c:d:e has the classifier d:e); an "@"
/// extension stays part of the version or classifier.
std::optional<MavenCoordinate> parse_library_name(std::string_view name);

/// "{base}/{group path}/{artifact}/{version}/{artifact}-{version}[-{classifier}].jar"; an empty
/// base gives a text that begins with "/".
std::string maven_artifact_url(const MavenCoordinate& coordinate, std::string_view base);

/// The coordinate's path inside a repository, without a leading "/".
std::string maven_relative_path(const MavenCoordinate& coordinate);

/// `base` without its trailing "/" characters, then "/" and `relative_path`.
std::string join_repository_url(std::string_view base, std::string_view relative_path);

}  // namespace fernwick::game::install
