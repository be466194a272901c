#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>

#include "game/versions/loader_version_lists.h"
#include "serde/enum.h"
#include "serde/record.h"
#include "serde/std_codecs.h"
#include "settings/loader_type.h"
#include "settings/modloader.h"
#include "settings/window_size.h"

// The records an installation holds besides its own fields. Where a record is an optional field
// of another, null reads as absent and absent is written as null.

namespace fernwick::installations::registry {

/// How an image's `value` is to be taken.
enum class ImageKind { kUrl, kFile, kSvg };

}  // namespace fernwick::installations::registry

template <>
struct fernwick::serde::Enum<fernwick::installations::registry::ImageKind> {
  using E = fernwick::installations::registry::ImageKind;
  static constexpr auto variants =
      std::array{variant(E::kUrl, "Url"), variant(E::kFile, "File"), variant(E::kSvg, "Svg")};
};

namespace fernwick::installations::registry {

/// A picture of an installation (banner or icon), or an entry of the icon list.
struct Image {
  std::string value;
  ImageKind type = ImageKind::kUrl;

  bool operator==(const Image&) const = default;
};

}  // namespace fernwick::installations::registry

template <>
struct fernwick::serde::Record<fernwick::installations::registry::Image> {
  using T = fernwick::installations::registry::Image;
  static constexpr std::string_view name = "Image";
  static constexpr auto fields = std::tuple{field("value", &T::value), field("type", &T::type)};
};

namespace fernwick::installations::registry {

/// The mod loaders an installation can run, and its loader with the loader's version.
using settings::Modloader;
using settings::ModloaderType;

}  // namespace fernwick::installations::registry

namespace fernwick::installations::registry {

/// An installation's OptiFine choice is one build of the OptiFine list.
using OptifineVersion = game::versions::OptifineVersion;

}  // namespace fernwick::installations::registry

namespace fernwick::installations::registry {

/// One extra component; `meta_url` replaces the built-in metadata service for it.
struct Component {
  std::string uid;
  std::optional<std::string> version;
  std::optional<std::string> meta_url;

  bool operator==(const Component&) const = default;
};

}  // namespace fernwick::installations::registry

template <>
struct fernwick::serde::Record<fernwick::installations::registry::Component> {
  using T = fernwick::installations::registry::Component;
  static constexpr std::string_view name = "Component";
  static constexpr auto fields = std::tuple{field("uid", &T::uid), field("version", &T::version),
                                            field("meta_url", &T::meta_url)};
};

namespace fernwick::installations::registry {

/// An installation's own Java settings; an absent value leaves the launcher-wide one in force.
struct JavaSettings {
  std::optional<std::int32_t> xms;
  std::optional<std::string> java_path;
  std::optional<std::string> java_args;
  std::optional<std::string> java_mode;

  bool operator==(const JavaSettings&) const = default;
};

}  // namespace fernwick::installations::registry

/// Every value may be left off, also in the array form.
template <>
struct fernwick::serde::Record<fernwick::installations::registry::JavaSettings> {
  using T = fernwick::installations::registry::JavaSettings;
  static constexpr std::string_view name = "JavaSettings";
  static constexpr auto fields = std::tuple{
      field("xms", &T::xms).defaulted(), field("java_path", &T::java_path).defaulted(),
      field("java_args", &T::java_args).defaulted(), field("java_mode", &T::java_mode).defaulted()};
};

namespace fernwick::installations::registry {

/// An installation's own game-window settings; every flag has a third state, absent.
struct WindowSettings {
  std::optional<bool> fullscreen;
  std::optional<settings::WindowSize> window_size;
  std::optional<bool> open_with_start;
  std::optional<bool> close_with_exit;
  std::optional<bool> close_with_error;

  bool operator==(const WindowSettings&) const = default;
};

}  // namespace fernwick::installations::registry

template <>
struct fernwick::serde::Record<fernwick::installations::registry::WindowSettings> {
  using T = fernwick::installations::registry::WindowSettings;
  static constexpr std::string_view name = "WindowSettings";
  static constexpr auto fields = std::tuple{
      field("fullscreen", &T::fullscreen), field("window_size", &T::window_size),
      field("open_with_start", &T::open_with_start), field("close_with_exit", &T::close_with_exit),
      field("close_with_error", &T::close_with_error)};
};

namespace fernwick::installations::registry {

/// An installation's server, custom commands and description.
struct OtherSettings {
  std::optional<std::string> description;
  std::optional<std::string> server;
  std::optional<std::string> start_command;
  std::optional<std::string> wrapper_command;
  std::optional<std::string> stop_command;

  bool operator==(const OtherSettings&) const = default;
};

}  // namespace fernwick::installations::registry

template <>
struct fernwick::serde::Record<fernwick::installations::registry::OtherSettings> {
  using T = fernwick::installations::registry::OtherSettings;
  static constexpr std::string_view name = "OtherSettings";
  static constexpr auto fields = std::tuple{
      field("description", &T::description), field("server", &T::server),
      field("start_command", &T::start_command), field("wrapper_command", &T::wrapper_command),
      field("stop_command", &T::stop_command)};
};
