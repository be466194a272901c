#pragma once

#include "core/error.h"

namespace fernwick::store {

/// A failure of the shared content store or of the snapshots; its text is the user text.
class StoreError : public Error {
 public:
  using Error::Error;
};

}  // namespace fernwick::store
