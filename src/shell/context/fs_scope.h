#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "shell/context/base_dirs.h"

namespace fernwick::shell::context {

/// One value of a scope list: a path pattern that starts with a base-folder variable, given as
/// an object {"path": pattern} or as the bare text; both forms mean the same.
struct ScopeValue {
  enum class Form { kObject, kBareText };
  Form form = Form::kObject;
  std::string pattern;
};

/// The file-system scope of the page: which paths the file operations may touch on its behalf.
/// In a pattern's relative part "/" separates components, "*" matches any run of characters
/// within one component and "**" any number of whole components.
class FsScope {
 public:
  /// The launcher's scope: the five base folders and everything below them, the files directly
  /// in ".fernwick/icons" below the data folder; the web view's own data folder is denied.
  static FsScope launcher();

  const std::vector<ScopeValue>& allow() const { return allow_; }
  const std::vector<ScopeValue>& deny() const { return deny_; }

  /// The path the operation may touch, resolved (symbolic links followed), or the refusal
  /// "forbidden path: {path}". Refused: a NUL, a relative path, any ".." component, a path
  /// whose resolved form matches a deny value or no allow value. Patterns are resolved the same
  /// way, so a link inside an allowed folder reaches no further than its target allows.
  std::expected<std::filesystem::path, std::string> check(std::string_view path,
                                                          const BaseDirs& dirs) const;

 private:
  std::vector<ScopeValue> allow_;
  std::vector<ScopeValue> deny_;
};

/// Whether the components of `path` match the glob components of `pattern` ("*" within one
/// component, "**" for any number of components).
bool glob_matches(const std::vector<std::string>& pattern, const std::vector<std::string>& path,
                  std::size_t p = 0, std::size_t t = 0);

}  // namespace fernwick::shell::context
