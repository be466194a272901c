#pragma once

#include "core/error.h"

namespace fernwick::import::instance {

/// Why an import, a scan or one instance failed; the text is what the page is answered.
class ImportError : public Error {
 public:
  using Error::Error;
};

}  // namespace fernwick::import::instance
