#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/error.h"

namespace fernwick::settings {

/// Failure of the credential storage; the message names the step and the cause.
class SecretStoreError : public Error {
 public:
  using Error::Error;
};

/// Where the secret members of the settings live instead of common.json: one text per entry
/// name. Implementations are safe to call from any thread.
class SecretStore {
 public:
  virtual ~SecretStore() = default;

  /// The stored text of `entry`, or none when nothing is stored under it.
  /// Throws SecretStoreError when the storage cannot be read.
  virtual std::optional<std::string> load(std::string_view entry) = 0;

  /// Stores `secret` under `entry`, replacing an earlier value. Throws SecretStoreError.
  virtual void store(std::string_view entry, std::string_view secret) = 0;

  /// Removes the value of `entry`; removing an absent entry succeeds. Throws SecretStoreError.
  virtual void remove(std::string_view entry) = 0;

  /// Short name for log lines ("secret service", "encrypted file").
  virtual std::string_view kind() const = 0;
};

/// The desktop Secret Service (over the session bus), or null when no session bus is announced
/// in the environment or no service answers on it.
std::unique_ptr<SecretStore> open_secret_service_store();

/// AES-256-GCM sealed values in `data_dir`/secrets.dat under the per-user key file
/// `data_dir`/secrets.key (both mode 0600). The key is made on the first store.
std::unique_ptr<SecretStore> open_encrypted_file_store(std::filesystem::path data_dir);

/// The Secret Service when one is reachable, else the encrypted file store in `data_dir`.
std::unique_ptr<SecretStore> open_secret_store(const std::filesystem::path& data_dir);

}  // namespace fernwick::settings
