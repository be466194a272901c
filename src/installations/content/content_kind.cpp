/*
 * Matches and shortens content file names by the constants of their kind.
 */
#include "installations/content/content_kind.h"

#include "store/domain.h"

namespace fernwick::installations::content {


// The folder name must be one the store has a domain for, since the result is dereferenced
// unchecked.
bool ContentKind::matches(std::string_view name) const {
  return store::is_content_file_name(*store::domain_named(folder), name);
}

// An empty suffix is skipped because every name ends with it and the loop would never finish.
std::string_view file_stem(std::string_view name, std::string_view suffix) {
  while (name.ends_with(kDisabledSuffix)) name.remove_suffix(kDisabledSuffix.size());
  while (!suffix.empty() && name.ends_with(suffix)) name.remove_suffix(suffix.size());
  return name;
}

}  // namespace fernwick::installations::content
