/*
 * Loads and saves the account configuration, exchanging token texts for secret store references on
 * the way. Loading resolves each reference into its token and may save at once; saving works on a
 * copy, puts changed tokens into the store, writes the file and then drops entries no longer
 * referenced. The maps of known and unresolved entries carry over from load to save, so that
 * unchanged tokens are not stored again and unreadable ones are not overwritten. One mutex guards
 * this state.
 */
#include "accounts/profiles_file.h"

#include <fmt/format.h>

#include "accounts/account_list_log.h"
#include "accounts/log_targets.h"
#include "accounts/offline/free_profile.h"
#include "core/log.h"
#include "serde/json.h"
#include "settings/settings_file.h"

namespace fernwick::accounts {
namespace {

namespace fs = std::filesystem;

// The id keeps the entries of different accounts apart, the field those of one account, as in
// "account-<id>-session_access".
std::string entry_name(const records::Uuid& id, std::string_view field) {
  return fmt::format("account-{}-{}", id.to_string(), field);
}

/// Calls `fn(entry, token)` for every token text of the configuration.
template <class Config, class Fn>
void for_each_token(Config& configuration, Fn&& fn) {
  // The callback gets a reference to the text itself, so it can replace a token in place. Offline
  // accounts match neither branch and are skipped.
  for (auto& account : configuration.accounts) {
    if (auto* microsoft = std::get_if<records::MicrosoftProfile>(&account)) {
      fn(entry_name(microsoft->unique_id, "minecraft_access"),
         microsoft->minecraft_token.access_token);
      fn(entry_name(microsoft->unique_id, "microsoft_access"),
         microsoft->microsoft_token.access_token);
      fn(entry_name(microsoft->unique_id, "microsoft_refresh"),
         microsoft->microsoft_token.refresh_token);
    } else if (auto* product = std::get_if<records::FernwickProfile>(&account)) {
      // An absent session token is not visited, so it gets no reference and its former entry is
      // removed by the next save.
      if (product->session.access_token) {
        fn(entry_name(product->unique_id, "session_access"), *product->session.access_token);
      }
      if (product->session.refresh_token) {
        fn(entry_name(product->unique_id, "session_refresh"), *product->session.refresh_token);
      }
    }
  }
}

}  // namespace

records::ProfilesConfiguration default_profiles_configuration() {
  records::ProfilesConfiguration configuration;
  auto account = offline::generate_free_profile();
  // The id must be read before the account is moved into the list.
  configuration.current_profile = account.unique_id;
  configuration.accounts.emplace_back(std::move(account));
  return configuration;
}

ProfilesFile::ProfilesFile(fs::path path, settings::SecretStore& secrets)
    : path_(std::move(path)), secrets_(secrets) {}

// Replaces a reference by its token. Text without the prefix, even an empty one, is kept as it is
// and makes load write the file back. The caller holds the mutex.
void ProfilesFile::resolve(std::string& token) {
  if (!token.starts_with(kSecretReference)) {
    found_clear_token_ = true;
    return;
  }
  const std::string referenced = token.substr(kSecretReference.size());
  // Cleared before the lookup, so that a failed one leaves an empty token and not the reference
  // text.
  token.clear();
  try {
    if (auto value = secrets_.load(referenced)) {
      token = std::move(*value);
      stored_[referenced] = token;
      return;
    }
    account_list_log().warn(
        "profiles: the secret store holds no {}; the account needs a new sign-in", referenced);
  } catch (const std::exception& failure) {
    account_list_log().error("profiles: could not read {} from the {}: {}", referenced,
                             secrets_.kind(), failure.what());
  }
  // Reached when the entry is missing and when reading it failed. It lets the next save keep the
  // reference.
  unresolved_.insert(referenced);
}

records::ProfilesConfiguration ProfilesFile::parse(std::string_view text) {
  auto configuration = serde::from_json<records::ProfilesConfiguration>(text);
  for_each_token(configuration, [&](const std::string&, std::string& token) { resolve(token); });
  return configuration;
}

records::ProfilesConfiguration ProfilesFile::load() {
  std::unique_lock lock(mutex_);
  found_clear_token_ = false;
  auto configuration = settings::load_settings_file(
      path_, [&](std::string_view text) { return parse(text); },
      [] { return default_profiles_configuration(); },
      [&](const records::ProfilesConfiguration&) {});
  // A missing file is written as well, since the generated account would otherwise get another id
  // at the next start.
  const bool write_back = found_clear_token_ || !fs::exists(path_);
  // save locks the same mutex, which is not recursive, so holding it here would deadlock.
  lock.unlock();
  if (write_back) {
    try {
      save(configuration);
    } catch (const std::exception& failure) {
      // A failed write-back is only logged; the configuration in memory is still returned.
      log::logger(settings::kConfigLog).error("{}", failure.what());
    }
  }
  return configuration;
}

std::string ProfilesFile::reference(const std::string& entry, const std::string& token) {
  referenced_.insert(entry);
  // An empty token whose entry could not be read is not a change: the reference stays, and the
  // store is not overwritten with an empty text.
  if (token.empty() && unresolved_.contains(entry)) return std::string(kSecretReference) + entry;
  const auto known = stored_.find(entry);
  if (known == stored_.end() || known->second != token) {
    // The store comes first: if it throws, the map still has the old value and the next save tries
    // again.
    secrets_.store(entry, token);
    stored_[entry] = token;
    unresolved_.erase(entry);
  }
  return std::string(kSecretReference) + entry;
}

void ProfilesFile::save(const records::ProfilesConfiguration& configuration) {
  std::lock_guard lock(mutex_);
  // The references go into this copy, so the caller's configuration keeps its real tokens.
  records::ProfilesConfiguration on_disk = configuration;
  referenced_.clear();
  for_each_token(on_disk, [&](const std::string& entry, std::string& token) {
    token = reference(entry, token);
  });
  // Written after the tokens are stored and before old entries are removed, so a failed write
  // leaves the entries that the old file names in place.
  settings::write_settings_text(path_, serde::to_json(on_disk));
  std::error_code ignored;
  fs::permissions(path_, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace,
                  ignored);
  for (auto it = stored_.begin(); it != stored_.end();) {
    if (referenced_.contains(it->first)) {
      ++it;
      continue;
    }
    try {
      secrets_.remove(it->first);
      it = stored_.erase(it);
    } catch (const std::exception& failure) {
      account_list_log().warn("profiles: could not remove {} from the {}: {}", it->first,
                              secrets_.kind(), failure.what());
      // The entry stays in the map, so the next save tries to remove it again.
      ++it;
    }
  }
}

}  // namespace fernwick::accounts
