/*
 * Maps content domains to folder names and back through the enum's serialized text; the path
 * functions pick out one component and leave the exact match to domain_named().
 */
#include "store/domain.h"

namespace fernwick::store {

std::string_view domain_folder(Domain domain) { return serde::enum_text(domain); }

std::optional<Domain> domain_named(std::string_view name) {
  for (const Domain domain : kAllDomains) {
    if (domain_folder(domain) == name) return domain;
  }
  return std::nullopt;
}

std::optional<Domain> domain_of_folder(const std::filesystem::path& folder) {
  auto name = folder.filename();
  if (name.empty()) name = folder.parent_path().filename();  // "mods/" names mods too
  return domain_named(name.string());
}

bool is_content_file_name(Domain domain, std::string_view name) {
  // Repeated suffixes all come off: "a.jar.disabled.disabled" is tested as "a.jar".
  constexpr std::string_view kDisabled = ".disabled";
  while (name.ends_with(kDisabled)) name.remove_suffix(kDisabled.size());
  return name.ends_with(domain == Domain::kMods ? ".jar" : ".zip");
}

std::optional<Domain> content_domain_of_dir(const std::filesystem::path& base,
                                            const std::filesystem::path& folder) {
  // Works on the text of the paths without resolving links. With base "/g", "/g/mods/x" gives
  // "mods/x" and so kMods, while "/g" gives "." and "/h" gives "../h", both none.
  const auto relative = folder.lexically_normal().lexically_relative(base.lexically_normal());
  if (relative.empty() || relative.begin() == relative.end()) return std::nullopt;
  const auto first = *relative.begin();
  if (first == ".." || first == ".") return std::nullopt;
  return domain_named(first.string());
}

}  // namespace fernwick::store
