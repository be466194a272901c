#pragma once

#include <string>

#include "core/error.h"

namespace fernwick::game::versions {

/// The error of the version lists: "Version repository not initialized", a failed fetch of
/// every list, a cache that cannot be written.
class VersionsError : public Error {
 public:
  using Error::Error;
};

}  // namespace fernwick::game::versions
