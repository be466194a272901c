#pragma once

#include "core/error.h"

namespace fernwick::content::modpacks {

/// A modpack operation that could not go on; the text is the user's.
class ModpackError : public Error {
 public:
  using Error::Error;
};

}  // namespace fernwick::content::modpacks
