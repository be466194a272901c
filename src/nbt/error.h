#pragma once

#include "core/error.h"

namespace fernwick::nbt {

/// A file that is not well-formed NBT, or a value that cannot be written as NBT. The text says
/// what was wrong and at which byte.
class Error : public fernwick::Error {
 public:
  using fernwick::Error::Error;
};

}  // namespace fernwick::nbt
