#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fernwick::shell::context {

/// One way a shell operation is granted to the page.
struct CommandGrant {
  std::vector<std::string> windows;   ///< glob patterns over window labels ("*": every window)
  std::vector<std::string> webviews;  ///< glob patterns over webview labels
  bool local_page_only = true;        ///< only the page served from the embedded page files
};

/// Who makes a call.
struct Caller {
  std::string_view window;
  std::string_view webview;
  bool local_page = true;
};

/// The shell operations ("plugin:" + module + "|" + command) the page may call, fixed when the
/// program is built. The program's own commands (every name without the "plugin:" prefix) are
/// not looked up. Immutable once built: calls from any thread read it without a lock.
class PageAccessList {
 public:
  /// The launcher's list: 128 names, each with the grants of the permission sets that name it.
  static PageAccessList launcher();

  /// Nothing when `name` may run for `caller`; otherwise the refusal
  /// "Command {name} not allowed by ACL".
  std::optional<std::string> refusal(std::string_view name, const Caller& caller) const;

  /// The granted names, sorted.
  std::vector<std::string> granted_names() const;

  /// The grants of one name (empty when it is not granted).
  const std::vector<CommandGrant>& grants(std::string_view name) const;

 private:
  std::map<std::string, std::vector<CommandGrant>, std::less<>> allowed_;
  std::map<std::string, std::vector<CommandGrant>, std::less<>> denied_;
};

/// Whether `text` matches the glob `pattern`, in which "*" stands for any run of characters.
bool label_matches(std::string_view pattern, std::string_view text);

}  // namespace fernwick::shell::context
