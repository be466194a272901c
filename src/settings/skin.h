#pragma once

#include <string>

namespace fernwick::settings {

/// A skin reference of the launcher settings; both keys are required when read.
struct Skin {
  std::string username;
  std::string url;

  bool operator==(const Skin&) const = default;
};

}  // namespace fernwick::settings
