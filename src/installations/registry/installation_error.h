#pragma once

#include "core/error.h"

namespace fernwick::installations::registry {

/// A failure of an installation operation; the text is what the page shows.
class InstallationError : public Error {
 public:
  using Error::Error;
};

}  // namespace fernwick::installations::registry
