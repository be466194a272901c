#pragma once

#include <cstdint>
#include <string>
#include <tuple>

#include "serde/record.h"

namespace fernwick::game::java {

/// One Java executable that answered `-version`, as the page lists it.
struct JavaInstallation {
  /// The executable's resolved path (the discovered path when it cannot be resolved).
  std::string path;
  /// The text between the version marker and the next double quote, e.g. "17.0.9".
  std::string version;
  /// The major version read from `version`; 0 when it cannot be read.
  std::uint8_t major_version = 0;
  /// "x86", "x86_64" or "aarch64".
  std::string arch;
  std::string vendor;
  /// Whether the `-version` output says "64-Bit".
  bool is_64bit = false;

  bool operator==(const JavaInstallation&) const = default;
};

}  // namespace fernwick::game::java

template <>
struct fernwick::serde::Record<fernwick::game::java::JavaInstallation> {
  using T = fernwick::game::java::JavaInstallation;
  static constexpr std::string_view name = "JavaInstallation";
  static constexpr auto fields = std::tuple{field("path", &T::path),
                                            field("version", &T::version),
                                            field("major_version", &T::major_version),
                                            field("arch", &T::arch),
                                            field("vendor", &T::vendor),
                                            field("is_64bit", &T::is_64bit)};
};
