/*
 * Keeps the installation list and the id of the current installation in memory as config_, guarded
 * by mutex_, and gives callers copies of the records. load has to fill config_ first: until then
 * find and list come back empty, while set_current, swap, update and modify throw. A change is
 * made under the lock and then handed to the context's save callback as the whole configuration.
 * Methods ending in _locked take no lock themselves; they rely on the caller holding it and on
 * config_ being set.
 */
#include "installations/registry/installation_service.h"

#include <algorithm>
#include <system_error>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "core/log.h"
#include "installations/registry/content_counts.h"
#include "installations/registry/folder_id.h"
#include "installations/registry/installation_dirs.h"
#include "installations/registry/installation_error.h"
#include "installations/registry/installation_log.h"
#include "installations/registry/record_rules.h"
#include "serde/json.h"
#include "util/text/utf8.h"

namespace fernwick::installations::registry {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view kNotInitialized = "Installations config not initialized";

// One template serves both const and mutable configurations, and the pointer returned is const to
// match. It points into the vector, so it holds only while the lock is held and no installation is
// added or erased.
template <class Config>
auto* find_in(Config& config, std::string_view id) {
  const auto it = std::ranges::find(config.installations, id, &Installation::id);
  return it == config.installations.end() ? nullptr : &*it;
}

}  // namespace

InstallationService::InstallationService(InstallationContext context)
    : context_(std::move(context)) {}

bool InstallationService::load(InstallationConfiguration config, bool lacks_default) {
  std::lock_guard lock(mutex_);
  // The first configuration loaded wins; a later call changes nothing and returns false.
  if (config_) return false;
  config_ = std::move(config);
  lacks_default_ = lacks_default;
  return true;
}

void InstallationService::build_missing_default() {
  std::string made;
  {
    std::lock_guard lock(mutex_);
    if (!config_ || !lacks_default_) return;
    std::optional<InstallationConfiguration> fresh = default_config();
    // With no release known yet the flag stays set, so a later call can try again.
    if (!fresh) return;
    lacks_default_ = false;
    // Something was added in the meantime, so the default is no longer wanted. The flag is already
    // cleared and later calls stop at the first test.
    if (!config_->installations.empty() || !config_->current_installation.empty()) return;
    try {
      // default_config returns either nothing or exactly one installation, so front() has an
      // element. Failing to prepare its files is logged and the default is still adopted.
      create_installation_files(fresh->installations.front(), context_);
    } catch (const Error& e) {
      installation_log().error("Failed to create installation files: {}", e.what());
    }
    config_ = std::move(*fresh);
    made = config_->current_installation;
    save_locked();
  }
  emit("installation:created", made);
}

bool InstallationService::is_loaded() const {
  std::lock_guard lock(mutex_);
  return config_.has_value();
}

// The release serves as id, name and version at once, and as the current id: for release "1.21"
// the list holds one installation "1.21" and current_installation is "1.21". Nothing is stored or
// written here.
std::optional<InstallationConfiguration> InstallationService::default_config() const {
  const std::optional<std::string> release =
      context_.latest_release ? context_.latest_release() : std::nullopt;
  if (!release) return std::nullopt;
  InstallationConfiguration config;
  config.installations.push_back(new_installation(*release, *release, context_));
  config.current_installation = *release;
  return config;
}

void InstallationService::save_locked() const {
  if (context_.save) context_.save(*config_);
}

void InstallationService::emit(std::string_view event, const std::string& id) const {
  // The id travels as a JSON string, so abc is sent with its quotes as "abc".
  if (context_.emit) context_.emit(event, serde::to_json(id));
}

std::optional<Installation> InstallationService::find(std::string_view id) const {
  std::lock_guard lock(mutex_);
  if (!config_) return std::nullopt;
  // A copy, so that the caller can go on using it after the lock is released, even if the record
  // is changed or removed.
  if (const Installation* found = find_in(*config_, id)) return *found;
  return std::nullopt;
}

std::vector<Installation> InstallationService::list() {
  std::lock_guard lock(mutex_);
  if (!config_) {
    installation_log().error("{}", kNotInitialized);
    return {};
  }
  // Counts of zero read as not yet counted, so an empty installation is counted on every list;
  // a list that counted any installation is saved.
  bool counted = false;
  for (Installation& installation : config_->installations) {
    if (!counts_unset(installation)) continue;
    count_contents(installation, installation_game_dir(installation, context_));
    counted = true;
  }
  if (counted) save_locked();
  return config_->installations;
}

std::optional<InstallationConfiguration> InstallationService::snapshot() const {
  std::lock_guard lock(mutex_);
  return config_;
}

Installation InstallationService::current() const {
  {
    std::lock_guard lock(mutex_);
    if (!config_) {
      installation_log().error("{}", kNotInitialized);
    } else if (const Installation* found = find_in(*config_, config_->current_installation)) {
      return *found;
    }
  }
  // Reached when nothing is loaded or the current id matches no installation. The default is built
  // for this answer alone and is not added to the list, so a later find by its id can still come
  // back empty.
  std::optional<InstallationConfiguration> fallback = default_config();
  if (!fallback) throw InstallationError("Version repository not initialized");
  return std::move(fallback->installations.front());
}

void InstallationService::set_current(const std::string& id) {
  {
    std::lock_guard lock(mutex_);
    if (!config_) throw InstallationError(std::string(kNotInitialized));
    // Choosing the current id again returns before the lookup, without a save or an event.
    if (config_->current_installation == id) return;
    if (find_in(*config_, id) == nullptr) throw InstallationError("Installation not found");
    config_->current_installation = id;
    save_locked();
  }
  // Sent after the block above has released the lock, and only when the current installation
  // really changed.
  emit("installation:current", id);
}

