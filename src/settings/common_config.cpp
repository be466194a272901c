/*
 * Keeps the process's launcher settings in one mutex-guarded record, loaded when the store is
 * constructed and written out during each save while the mutex is held. A full save through
 * apply_common_config copies the installed hooks from their own slot, lets the store replace and
 * write the record, then runs the hooks once the settings lock is free. That order matters because
 * the HTTP client rebuild takes the same lock and would otherwise block on it.
 */
#include "settings/common_config.h"

#include <spdlog/spdlog.h>

#include "core/log.h"
#include "net/http/shared_client.h"
#include "settings/common_config_file.h"
#include "settings/game_dirs.h"
#include "settings/settings_file.h"

namespace fernwick::settings {
namespace fs = std::filesystem;
namespace {

struct HookSlot {
  std::mutex mutex;
  std::function<void(bool)> presence;
  std::function<void(bool)> telemetry;
};

HookSlot& hook_slot() {
  static HookSlot slot;
  return slot;
}

CommonConfigFile real_file() {
  return {[] { return settings::load_common_config(); },
          [](const CommonConfiguration& c) { settings::write_common_config_file(c); }};
}

// Canonicalising needs an existing path; when it fails, only the text is tidied, so a missing
// "/a/b/../c" becomes "/a/c".
fs::path canonical_or_given(const fs::path& p) {
  std::error_code ec;
  fs::path canonical = fs::canonical(p, ec);
  return ec ? p.lexically_normal() : canonical;
}

}  // namespace

Lazy<CommonConfigStore> COMMON_CONFIG;

CommonConfigStore::CommonConfigStore() : CommonConfigStore(real_file()) {}

// file_ is declared before record_, so its load function is ready when record_ is initialised; the
// member order must stay.
CommonConfigStore::CommonConfigStore(CommonConfigFile file)
    : file_(std::move(file)), record_(file_.load()) {}

CommonConfiguration CommonConfigStore::current() {
  std::lock_guard lock(mutex_);
  return record_;
}

// The caller holds mutex_. A failed write does not undo the change in record_.
std::optional<std::string> CommonConfigStore::write_locked() {
  try {
    file_.write(record_);
    return std::nullopt;
  } catch (const std::exception& e) {
    log::logger(kConfigLog).error("{}", e.what());
    return std::string(e.what());
  }
}

std::optional<std::string> CommonConfigStore::update_and_save(
    const std::function<void(CommonConfiguration&)>& fn) {
  std::lock_guard lock(mutex_);
  // fn must not call back into the store, since the mutex is not recursive.
  fn(record_);
  return write_locked();
}

std::optional<std::string> CommonConfigStore::apply(CommonConfiguration next,
                                                    const SettingsSaveHooks& hooks) {
  std::optional<std::string> failure;
  bool show_discord = false;
  bool enable_telemetry = false;
  {
    std::lock_guard lock(mutex_);
    next.window_size = record_.window_size;
    record_ = std::move(next);
    failure = write_locked();
    // Copied under the lock, so the hooks see this save's values even if another save follows at
    // once.
    show_discord = record_.show_discord;
    enable_telemetry = record_.enable_telemetry;
  }
  log::logger("config::common_config").debug("Show discord: {}", show_discord);
  if (hooks.presence) hooks.presence(show_discord);
  if (hooks.rebuild_http_client) hooks.rebuild_http_client();
  if (hooks.telemetry) hooks.telemetry(enable_telemetry);
  return failure;
}

void set_presence_hook(std::function<void(bool)> presence) {
  HookSlot& slot = hook_slot();
  std::lock_guard lock(slot.mutex);
  slot.presence = std::move(presence);
}

void set_telemetry_hook(std::function<void(bool)> telemetry) {
  HookSlot& slot = hook_slot();
  std::lock_guard lock(slot.mutex);
  slot.telemetry = std::move(telemetry);
}

CommonConfiguration current_common_config() { return COMMON_CONFIG->current(); }

std::optional<std::string> apply_common_config(CommonConfiguration next) {
  SettingsSaveHooks hooks;
  hooks.rebuild_http_client = [] { net::http::rebuild_http_client(); };
  {
    HookSlot& slot = hook_slot();
    // Copying lets the hooks run later without holding up the setters.
    std::lock_guard lock(slot.mutex);
    hooks.presence = slot.presence;
    hooks.telemetry = slot.telemetry;
  }
  return COMMON_CONFIG->apply(std::move(next), hooks);
}

bool probe_default_game_dir(const fs::path& folder) {
  const fs::path game_dir =
      COMMON_CONFIG->with([](const CommonConfiguration& c) { return default_game_dir(c); });
  const fs::path a = canonical_or_given(game_dir);
  const fs::path b = canonical_or_given(folder);
  // The four-iterator form also compares lengths, so "/a/b" does not match "/a/b/c".
  return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

}  // namespace fernwick::settings
