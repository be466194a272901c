/*
 * Turns a pack's pack.mcmeta and icon entries into a description and a data URI. read_pack_meta
 * fetches the text under a size cap, hands it to pack_mcmeta_metadata and then adds the icon's
 * path without encoding the picture. icon_data_uri is a separate call that reads the bytes and
 * encodes them through base64_encode.
 */
#include "installations/content/pack_metadata.h"

#include <openssl/evp.h>

#include "serde/json.h"
#include "serde/value.h"
#include "util/text/utf8.h"

namespace fernwick::installations::content {
namespace {

std::string_view icon_media_type(std::string_view path) {
  if (path.ends_with(".png")) return "image/png";
  if (path.ends_with(".jpg") || path.ends_with(".jpeg")) return "image/jpeg";
  if (path.ends_with(".gif")) return "image/gif";
  if (path.ends_with(".svg")) return "image/svg+xml";
  return "image/png";
}

}  // namespace

std::optional<PackMetadata> pack_mcmeta_metadata(std::string_view text) {
  serde::Value root;
  try {
    root = serde::parse_value(util::text::without_utf8_bom(text));
  } catch (const serde::Error&) {
    return std::nullopt;
  }
  PackMetadata meta;
  if (const serde::Value* pack = root.find("pack")) {
    if (const serde::Value* description = pack->find("description");
        description && description->is_string()) {
      meta.description = description->as_string();
    }
  }
  return meta;
}

std::optional<PackMetadata> read_pack_meta(const EntryReader& entries) {
  // The description needs the whole file, and no pack's description comes near the cap: a
  // longer file is taken as unreadable rather than held in memory.
  const auto text = entries("pack.mcmeta", kTextEntryCap + 1);
  // The read asks for one byte past the cap, so a file of exactly kTextEntryCap bytes passes while
  // a longer one shows itself by its size.
  if (!text || text->size() > kTextEntryCap) return std::nullopt;
  auto meta = pack_mcmeta_metadata(*text);
  if (!meta) return std::nullopt;
  if (entry_opens(entries, "pack.png")) meta->icon_path = "pack.png";
  return meta;
}

std::optional<std::string> icon_data_uri(const EntryReader& entries, std::string_view icon_path) {
  while (icon_path.starts_with('/')) icon_path.remove_prefix(1);
  auto bytes = entries(icon_path, kIconEntryCap);
  if (!bytes) return std::nullopt;
  if (bytes->size() > kIconEntryCap) bytes->resize(kIconEntryCap);
  return "data:" + std::string(icon_media_type(icon_path)) + ";base64," + base64_encode(*bytes);
}

std::string base64_encode(std::string_view bytes) {
  // Four characters for each started group of three bytes, plus one for the NUL that
  // EVP_EncodeBlock appends: 4 bytes need (4 + 2) / 3 * 4 + 1 = 9. The returned length leaves the
  // NUL out, so the resize keeps 8.
  std::string out((bytes.size() + 2) / 3 * 4 + 1, '\0');
  const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                      reinterpret_cast<const unsigned char*>(bytes.data()),
                                      static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(written));
  return out;
}

}  // namespace fernwick::installations::content