void InstallationService::swap(std::uint64_t index1, std::uint64_t index2) {
  std::lock_guard lock(mutex_);
  if (!config_) throw InstallationError(std::string(kNotInitialized));
  auto& list = config_->installations;
  // Both indexes are checked before anything moves, so a bad second index leaves the order as it
  // was. With three installations, 0 to 2 pass and 3 throws.
  for (std::uint64_t index : {index1, index2}) {
    if (index >= list.size()) {
      throw InstallationError(fmt::format("Installation index {} is out of range", index));
    }
  }
  std::swap(list[index1], list[index2]);
  save_locked();
}

void InstallationService::update(Installation installation) {
  settle_values(installation, OnBrokenValue::kRefuse);
  std::lock_guard lock(mutex_);
  if (!config_) throw InstallationError(std::string(kNotInitialized));
  // Derived afresh from the version, so whatever type the caller sent is replaced.
  installation.version_type = version_type_of(installation.version, context_);
  // The id is the key of the lookup and therefore stays the same; the rest of the stored record is
  // replaced by the caller's, not merged with it.
  Installation* stored = find_in(*config_, installation.id);
  if (stored == nullptr) throw InstallationError("Installation not found");
  *stored = std::move(installation);
  save_locked();
}

Installation InstallationService::update_for_modpack(
    std::string_view id, const std::string& version, const std::string& version_id,
    const std::optional<std::string>& version_number, const std::optional<Modloader>& modloader) {
  std::lock_guard lock(mutex_);
  if (!config_) throw InstallationError(std::string(kNotInitialized));
  Installation* stored = find_in(*config_, id);
  if (stored == nullptr) throw InstallationError("Installation not found");
  stored->version = version;
  stored->version_type = version_type_of(version, context_);
  // Assigned even when absent: an update without a loader clears the one stored before.
  stored->modloader = modloader;
  // Only an existing link is brought up to date; an installation without one does not gain it
  // here.
  if (stored->linked_modpack) {
    stored->linked_modpack->version_id = version_id;
    stored->linked_modpack->version_number = version_number;
  }
  save_locked();
  return *stored;
}

Installation InstallationService::modify(std::string_view id,
                                         const std::function<void(Installation&)>& change) {
  std::lock_guard lock(mutex_);
  if (!config_) throw InstallationError(std::string(kNotInitialized));
  Installation* stored = find_in(*config_, id);
  if (stored == nullptr) throw InstallationError("Installation not found");
  // Works on the stored record itself while the lock is held, so other calls wait until it
  // returns. Unlike in update, version_type is not derived again: a change of version has to set
  // it too.
  change(*stored);
  const Installation changed = *stored;
  save_locked();
  return changed;
}

void InstallationService::set_content_count(std::string_view id, std::string_view key,
                                            std::uint64_t count) {
  std::lock_guard lock(mutex_);
  if (!config_) return;
  // An unknown id or key changes no count and is not reported to the caller.
  if (Installation* stored = find_in(*config_, id)) {
    if (key == "mods") stored->mods_count = count;
    if (key == "resource_packs") stored->resource_packs_count = count;
    if (key == "shader_packs") stored->shader_packs_count = count;
    if (key == "worlds") stored->worlds_count = count;
  }
  save_locked();
}

// Starts from the installation's own game directory or else its name, and has unique_folder_id
// test candidates with the lambda below. An id is taken when a record uses it or, with
// avoid_folders, when an entry of that name lies in the installations folder. The lock must stay
// held until the record is stored, or another call could choose the same id.
std::string InstallationService::take_id_locked(const Installation& installation,
                                                bool avoid_folders) const {
  const std::string base = folder_id_base(installation.game_directory ? *installation.game_directory
                                                                      : installation.name);
  const fs::path folder = context_.installations_dir ? context_.installations_dir() : fs::path();
  return unique_folder_id(base, [&](std::string_view id) {
    for (const Installation& other : config_->installations) {
      if (other.id == id) return true;
    }
    std::error_code ec;
    // The status is that of the entry itself, so even a link to nowhere makes the name count as
    // taken.
    return avoid_folders && fs::exists(fs::symlink_status(folder / id, ec));
  });
}

void InstallationService::prepare_default_game_dir() const {
  if (!context_.default_game_dir) return;
  std::error_code ec;
  fs::create_directories(context_.default_game_dir(), ec);
  // Only logged: callers carry on without the folder.
  if (ec) installation_log().error("Failed to create minecraft directory: {}", ec.message());
}

Installation InstallationService::create(Installation installation) {
  settle_values(installation, OnBrokenValue::kRefuse);
  prepare_default_game_dir();
  settle_name(installation);
  std::lock_guard lock(mutex_);
  if (!config_) {
    installation_log().error("{}", kNotInitialized);
    // The record comes back with its values settled but without a new id, and it is in no list;
    // nothing is thrown.
    return installation;
  }
  // Folders are not avoided here: if one with the chosen id already exists, the new installation
  // uses it and its present files are kept. adopt_locked_if passes true, because it moves a
  // finished folder to that name.
  installation.id = take_id_locked(installation, false);
  return store_locked(std::move(installation));
}

// The shared last step of create and adopt_locked_if, which have set the id by now. A failure to
// prepare the files is logged and the installation is stored regardless. The event goes out after
// the save but, unlike in set_current, with the caller's lock still held, so the emit callback
// runs inside it.
Installation InstallationService::store_locked(Installation installation) {
  try {
    create_installation_files(installation, context_);
  } catch (const Error& e) {
    installation_log().error("Failed to create installation files: {}", e.what());
  }
  installation.version_type = version_type_of(installation.version, context_);
  config_->installations.push_back(installation);
  save_locked();
  emit("installation:created", installation.id);
  return installation;
}

}  // namespace fernwick::installations::registry
