/*
 * Decides whether a path named by the page may be touched, by comparing resolved paths component
 * by component. The given path is resolved and split once, then tested against the deny and allow
 * patterns, whose base folders are looked up in the caller's BaseDirs and resolved again on each
 * check. The base folder is compared literally and only the rest as a glob, so a "*" in a folder's
 * own name has no special meaning.
 */
#include "shell/context/fs_scope.h"

#include <optional>
#include <system_error>

#include <fmt/format.h>

#include "shell/context/access_list.h"

namespace fernwick::shell::context {
namespace {

namespace fs = std::filesystem;

// Drops the root and the empty part that a trailing slash leaves, so "/home/a/" and "/home/a" both
// give {"home", "a"}.
std::vector<std::string> components(const fs::path& path) {
  std::vector<std::string> parts;
  for (const auto& part : path) {
    if (part != "/" && !part.empty()) parts.push_back(part.string());
  }
  return parts;
}

// The resolved path of a pattern's base folder and its relative glob components; nothing for
// a pattern whose variable is unknown or whose folder cannot be resolved.
struct ResolvedPattern {
  std::vector<std::string> base;
  std::vector<std::string> relative;
};

std::optional<ResolvedPattern> resolve_pattern(std::string_view pattern, const BaseDirs& dirs) {
  const std::size_t slash = pattern.find('/');
  // Without a slash, substr takes the whole pattern as the variable and the relative part stays
  // empty.
  const auto folder = dirs.folder_of(pattern.substr(0, slash));
  if (!folder) return std::nullopt;
  std::error_code error;
  const fs::path base = fs::weakly_canonical(*folder, error);
  if (error) return std::nullopt;
  ResolvedPattern resolved{components(base), {}};
  if (slash != std::string_view::npos) {
    resolved.relative = components(fs::path(std::string(pattern.substr(slash + 1))));
  }
  return resolved;
}

bool matches(const ScopeValue& value, const std::vector<std::string>& path,
             const BaseDirs& dirs) {
  const auto pattern = resolve_pattern(value.pattern, dirs);
  // The size test keeps path[i] in the loop below within bounds when the path is shorter than the
  // base.
  if (!pattern || path.size() < pattern->base.size()) return false;
  for (std::size_t i = 0; i < pattern->base.size(); ++i) {
    if (path[i] != pattern->base[i]) return false;
  }
  return glob_matches(pattern->relative, path, 0, pattern->base.size());
}

bool any_matches(const std::vector<ScopeValue>& values, const std::vector<std::string>& path,
                 const BaseDirs& dirs) {
  for (const auto& value : values) {
    if (matches(value, path, dirs)) return true;
  }
  return false;
}

bool has_parent_component(const fs::path& path) {
  for (const auto& part : path) {
    if (part == "..") return true;
  }
  return false;
}

}  // namespace

FsScope FsScope::launcher() {
  using Form = ScopeValue::Form;
  FsScope scope;
  for (const char* folder : {"$APPCONFIG", "$APPDATA", "$APPLOCALDATA", "$APPCACHE", "$APPLOG"}) {
    scope.allow_.push_back({Form::kObject, folder});
  }
  for (const char* folder : {"$APPCONFIG", "$APPDATA", "$APPLOCALDATA", "$APPCACHE", "$APPLOG"}) {
    scope.allow_.push_back({Form::kObject, folder});
    scope.allow_.push_back({Form::kObject, fmt::format("{}/**", folder)});
  }
  scope.allow_.push_back({Form::kBareText, "$APPDATA/.fernwick/icons/*"});
  scope.deny_.push_back({Form::kObject, "$APPLOCALDATA/EBWebView/**"});
  return scope;
}

std::expected<fs::path, std::string> FsScope::check(std::string_view path,
                                                    const BaseDirs& dirs) const {
  const auto refused = [&] {
    // A NUL would end the text early wherever it is shown.
    std::string shown(path);
    for (char& c : shown) {
      if (c == '\0') c = '?';
    }
    return std::unexpected(fmt::format("forbidden path: {}", shown));
  };
  if (path.empty() || path.find('\0') != std::string_view::npos) return refused();
  const fs::path given{std::string(path)};
  // ".." is looked for in the path as given, because weakly_canonical would fold it away.
  if (!given.is_absolute() || has_parent_component(given)) return refused();
  std::error_code error;
  const fs::path resolved = fs::weakly_canonical(given, error);
  if (error) return refused();
  const auto parts = components(resolved);
  if (any_matches(deny_, parts, dirs) || !any_matches(allow_, parts, dirs)) return refused();
  // The caller gets the path that was checked, not the text it passed in.
  return resolved;
}

bool glob_matches(const std::vector<std::string>& pattern, const std::vector<std::string>& path,
                  std::size_t p, std::size_t t) {
  if (p == pattern.size()) return t == path.size();
  if (pattern[p] == "**") {
    // Tries each length for "**", from none to all remaining components: with two left it resumes
    // at t, t + 1 and t + 2.
    for (std::size_t next = t; next <= path.size(); ++next) {
      if (glob_matches(pattern, path, p + 1, next)) return true;
    }
    return false;
  }
  if (t == path.size() || !label_matches(pattern[p], path[t])) return false;
  return glob_matches(pattern, path, p + 1, t + 1);
}

}  // namespace fernwick::shell::context
