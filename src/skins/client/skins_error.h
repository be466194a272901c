#pragma once

#include "core/error.h"

namespace fernwick::skins::client {

/// A failure of the skin service client: a message key of the page ("skins.error.tooLarge")
/// or the request's error text.
class SkinsError : public Error {
 public:
  using Error::Error;
};

}  // namespace fernwick::skins::client
