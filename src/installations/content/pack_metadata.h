#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "installations/content/archive_entries.h"

namespace fernwick::installations::content {

/// What a resource pack tells of itself. Packs are named after their file and carry no version
/// of their own.
struct PackMetadata {
  std::string name;
  std::string version = "?";
  std::optional<std::string> description;
  std::optional<std::string> authors;
  std::optional<std::string> icon_path;

  bool operator==(const PackMetadata&) const = default;
};

/// Reads pack.mcmeta (whole, when it is no longer than the text cap) and looks for pack.png:
/// nothing when pack.mcmeta is missing, unreadable, longer than the cap or not JSON. A description
/// that is a text component (object or array) gives no description.
std::optional<PackMetadata> read_pack_meta(const EntryReader& entries);

/// The pack's description from the text of its pack.mcmeta; nothing when it is not JSON.
std::optional<PackMetadata> pack_mcmeta_metadata(std::string_view text);

/// The icon entry as "data:{type};base64,{bytes}" (leading "/" of the path dropped, at most
/// 5 MiB read, the type from the path's ending); nothing when the entry does not read.
std::optional<std::string> icon_data_uri(const EntryReader& entries, std::string_view icon_path);

/// Standard base64 (RFC 4648 alphabet, "=" padding, no line breaks).
std::string base64_encode(std::string_view bytes);

}  // namespace fernwick::installations::content
