#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string_view>

#include "serde/enum.h"

namespace fernwick::store {

/// The content domain of a stored file; its text also names the domain's blob folder inside a
/// store and the content folder of a game directory.
enum class Domain { kMods, kResourcepacks, kShaderpacks };

inline constexpr std::array<Domain, 3> kAllDomains = {Domain::kMods, Domain::kResourcepacks,
                                                      Domain::kShaderpacks};

/// "mods", "resourcepacks" or "shaderpacks".
std::string_view domain_folder(Domain domain);

/// The domain whose folder name is exactly `name` (letter case counts).
std::optional<Domain> domain_named(std::string_view name);

/// The domain named by the folder's last component.
std::optional<Domain> domain_of_folder(const std::filesystem::path& folder);

/// Whether `name` is a content file of the domain: a jar for mods, a zip for packs, either
/// possibly disabled (trailing ".disabled"); letter case counts.
bool is_content_file_name(Domain domain, std::string_view name);

/// The domain named by the first component of `folder` below `base`; none when the folder does
/// not lie below the base or the component names no domain.
std::optional<Domain> content_domain_of_dir(const std::filesystem::path& base,
                                            const std::filesystem::path& folder);

}  // namespace fernwick::store

template <>
struct fernwick::serde::Enum<fernwick::store::Domain> {
  using D = fernwick::store::Domain;
  static constexpr auto variants =
      std::array{variant(D::kMods, "mods"), variant(D::kResourcepacks, "resourcepacks"),
                 variant(D::kShaderpacks, "shaderpacks")};
};
