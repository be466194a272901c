#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

// Where a library named by its Maven coordinate lives inside a repository or the libraries folder.
namespace fernwick::game::loaders {

/// The folder and file name of a coordinate inside a repository.
struct MavenPath {
  std::string directory;  ///< group with "." turned into "/", then artifact and version
  std::string file_name;  ///< artifact-version.jar or artifact-version-classifier.jar

  [[nodiscard]] std::string relative() const { return directory + "/" + file_name; }
};

/// group:artifact:version[:classifier] (parts after the fourth are ignored) as a repository path;
/// fewer than three parts fail with "Invalid Maven coordinate: {text}".
std::expected<MavenPath, std::string> maven_coordinate_path(std::string_view coordinate);

/// The relative path of an installer-style coordinate group:artifact:version[:classifier][@ext]
/// (the extension defaults to jar). Every part must be a plain name: a part that is empty, ".",
/// "..", or holds "/", "\" or NUL fails, so the path can never leave the folder it is joined to.
std::expected<std::filesystem::path, std::string> artifact_relative_path(
    std::string_view coordinate);

}  // namespace fernwick::game::loaders
