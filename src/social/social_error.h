#pragma once

#include "core/error.h"

namespace fernwick::social {

/// A social, catalogue or news request refused before it was sent; the text is the answer the
/// page gets (a message key of the page where it explains the refusal itself).
class SocialError : public Error {
 public:
  using Error::Error;
};

}  // namespace fernwick::social
