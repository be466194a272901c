#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace fernwick::installations::registry {

/// The folders that symbolic links met in another launcher's files may lead into: that
/// launcher's own folders. A link that leads elsewhere, or nowhere, is not followed, so a folder
/// seeded with a link to a private file of the home never brings that file in.
class LinkBounds {
 public:
  /// The folders are taken by where they really are, links on their way followed.
  explicit LinkBounds(const std::vector<std::filesystem::path>& folders);

  bool empty() const { return folders_.empty(); }
  /// Whether a real (canonical) path is one of the folders or lies below one.
  bool holds(const std::filesystem::path& real) const;
  /// Where `path` really is, every link on the way followed, when that lies inside the folders;
  /// otherwise why not: "it leads nowhere (...)", "it leads to ..., outside the launcher's
  /// folders".
  std::expected<std::filesystem::path, std::string> leads_to(
      const std::filesystem::path& path) const;
  /// For reading a file of the other launcher: where `path` really is when that lies inside the
  /// folders. Nothing when it is not there at all, and nothing when it leads elsewhere or
  /// nowhere, logged as "Not following the link {} during import: {}".
  std::optional<std::filesystem::path> follow(const std::filesystem::path& path) const;

 private:
  std::vector<std::filesystem::path> folders_;
};

}  // namespace fernwick::installations::registry
