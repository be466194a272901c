#pragma once

#include "core/error.h"

namespace fernwick::archive {

/// Why an archive could not be opened or read; the text names the file and the cause, for
/// example "Failed to read /x/a.jar: Truncated ZIP file data".
class ArchiveError : public Error {
 public:
  using Error::Error;
};

}  // namespace fernwick::archive
