/*
 * Decides whether an entry's name may become a path below a target folder. checked_entry_path()
 * works on the text alone and gives back a cleaned relative path; passes_through_link() looks at
 * the disk for links that the text cannot reveal. A caller that writes needs both, the text check
 * first.
 */
#include "archive/entry_guard.h"

#include <cctype>
#include <system_error>

namespace fernwick::archive {
namespace fs = std::filesystem;

std::string_view refusal_text(Refusal refusal) {
  switch (refusal) {
    case Refusal::EmptyName: return "empty name";
    case Refusal::NulInName: return "NUL character in name";
    case Refusal::AbsolutePath: return "absolute path";
    case Refusal::ParentComponent: return "\"..\" component";
    case Refusal::Link: return "link entry";
    case Refusal::NotAFile: return "not a regular file";
    case Refusal::EscapesTarget: return "leads out of the target folder";
    case Refusal::OverLimit: return "larger than the size limit";
  }
  return "refused";
}

namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }

bool has_drive_prefix(std::string_view name) {
  return name.size() >= 2 && std::isalpha(static_cast<unsigned char>(name[0])) != 0 &&
         name[1] == ':';
}

}  // namespace

std::expected<fs::path, Refusal> checked_entry_path(std::string_view name) {
  if (name.find('\0') != std::string_view::npos) return std::unexpected(Refusal::NulInName);
  if (!name.empty() && is_separator(name.front())) return std::unexpected(Refusal::AbsolutePath);
  if (has_drive_prefix(name)) return std::unexpected(Refusal::AbsolutePath);
  fs::path relative;
  std::size_t start = 0;
  // Also runs when start equals the size, so the empty tail of "a/" or an empty name is handled
  // like other empty components. "a\.//b" becomes a/b.
  while (start <= name.size()) {
    std::size_t end = start;
    while (end < name.size() && !is_separator(name[end])) ++end;
    const std::string_view component = name.substr(start, end - start);
    if (component == "..") return std::unexpected(Refusal::ParentComponent);
    if (!component.empty() && component != ".") relative /= fs::path(std::string(component));
    start = end + 1;
  }
  if (relative.empty()) return std::unexpected(Refusal::EmptyName);
  return relative;
}

bool passes_through_link(const fs::path& root, const fs::path& relative) {
  fs::path walked = root;
  // The last component is left out, so a link at the entry's own place does not count; to have a
  // folder itself checked, a caller adds a component below it.
  for (const fs::path& component : relative.parent_path()) {
    walked /= component;
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(walked, ec);
    if (ec || !fs::exists(status)) return false;  // nothing further down exists yet
    if (fs::is_symlink(status)) return true;
  }
  return false;
}

}  // namespace fernwick::archive
