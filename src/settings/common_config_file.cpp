#include "settings/common_config_file.h"

#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "core/log.h"
#include "serde/json.h"
#include "settings/common_configuration.h"
#include "settings/config_log.h"
#include "settings/crash_report_endpoint.h"
#include "settings/game_dirs.h"
#include "settings/put_off_update.h"
#include "settings/secret_store.h"
#include "settings/settings_file.h"
#include "util/file/data_dirs.h"

namespace fernwick::settings {
namespace fs = std::filesystem;
namespace {

// The three secret members, addressed through the record.
std::optional<std::string>& proxy_password(CommonConfiguration& c) {
  return c.network_settings.proxy_settings.password;
}
std::optional<std::string>& modrinth_key(CommonConfiguration& c) {
  return c.network_settings.modrinth_api_key;
}
std::optional<std::string>& curseforge_key(CommonConfiguration& c) {
  return c.network_settings.curseforge_api_key;
}

struct Secret {
  std::string_view entry;
  std::optional<std::string>& (*member)(CommonConfiguration&);
};

constexpr Secret kSecrets[] = {
    {kProxyPasswordEntry, &proxy_password},
    {kModrinthApiKeyEntry, &modrinth_key},
    {kCurseForgeApiKeyEntry, &curseforge_key},
};

// Entries whose read failed at load, per settings file. Their members are none in memory only
// because the storage could not answer, so a later save keeps the stored value instead of
// taking the none for "cleared" and deleting it.
struct UnreadSecrets {
  std::mutex mutex;
  std::set<std::pair<fs::path, std::string>> entries;
};

UnreadSecrets& unread_secrets() {
  static UnreadSecrets unread;
  return unread;
}

void mark_unread(const fs::path& path, std::string_view entry, bool unread) {
  UnreadSecrets& u = unread_secrets();
  std::lock_guard lock(u.mutex);
  if (unread) {
    u.entries.emplace(path, entry);
  } else {
    u.entries.erase({path, std::string(entry)});
  }
}

bool is_unread(const fs::path& path, std::string_view entry) {
  UnreadSecrets& u = unread_secrets();
  std::lock_guard lock(u.mutex);
  return u.entries.contains({path, std::string(entry)});
}

void fill_secrets(const fs::path& path, CommonConfiguration& config, SecretStore& secrets) {
  for (const Secret& s : kSecrets) {
    std::optional<std::string>& value = s.member(config);
    if (value) continue;  // a plain value of an older file moves into the storage at the next save
    try {
      value = secrets.load(s.entry);
      mark_unread(path, s.entry, false);
    } catch (const std::exception& e) {
      config_log().error("Failed to read secret {}: {}", s.entry, e.what());
      mark_unread(path, s.entry, true);
    }
  }
}

// A secret entry changed by a save, with what it held before; `known` is false when the
// storage could not say (a locked keyring still takes writes), and then nothing is put back.
struct ChangedSecret {
  const Secret* secret;
  bool known = false;
  std::optional<std::string> before;
};

// Puts back what a failed save changed, newest first. A failure here is only logged: the
// save's own failure is what the caller hears.
void roll_back(const fs::path& path, const std::vector<ChangedSecret>& changed,
               SecretStore& secrets) {
  for (auto it = changed.rbegin(); it != changed.rend(); ++it) {
    if (!it->known) continue;
    try {
      if (it->before) {
        secrets.store(it->secret->entry, *it->before);
      } else {
        secrets.remove(it->secret->entry);
      }
    } catch (const std::exception& e) {
      config_log().error("Failed to restore secret {} of {}: {}", it->secret->entry, path.string(),
                         e.what());
    }
  }
}

// Stores the present secrets and removes the entries of absent ones (an entry that could not
// be read at load is left alone while its member stays none), then writes the file. The
// secrets and the file change together: when a step fails, the entries already changed get
// their earlier values back and the failure is thrown.
void write_with_secrets(const fs::path& path, CommonConfiguration in_file, SecretStore& secrets) {
  std::vector<ChangedSecret> changed;
  try {
    for (const Secret& s : kSecrets) {
      std::optional<std::string>& value = s.member(in_file);
      if (value || !is_unread(path, s.entry)) {
        ChangedSecret change{&s};
        try {
          change.before = secrets.load(s.entry);
          change.known = true;
        } catch (const std::exception&) {
        }
        if (!change.known || change.before != value) {
          changed.push_back(std::move(change));
          if (value) {
            secrets.store(s.entry, *value);
          } else {
            secrets.remove(s.entry);
          }
        }
        mark_unread(path, s.entry, false);
      }
      value.reset();
    }
  } catch (const std::exception& e) {
    roll_back(path, changed, secrets);
    throw SettingsFileError(fmt::format("Failed to write {}: {}", path.string(), e.what()));
  }
  try {
    write_settings_text(path, serde::to_json(in_file));
  } catch (const std::exception&) {
    roll_back(path, changed, secrets);
    throw;
  }
}

void save(const fs::path& path, const CommonConfiguration& config, SecretStore& secrets) {
  try {
    write_with_secrets(path, config, secrets);
  } catch (const std::exception& e) {
    config_log().error("{}", e.what());
  }
}

// Moves the settings an older common.json held under `network_settings` into their own files
// (the crash-report endpoint, the update the player put off) and answers whether common.json is
// to be written again without them: not while one of those files could not be written, so that
// its key stays for the next start (the files written meanwhile win then).
bool adopt_moved_settings(const fs::path& path, std::string_view text) {
  bool held = false;
  bool failed = false;
  const auto adopt = [&](bool (*move)(std::string_view, const fs::path&), const fs::path& file) {
    try {
      held |= move(text, file);
    } catch (const std::exception& e) {
      config_log().error("{}", e.what());
      failed = true;
    }
  };
  adopt(&adopt_legacy_crash_report_endpoint, crash_report_endpoint_file_path(path));
  adopt(&adopt_legacy_put_off_update, put_off_update_file_path(path));
  return held && !failed;
}

}  // namespace

CommonConfiguration load_common_config(const fs::path& path, SecretStore& secrets) {
  bool held_moved_settings = false;
  auto loaded = load_settings_file(
      path,
      [&](std::string_view text) {
        auto config = serde::from_json<CommonConfiguration>(text);
        if (auto why = leave_out_unusable_server(config.minecraft_settings))
          config_log().warn("Not loading connect_to_server of {}: {}", path.string(), *why);
        fill_secrets(path, config, secrets);
        held_moved_settings = adopt_moved_settings(path, text);
        return config;
      },
      // The defaults of a missing or unreadable file keep the stored secrets, so the next save
      // does not delete them.
      [&] {
        auto config = default_common_config();
        fill_secrets(path, config, secrets);
        return config;
      },
      [&](const CommonConfiguration& config) { save(path, config, secrets); });
  // Written again without the keys an older version kept there.
  if (held_moved_settings) save(path, loaded, secrets);
  return loaded;
}

void write_common_config_file(const fs::path& path, const CommonConfiguration& config,
                              SecretStore& secrets) {
  write_with_secrets(path, config, secrets);
}

SecretStore& settings_secret_store() {
  static const std::unique_ptr<SecretStore> store = [] {
    auto opened = open_secret_store(util::file::data_dirs().data_dir);
    config_log().info("Settings secrets are kept in the {}", opened->kind());
    return opened;
  }();
  return *store;
}

CommonConfiguration load_common_config() {
  return load_common_config(common_config_file_path(), settings_secret_store());
}

void write_common_config_file(const CommonConfiguration& config) {
  write_common_config_file(common_config_file_path(), config, settings_secret_store());
}

void save_common_config_file(const CommonConfiguration& config) {
  try {
    write_common_config_file(config);
  } catch (const std::exception& e) {
    config_log().error("{}", e.what());
  }
}

}  // namespace fernwick::settings
