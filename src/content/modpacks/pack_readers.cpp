/*
 * Reads the one JSON record that describes a pack out of its archive, for both pack formats. The
 * two public readers differ only in the record type and in the RecordTexts they hand to
 * read_pack_record, which does the work.
 */
#include "content/modpacks/pack_readers.h"

#include <string>
#include <string_view>

#include <fmt/format.h>

#include "archive/archive_contents.h"
#include "content/modpacks/modpack_error.h"
#include "serde/json.h"

namespace fernwick::content::modpacks {
namespace {

// `unreadable` and `unparsable` are format strings that take the cause as their one argument;
// `missing` is thrown as it stands.
struct RecordTexts {
  std::string_view entry;
  std::string_view unreadable;  // the archive itself
  std::string_view missing;
  std::string_view unparsable;
};

constexpr RecordTexts kMrpack{"modrinth.index.json", "Failed to read mrpack: {}",
                              "modrinth.index.json not found in mrpack",
                              "Failed to parse modrinth.index.json: {}"};
constexpr RecordTexts kManifest{"manifest.json", "Failed to read modpack archive: {}",
                                "manifest.json not found in modpack archive",
                                "Failed to parse manifest.json: {}"};

template <typename Record>
Record read_pack_record(const std::filesystem::path& archive, const RecordTexts& texts) {
  // Listing the entries first lets a broken archive fail with its own text, apart from an error in
  // reading the record.
  if (auto listed = archive::list_entries(archive); !listed) {
    throw ModpackError(fmt::format(fmt::runtime(texts.unreadable), listed.error().what()));
  }
  auto text = archive::read_entry(archive, texts.entry, kMaxPackRecordSize);
  if (!text) throw ModpackError(text.error().what());
  // The read succeeded but found no such entry, which is not the same as the read error above.
  if (!*text) throw ModpackError(std::string(texts.missing));
  try {
    return serde::from_json<Record>(**text);
  } catch (const serde::Error& e) {
    throw ModpackError(fmt::format(fmt::runtime(texts.unparsable), e.what()));
  }
}

}  // namespace

MrpackIndex read_mrpack_index(const std::filesystem::path& archive) {
  return read_pack_record<MrpackIndex>(archive, kMrpack);
}

CfManifest read_cf_manifest(const std::filesystem::path& archive) {
  return read_pack_record<CfManifest>(archive, kManifest);
}

}  // namespace fernwick::content::modpacks
