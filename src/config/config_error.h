#pragma once

#include "core/error.h"

namespace fernwick::config {

/// A failure of the settings module; the text is what the page shows.
class ConfigError : public Error {
 public:
  using Error::Error;
};

}  // namespace fernwick::config
