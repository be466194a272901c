/*
 * Finds a mod's name, version, authors, description and icon in the descriptor files inside its
 * archive. read_mod_metadata tries the formats in a fixed order and takes the first that parses;
 * the per-format functions turn a descriptor's text into the same ModMetadata, giving nothing when
 * it is unusable so that the next format gets its turn. A missing name or version becomes an empty
 * string, which callers can replace. mod_loaders_of is separate and looks at which descriptors are
 * present, not at what they say.
 */
#include "installations/content/mod_metadata.h"

#include "installations/content/mods_toml.h"
#include "serde/json.h"
#include "serde/value.h"
#include "util/text/utf8.h"

namespace fernwick::installations::content {
namespace {

// A leading byte order mark is removed before parsing. Broken JSON becomes an empty result, not an
// exception, so a damaged descriptor does not stop the search.
std::optional<serde::Value> parse_json(std::string_view text) {
  try {
    return serde::parse_value(util::text::without_utf8_bom(text));
  } catch (const serde::Error&) {
    return std::nullopt;
  }
}

/// The string under `key` of an object value.
std::optional<std::string> string_at(const serde::Value* object, std::string_view key) {
  // Accepting null lets callers pass on the result of a failed find, as quilt_metadata does when
  // "metadata" is missing. A value of another type counts as absent: a version written as the
  // number 2 is not converted.
  if (object == nullptr) return std::nullopt;
  const serde::Value* value = object->find(key);
  if (value == nullptr || !value->is_string()) return std::nullopt;
  return value->as_string();
}

// Parts "A" and "B" give "A, B"; an empty list gives an empty string.
std::string join(const std::vector<std::string>& parts) {
  std::string out;
  for (const auto& part : parts) {
    if (!out.empty()) out += ", ";
    out += part;
  }
  return out;
}

// Name and version are plain strings in ModMetadata, so absent ones become empty, as in the JSON
// formats; the other fields stay optional.
ModMetadata from_toml(const ModsTomlInfo& info) {
  return {.name = info.name.value_or(""),
          .version = info.version.value_or(""),
          .description = info.description,
          .authors = info.authors,
          .icon = info.logo_file};
}

}  // namespace

std::optional<ModMetadata> fabric_metadata(std::string_view text) {
  const auto root = parse_json(text);
  if (!root) return std::nullopt;
  ModMetadata meta{.name = string_at(&*root, "name").value_or(""),
                   .version = string_at(&*root, "version").value_or(""),
                   .description = string_at(&*root, "description"),
                   .icon = string_at(&*root, "icon")};
  // An author may be a plain string or an object with a "name"; other shapes are skipped. ["A",
  // {"name": "B"}, 3] gives "A, B".
  if (const serde::Value* authors = root->find("authors"); authors && authors->is_array()) {
    std::vector<std::string> names;
    for (const auto& author : authors->as_array()) {
      if (author.is_string()) {
        names.push_back(author.as_string());
      } else if (auto name = string_at(&author, "name")) {
        names.push_back(std::move(*name));
      }
    }
    // When no usable name was found, authors stays absent instead of becoming an empty string.
    if (!names.empty()) meta.authors = join(names);
  }
  return meta;
}

std::optional<ModMetadata> quilt_metadata(std::string_view text) {
  const auto root = parse_json(text);
  if (!root) return std::nullopt;
  const serde::Value* loader = root->find("quilt_loader");
  // Without the "quilt_loader" object this is no Quilt descriptor, and the caller goes on to the
  // next format.
  if (loader == nullptr) return std::nullopt;
  const serde::Value* meta = loader->find("metadata");
  // The display name sits in the nested "metadata", while id and version sit directly in the
  // loader object. The id stands in for a missing name, so a mod with id "abc" and no name is
  // shown as "abc".
  ModMetadata out{.name = string_at(meta, "name").value_or(string_at(loader, "id").value_or("")),
                  .version = string_at(loader, "version").value_or(""),
                  .description = string_at(meta, "description"),
                  .icon = string_at(meta, "icon")};
  if (const serde::Value* contributors = meta ? meta->find("contributors") : nullptr;
      contributors && contributors->is_object() && !contributors->as_object().empty()) {
    std::vector<std::string> names;
    // Contributors are keyed by name; the value under each key is not used.
    for (const auto& member : contributors->as_object()) names.push_back(member.key);
    out.authors = join(names);  // parse_value keeps object keys in ascending byte order
  }
  return out;
}

std::optional<ModMetadata> mcmod_info_metadata(std::string_view text) {
  const auto root = parse_json(text);
  if (!root) return std::nullopt;
  // The list of mods is either the root array itself or the "modList" array of a root object. Its
  // first entry describes the file, and later ones are ignored; with no entry there is no
  // metadata.
  const serde::Value* first = nullptr;
  if (root->is_array() && !root->as_array().empty()) {
    first = &root->as_array().front();
  } else if (const serde::Value* list = root->find("modList");
             list && list->is_array() && !list->as_array().empty()) {
    first = &list->as_array().front();
  }
  if (first == nullptr) return std::nullopt;
  ModMetadata meta{.name = string_at(first, "name").value_or(""),
                   .version = string_at(first, "version").value_or(""),
                   .description = string_at(first, "description"),
                   .icon = string_at(first, "logoFile")};
  if (const serde::Value* list = first->find("authorList"); list && list->is_array()) {
    std::vector<std::string> names;
    for (const auto& author : list->as_array()) {
      if (author.is_string()) names.push_back(author.as_string());
    }
    meta.authors = join(names);
  } else {
    // Without an "authorList" array, a single "authors" string is taken as it stands.
    meta.authors = string_at(first, "authors");
  }
  return meta;
}

// A jar made for several loaders gets several names, always in this order. Either of the two Forge
// descriptors is enough, and having both still adds "Forge" once.
std::vector<std::string> mod_loaders_of(const EntryReader& entries) {
  std::vector<std::string> loaders;
  if (entry_opens(entries, "fabric.mod.json")) loaders.emplace_back("Fabric");
  if (entry_opens(entries, "quilt.mod.json")) loaders.emplace_back("Quilt");
  if (entry_opens(entries, "META-INF/mods.toml") || entry_opens(entries, "mcmod.info")) {
    loaders.emplace_back("Forge");
  }
  if (entry_opens(entries, "META-INF/neoforge.mods.toml")) loaders.emplace_back("NeoForge");
  return loaders;
}

ModMetadata read_mod_metadata(const EntryReader& entries) {
  // OptiFine is recognised by its class files, apart from the descriptors, so the flag holds
  // whichever descriptor is chosen below, or none.
  const bool is_optifine = entry_opens(entries, "optifine/Installer.class") ||
                           entry_opens(entries, "optifine/OptiFineClassTransformer.class");
  // The order decides for jars with several descriptors: one with both fabric.mod.json and
  // META-INF/mods.toml shows the Fabric data, and the TOML is read only if the Fabric text is
  // missing or does not parse.
  const auto chosen = [&]() -> ModMetadata {
    if (const auto text = read_zip_entry_capped(entries, "fabric.mod.json")) {
      if (auto meta = fabric_metadata(*text)) return *meta;
    }
    if (const auto text = read_zip_entry_capped(entries, "quilt.mod.json")) {
      if (auto meta = quilt_metadata(*text)) return *meta;
    }
    for (const auto name : {"META-INF/mods.toml", "META-INF/neoforge.mods.toml"}) {
      if (const auto info = read_mods_toml(entries, name)) return from_toml(*info);
    }
    if (const auto text = read_zip_entry_capped(entries, "mcmod.info")) {
      if (auto meta = mcmod_info_metadata(*text)) return *meta;
    }
    // No usable descriptor gives empty fields, not a failure; read_content_facts then keeps the
    // name it made from the file name.
    return {};
  }();
  auto result = chosen;
  result.is_optifine = is_optifine;
  return result;
}

}  // namespace fernwick::installations::content
