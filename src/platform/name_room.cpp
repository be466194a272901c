/*
 * Shortens a file name so that an addition still fits, stepping back over UTF-8 continuation
 * bytes.
 */
#include "platform/name_room.h"

namespace fernwick::platform {

std::string_view name_leaving_room(std::string_view name, std::size_t added) {
  if (name.size() + added <= kNameMax) return name;
  // 10 added bytes keep at most 245. `name` is longer than `keep` here, so name[keep] exists.
  std::size_t keep = added < kNameMax ? kNameMax - added : 0;
  while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
  return name.substr(0, keep);
}

}  // namespace fernwick::platform
