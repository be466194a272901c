#pragma once

#include "core/error.h"

namespace fernwick::platform {

/// A failed call into the operating system; the text names the step, the path and the
/// system's reason, for example "Failed to write /home/u/.fernwick/common.json: No space left
/// on device".
class PlatformError : public Error {
 public:
  using Error::Error;
};

}  // namespace fernwick::platform
