#pragma once

#include "core/error.h"

namespace fernwick::settings {

/// A failure of the settings module; the text is what the page shows.
class SettingsError : public Error {
 public:
  using Error::Error;
};

}  // namespace fernwick::settings
