/*
 * Builds a fixed table of shell operations and decides for each call whether the page may run it.
 * The launcher() function expands the module table into full names such as "plugin:fs|exists" and
 * stores a list of grants under each one. A call's name and caller then go through refusal(),
 * which looks up both maps and tests the grants' patterns with label_matches(). Lookups change
 * nothing in the list, which is why calls can share it without a lock.
 */
#include "shell/context/access_list.h"

#include <array>
#include <utility>

#include <fmt/format.h>

namespace fernwick::shell::context {
namespace {

constexpr std::string_view kPluginPrefix = "plugin:";

// Granted commands by module or plugin, as the permission sets resolve them.
struct ModuleGrants {
  std::string_view module;
  // Does not own its strings: the list refers to a backing array that lives as long as the static
  // table it initializes.
  std::initializer_list<std::string_view> commands;
};

// The array size must keep up with the rows: too many rows fail to compile, while a missing one
// leaves an empty entry that grants nothing.
const std::array<ModuleGrants, 16>& granted_modules() {
  static const std::array<ModuleGrants, 16> kModules = {{
      {"app",
       {"bundle_type", "identifier", "name", "register_listener", "remove_listener",
        "shell_version", "supports_multiple_windows", "version"}},
      {"clipboard-manager", {"read_text", "write_text"}},
      {"deep-link", {"get_current"}},
      {"dialog", {"message", "open", "save"}},
      {"event", {"emit", "emit_to", "listen", "unlisten"}},
      {"fs",
       {"copy_file", "exists", "mkdir", "open", "read_dir", "read_file", "read_text_file",
        "read_text_file_lines", "read_text_file_lines_next", "remove", "rename", "write",
        "write_file"}},
      {"image", {"from_bytes", "from_path", "new", "rgba", "size"}},
      {"menu",
       {"append", "create_default", "get", "insert", "is_checked", "is_enabled", "items", "new",
        "popup", "prepend", "remove", "remove_at", "set_accelerator", "set_as_app_menu",
        "set_as_help_menu_for_nsapp", "set_as_window_menu", "set_as_windows_menu_for_nsapp",
        "set_checked", "set_enabled", "set_icon", "set_text", "text"}},
      {"path",
       {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
        "resolve_directory"}},
      {"process", {"restart"}},
      {"resources", {"close"}},
      {"shell", {"open"}},
      {"tray",
       {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template",
        "set_icon_with_as_template", "set_menu", "set_show_menu_on_left_click",
        "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"}},
      {"updater", {"check", "download", "download_and_install", "install"}},
      {"webview",
       {"create_webview_window", "get_all_webviews", "internal_toggle_devtools",
        "webview_position", "webview_size"}},
      {"window",
       {"activity_name",
        "available_monitors",
        "close",
        "create",
        "current_monitor",
        "cursor_position",
        "get_all_windows",
        "hide",
        "inner_position",
        "inner_size",
        "internal_toggle_maximize",
        "is_always_on_top",
        "is_closable",
        "is_decorated",
        "is_enabled",
        "is_focused",
        "is_fullscreen",
        "is_maximizable",
        "is_maximized",
        "is_minimizable",
        "is_minimized",
        "is_resizable",
        "is_visible",
        "maximize",
        "minimize",
        "monitor_from_point",
        "outer_position",
        "outer_size",
        "primary_monitor",
        "scale_factor",
        "scene_identifier",
        "set_focus",
        "show",
        "start_dragging",
        "theme",
        "title",
        "unmaximize",
        "unminimize"}},
  }};
  return kModules;
}

// Names that several permission sets grant carry one identical grant per set.
constexpr std::array<std::pair<std::string_view, int>, 17> kRepeatedGrants = {{
    {"plugin:dialog|message", 4},
    {"plugin:path|basename", 3},
    {"plugin:path|dirname", 3},
    {"plugin:path|extname", 3},
    {"plugin:path|is_absolute", 3},
    {"plugin:path|join", 3},
    {"plugin:path|normalize", 3},
    {"plugin:path|resolve", 3},
    {"plugin:dialog|open", 2},
    {"plugin:dialog|save", 2},
    {"plugin:fs|exists", 2},
    {"plugin:fs|mkdir", 2},
    {"plugin:fs|read_dir", 2},
    {"plugin:fs|read_file", 2},
    {"plugin:fs|read_text_file_lines_next", 2},
    {"plugin:path|resolve_directory", 2},
    {"plugin:shell|open", 2},
}};

// Compares the full name, prefix included, so "plugin:dialog|message" gives 4 and an unlisted name
// such as "plugin:fs|rename" gives 1.
int grant_count(std::string_view name) {
  for (const auto& [repeated, count] : kRepeatedGrants) {
    if (repeated == name) return count;
  }
  return 1;
}

// The page condition comes first and no pattern can override it. After that one matching window or
// webview pattern is enough, so a grant with both lists empty matches nobody.
bool matches_caller(const CommandGrant& grant, const Caller& caller) {
  if (grant.local_page_only && !caller.local_page) return false;
  for (const auto& pattern : grant.windows) {
    if (label_matches(pattern, caller.window)) return true;
  }
  for (const auto& pattern : grant.webviews) {
    if (label_matches(pattern, caller.webview)) return true;
  }
  return false;
}

bool any_matches(const std::vector<CommandGrant>& grants, const Caller& caller) {
  for (const auto& grant : grants) {
    if (matches_caller(grant, caller)) return true;
  }
  return false;
}

}  // namespace

PageAccessList PageAccessList::launcher() {
  PageAccessList list;
  // Any window label matches "*", so the empty webview list excludes nobody; the final true still
  // limits the grant to the local page.
  const CommandGrant every_window{{"*"}, {}, true};
  for (const auto& [module, commands] : granted_modules()) {
    for (const std::string_view command : commands) {
      std::string name = fmt::format("{}{}|{}", kPluginPrefix, module, command);
      // Makes that many equal copies, four for "plugin:dialog|message". One match is enough in
      // refusal(), so the copies show only through grants().
      std::vector<CommandGrant> grants(grant_count(name), every_window);
      // A name already present keeps its first grants, because emplace does not overwrite.
      list.allowed_.emplace(std::move(name), std::move(grants));
    }
  }
  return list;
}

std::optional<std::string> PageAccessList::refusal(std::string_view name,
                                                   const Caller& caller) const {
  // Names without the prefix pass whoever the caller is, since this list does not govern them.
  if (!name.starts_with(kPluginPrefix)) return std::nullopt;
  const auto denied = denied_.find(name);
  // A matching deny entry outweighs any grant. The launcher() list puts nothing in denied_, so
  // there the grants alone decide.
  const bool refused_by_deny = denied != denied_.end() && any_matches(denied->second, caller);
  const auto allowed = allowed_.find(name);
  if (!refused_by_deny && allowed != allowed_.end() && any_matches(allowed->second, caller)) {
    return std::nullopt;
  }
  // An unknown name, a denied one and a caller that no grant fits all get this same text.
  return fmt::format("Command {} not allowed by ACL", name);
}

std::vector<std::string> PageAccessList::granted_names() const {
  std::vector<std::string> names;
  for (const auto& [name, grants] : allowed_) names.push_back(name);
  return names;
}

// The reference points into this list, or to a shared empty vector for an unknown name, so a
// caller must not keep it longer than the list.
const std::vector<CommandGrant>& PageAccessList::grants(std::string_view name) const {
  static const std::vector<CommandGrant> kNone;
  const auto found = allowed_.find(name);
  return found == allowed_.end() ? kNone : found->second;
}

// With pattern "ma*n" and text "main", the star is first tried as empty; "n" then fails against
// "i", the star takes in that "i", and "n" matches the last letter. An empty pattern matches only
// empty text.
bool label_matches(std::string_view pattern, std::string_view text) {
  // Greedy matching with one remembered star is enough for "*" alone.
  std::size_t p = 0, t = 0, star = std::string_view::npos, resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      // Retries just after the star with one more character given to it. As resume only grows, the
      // loop ends.
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // Leftover pattern means no match: "main2" fails against "main", whereas "main*" passes because
  // trailing stars were skipped.
  return p == pattern.size();
}

}  // namespace fernwick::shell::context
