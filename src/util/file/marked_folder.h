#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace fernwick::util::file {

/// A fresh folder inside `parent` named `prefix` and six random letters and digits, holding the
/// empty file `marker`: the mark tells what a process killed half-way left from anyone else's
/// folder of the same look. Removed with its contents when destroyed. While it exists its marker
/// is locked, so remove_marked_leftovers() of any process passes it over; the lock goes with
/// the process.
class MarkedFolder {
 public:
  /// Throws std::system_error when no folder or marker can be made (nothing is left then).
  MarkedFolder(const std::filesystem::path& parent, std::string_view prefix,
               std::string_view marker);
  ~MarkedFolder();
  MarkedFolder(const MarkedFolder&) = delete;
  MarkedFolder& operator=(const MarkedFolder&) = delete;

  [[nodiscard]] const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  int lock_ = -1;  ///< the marker, open and locked
};

/// One leftover folder met by remove_marked_leftovers().
struct LeftoverRemoval {
  std::filesystem::path folder;
  std::error_code error;  ///< set when it could not be removed
};

/// Removes the folders directly inside `parent` whose name begins with `prefix`, that are no
/// links, belong to this user and hold `marker` as a plain file that no process holds locked
/// (a MarkedFolder still in use). Nothing else is touched. Answers each folder removed or tried.
/// Blocking.
std::vector<LeftoverRemoval> remove_marked_leftovers(const std::filesystem::path& parent,
                                                     std::string_view prefix,
                                                     std::string_view marker);

}  // namespace fernwick::util::file
