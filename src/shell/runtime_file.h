#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "serde/record.h"

namespace fernwick::shell {

/// What scripts and tests need to reach a running launcher's bridge.
struct BridgeAddress {
  std::string url;
  std::string secret;
  std::int64_t pid = 0;
};

}  // namespace fernwick::shell

template <>
struct fernwick::serde::Record<fernwick::shell::BridgeAddress> {
  static constexpr std::string_view name = "BridgeAddress";
  static constexpr auto fields =
      std::tuple{field("url", &fernwick::shell::BridgeAddress::url),
                 field("secret", &fernwick::shell::BridgeAddress::secret),
                 field("pid", &fernwick::shell::BridgeAddress::pid)};
};

namespace fernwick::shell {

/// The folder of files that live only while the launcher runs (and of the last bridge port):
/// <data dir>/runtime, created with mode 0700 so that only the user can reach what is in it.
std::filesystem::path runtime_folder();

/// The folder of the single-instance socket and lock: platform::session_runtime_dir(), created
/// with mode 0700. Kept apart from the data folder, so that deleting that folder while the
/// launcher runs cannot let a later launch become a second launcher.
std::filesystem::path instance_folder();

/// The bridge's runtime file, bridge.json in the runtime folder.
std::filesystem::path bridge_file_path();

/// The JSON text of the runtime file: {"url":...,"secret":...,"pid":...}.
std::string bridge_file_text(const BridgeAddress& address);

/// Writes bridge.json (mode 0600, replaced atomically) and removes it when destroyed.
class BridgeFile {
 public:
  explicit BridgeFile(const BridgeAddress& address);
  ~BridgeFile();
  BridgeFile(const BridgeFile&) = delete;
  BridgeFile& operator=(const BridgeFile&) = delete;

 private:
  std::filesystem::path path_;
};

/// The bridge port of the last run, kept in the runtime folder (last-port) past the run, so
/// that a page left open can find a restarted launcher at the same address; 0 when there is
/// none or it does not read.
std::uint16_t remembered_bridge_port();

/// Keeps `port` for the next run; a failure to write only loses the preference.
void remember_bridge_port(std::uint16_t port);

/// This process's id.
std::int64_t current_process_id();

}  // namespace fernwick::shell
