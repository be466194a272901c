#pragma once

#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/versions/library.h"
#include "serde/record.h"

// The install_profile.json of a current Forge or NeoForge installer: the values the processors
// take (`data`, per side), the processors themselves and the libraries they run from.
namespace fernwick::game::loaders {

/// One `data` value, per side.
struct SidedValue {
  std::string client;
  std::string server;
};

}  // namespace fernwick::game::loaders

template <>
struct fernwick::serde::Record<fernwick::game::loaders::SidedValue> {
  using T = fernwick::game::loaders::SidedValue;
  static constexpr std::string_view name = "SidedValue";
  static constexpr auto fields = std::tuple{
      field("client", &T::client).defaulted(),
      field("server", &T::server).defaulted(),
  };
};

namespace fernwick::game::loaders {

/// One step of the installation: a jar run with its class path and arguments, and the files it
/// must produce with their SHA-1s (both sides of `outputs` are argument texts too).
struct Processor {
  std::string jar;
  std::vector<std::string> classpath;
  std::vector<std::string> args;
  std::map<std::string, std::string> outputs;
  std::optional<std::vector<std::string>> sides;  ///< absent: every side

  [[nodiscard]] bool runs_on(std::string_view side) const;
};

}  // namespace fernwick::game::loaders

template <>
struct fernwick::serde::Record<fernwick::game::loaders::Processor> {
  using T = fernwick::game::loaders::Processor;
  static constexpr std::string_view name = "Processor";
  static constexpr auto fields = std::tuple{
      field("jar", &T::jar),
      field("classpath", &T::classpath).defaulted(),
      field("args", &T::args).defaulted(),
      field("outputs", &T::outputs).defaulted(),
      field("sides", &T::sides).skip_if_absent(),
  };
};

namespace fernwick::game::loaders {

struct InstallProfile {
  std::string version;                 ///< the id of the version file the installer carries
  std::string json = "/version.json";  ///< where that version file is inside the installer
  std::optional<std::string> path;     ///< the loader's own jar inside the installer, if any
  std::string minecraft;               ///< the game version
  std::map<std::string, SidedValue> data;
  std::vector<Processor> processors;
  std::vector<versions::Library> libraries;
};

}  // namespace fernwick::game::loaders

template <>
struct fernwick::serde::Record<fernwick::game::loaders::InstallProfile> {
  using T = fernwick::game::loaders::InstallProfile;
  static constexpr std::string_view name = "InstallProfile";
  static constexpr auto fields = std::tuple{
      field("version", &T::version),
      field("json", &T::json).defaulted([] { return std::string("/version.json"); }),
      field("path", &T::path).skip_if_absent(),
      field("minecraft", &T::minecraft),
      field("data", &T::data).defaulted(),
      field("processors", &T::processors).defaulted(),
      field("libraries", &T::libraries).defaulted(),
  };
};

namespace fernwick::game::loaders {

/// Reads install_profile.json; the legacy form (with `install` and `versionInfo`) is not this
/// record. Fails with "Forge install profile: {reason}".
std::expected<InstallProfile, std::string> read_install_profile(std::string_view text);

}  // namespace fernwick::game::loaders
