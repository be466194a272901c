#pragma once

#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "accounts/records/account_records.h"
#include "settings/secret_store.h"

namespace fernwick::accounts {

/// Marks a token value in profiles.json that stands for an entry of the secret store.
inline constexpr std::string_view kSecretReference = "fernwick-secret:";

/// profiles.json with its tokens kept in the secret store: the file (mode 0600) holds, in
/// place of every access and refresh token, a reference "fernwick-secret:<entry>". A token
/// found in clear (a file written before) is read as the token and moved into the store at
/// once. Entries of accounts that are gone are removed at the next save.
class ProfilesFile {
 public:
  ProfilesFile(std::filesystem::path path, settings::SecretStore& secrets);

  /// The load rule of the settings files (missing: a generated offline account, written back;
  /// unreadable: reported, kept aside at the next save, defaults in memory).
  records::ProfilesConfiguration load();

  /// Stores changed tokens, writes the file without them, removes unreferenced entries.
  /// Throws fernwick::Error with the failure's text; the file keeps its content then.
  void save(const records::ProfilesConfiguration& configuration);

 private:
  records::ProfilesConfiguration parse(std::string_view text);
  std::string reference(const std::string& entry, const std::string& token);
  void resolve(std::string& token);

  std::filesystem::path path_;
  settings::SecretStore& secrets_;
  std::mutex mutex_;
  std::map<std::string, std::string> stored_;  ///< entry -> token the store holds
  std::set<std::string> unresolved_;           ///< entries the store could not give at load
  std::set<std::string> referenced_;           ///< entries of the configuration being written
  bool found_clear_token_ = false;
};

/// One offline account made by generate_free_profile, current.
records::ProfilesConfiguration default_profiles_configuration();

}  // namespace fernwick::accounts
