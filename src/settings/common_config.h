#pragma once

#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>

#include "core/set_once.h"
#include "settings/common_configuration.h"

namespace fernwick::settings {

/// How the settings record reaches and leaves its file.
struct CommonConfigFile {
  /// Reads common.json by the load rule; never fails.
  std::function<CommonConfiguration()> load;
  /// Writes common.json; throws fernwick::Error with the failure text.
  std::function<void(const CommonConfiguration&)> write;
};

/// What follows every settings save, outside the settings lock, in this order. An unset hook is
/// skipped.
struct SettingsSaveHooks {
  /// show_discord true: start the presence worker if needed and show the home activity,
  /// without waiting. false: clear the presence, waiting at most 700 ms.
  std::function<void(bool show_discord)> presence;
  /// Rebuilds the shared HTTP client from the settings now in force (takes the settings lock).
  std::function<void()> rebuild_http_client;
  /// Follows `enable_telemetry`: turned off, the analytics connection closes at once.
  std::function<void(bool enable_telemetry)> telemetry;
};

/// The launcher settings of the process behind one lock. The record only ever changes by
/// whole-value assignment or single-field stores under the lock, so a failure while the lock
/// is held leaves a consistent record and the lock has no "failed" state.
class CommonConfigStore {
 public:
  /// Loads common.json from the data directory (with its secrets).
  CommonConfigStore();
  /// A store over another file mechanism (tests).
  explicit CommonConfigStore(CommonConfigFile file);
  CommonConfigStore(const CommonConfigStore&) = delete;
  CommonConfigStore& operator=(const CommonConfigStore&) = delete;

  /// Runs `fn` on the record under the lock and returns its result. Keep `fn` short: no folder
  /// walks, requests or waits.
  template <class F>
  auto with(F&& fn) -> std::invoke_result_t<F&, CommonConfiguration&> {
    std::lock_guard lock(mutex_);
    return fn(record_);
  }

  /// A complete copy taken under the lock.
  CommonConfiguration current();

  /// Changes the record with `fn` and writes common.json before the lock is released.
  /// Returns the failure text of the write (also logged), or none.
  std::optional<std::string> update_and_save(const std::function<void(CommonConfiguration&)>& fn);

  /// Replaces the record by `next` (keeping the window geometry held in memory), writes
  /// common.json under the lock, then runs the presence, HTTP-client and telemetry hooks in that
  /// order.
  /// The record is replaced even when the write fails; the failure text is returned.
  std::optional<std::string> apply(CommonConfiguration next, const SettingsSaveHooks& hooks);

 private:
  std::optional<std::string> write_locked();

  CommonConfigFile file_;
  std::mutex mutex_;
  CommonConfiguration record_;
};

/// The process-wide settings; common.json is loaded by the first use and never re-read.
extern Lazy<CommonConfigStore> COMMON_CONFIG;

/// Installs the presence step of every later settings save (wired at start-up by the presence
/// module). The HTTP-client step of the process-wide save always rebuilds the shared client.
void set_presence_hook(std::function<void(bool show_discord)> presence);

/// Installs the telemetry step of every later settings save (wired at start-up by the
/// analytics module).
void set_telemetry_hook(std::function<void(bool enable_telemetry)> telemetry);

/// A copy of the process-wide settings.
CommonConfiguration current_common_config();

/// Replaces the process-wide settings as the page's save does; returns the write's failure
/// text, if any. The presence step and the rebuild of the shared HTTP client run either way.
std::optional<std::string> apply_common_config(CommonConfiguration next);

/// Whether `folder` is the default game directory, both sides compared in canonical form
/// (each side as given when it cannot be made canonical).
bool probe_default_game_dir(const std::filesystem::path& folder);

}  // namespace fernwick::settings
