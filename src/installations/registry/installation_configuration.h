#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "installations/registry/installation.h"
#include "serde/record.h"
#include "serde/std_codecs.h"

namespace fernwick::installations::registry {

/// installations.json: the installations in the order the page shows them and the id of the
/// selected one (the empty text when none is selected).
struct InstallationConfiguration {
  std::vector<Installation> installations;
  std::string current_installation;

  bool operator==(const InstallationConfiguration&) const = default;
};

/// Reads the text of installations.json. A key the file lacks takes the field of
/// `make_default()`, which is called only then. Throws serde::Error with the reader's text.
InstallationConfiguration read_installations_file(
    std::string_view text, const std::function<InstallationConfiguration()>& make_default);

}  // namespace fernwick::installations::registry

/// The written form; reading goes through read_installations_file for the defaults.
template <>
struct fernwick::serde::Record<fernwick::installations::registry::InstallationConfiguration> {
  using T = fernwick::installations::registry::InstallationConfiguration;
  static constexpr std::string_view name = "InstallationConfiguration";
  static constexpr auto fields =
      std::tuple{field("installations", &T::installations),
                 field("current_installation", &T::current_installation)};
};
