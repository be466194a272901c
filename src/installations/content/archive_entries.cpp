/*
 * Reads archive entries as bounded, valid text and tests whether they open, leaving the archive
 * access to the given reader.
 */
#include "installations/content/archive_entries.h"

#include "util/text/utf8.h"

namespace fernwick::installations::content {

std::optional<std::string> read_zip_entry_capped(const EntryReader& entries,
                                                 std::string_view name) {
  auto text = entries(name, kTextEntryCap);
  if (!text) return std::nullopt;
  // Holds the text to the limit even if the reader returns more.
  if (text->size() > kTextEntryCap) text->resize(kTextEntryCap);
  if (!util::text::is_valid_utf8(*text)) return std::nullopt;
  return text;
}

bool entry_opens(const EntryReader& entries, std::string_view name) {
  return entries(name, 0).has_value();
}

}  // namespace fernwick::installations::content
