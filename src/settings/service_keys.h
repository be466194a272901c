#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "serde/record.h"
#include "serde/std_codecs.h"

namespace fernwick::settings {

/// The product's Discord application, shown as the source of the presence.
inline constexpr std::string_view kDefaultDiscordApplicationId = "1183829393371365456";
/// The key of the device id: the same on every installation, so that one machine always
/// gives the same id.
inline constexpr std::string_view kDefaultDeviceIdKey = "fw-device-id";

/// The keys of the product's services that are settings rather than code, kept in
/// `service-keys.json` in the data folder (the settings records have a fixed set of members).
struct ServiceKeys {
  std::string discord_application_id{kDefaultDiscordApplicationId};
  /// The minisign public key (the base64 text of a public-key file) that every update must be
  /// signed with. Empty: no update is installed.
  std::string updater_public_key;
  std::string device_id_key{kDefaultDeviceIdKey};
  /// The SHA-256 the VisualVM archive must have, where it is not the built-in pin of the release
  /// (tests serve an archive of their own). None: the built-in pin.
  std::optional<std::string> visualvm_sha256;

  bool operator==(const ServiceKeys&) const = default;
};

/// The SHA-256 the VisualVM archive is checked against.
std::string visualvm_archive_sha256(const ServiceKeys& keys);

/// `service-keys.json` in the data folder.
std::filesystem::path service_keys_path();

/// The keys by the load rule of the settings files: missing, the defaults (written back);
/// unreadable, the defaults and a report.
ServiceKeys load_service_keys(const std::filesystem::path& path);

}  // namespace fernwick::settings

template <>
struct fernwick::serde::Record<fernwick::settings::ServiceKeys> {
  using T = fernwick::settings::ServiceKeys;
  static constexpr std::string_view name = "ServiceKeys";
  static constexpr auto fields =
      std::tuple{field("discord_application_id", &T::discord_application_id).defaulted(),
                 field("updater_public_key", &T::updater_public_key).defaulted(),
                 field("device_id_key", &T::device_id_key).defaulted(),
                 field("visualvm_sha256", &T::visualvm_sha256).defaulted()};
};
