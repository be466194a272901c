#include "installations/content/content_kind.h"

namespace fernwick::installations::content {

bool ContentKind::matches(std::string_view name) const {
  while (name.ends_with(kDisabledSuffix)) name.remove_suffix(kDisabledSuffix.size());
  return name.ends_with(suffix);
}

std::string_view file_stem(std::string_view name, std::string_view suffix) {
  while (name.ends_with(kDisabledSuffix)) name.remove_suffix(kDisabledSuffix.size());
  while (!suffix.empty() && name.ends_with(suffix)) name.remove_suffix(suffix.size());
  return name;
}

}  // namespace fernwick::installations::content
