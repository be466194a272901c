#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "accounts/list/account_list.h"
#include "accounts/list/microsoft_refresh.h"
#include "accounts/microsoft/endpoints.h"
#include "accounts/microsoft/sign_in.h"
#include "accounts/service/service_sign_in.h"
#include "accounts/service/session_policy.h"
#include "core/set_once.h"

namespace fernwick::accounts::commands {

/// What the accounts need of the rest of the launcher; the start-up wiring fills it.
struct AccountsSetup {
  records::ProfilesConfiguration configuration;
  list::SaveConfiguration save;
  /// The road of profile events to the page (may be null: events are dropped).
  EventSink* events = nullptr;
  microsoft::MicrosoftEndpoints endpoints;
  std::function<std::string()> microsoft_client_id;
  std::function<std::string()> auth_base_url;
  std::function<void(const std::string& url)> open_url;
  /// Shows the main window on its accounts page (the Microsoft sign-in completion).
  std::function<void()> bring_to_front;
  std::function<void(const std::optional<service::FernwickAccount>&)> announce_fernwick_change;
  /// Forgets the cached head and texture images of a player (id text, user name if known).
  std::function<void(const std::string& id, const std::optional<std::string>& username)> purge_skin_cache;
  /// The image of a skin library entry; throws with the library's text.
  std::function<std::filesystem::path(const std::string& skin_id)> saved_skin_path;
};

/// The accounts of the running launcher: the list (PROFILES_CONFIG) and the services that
/// work on it.
class Accounts {
 public:
  explicit Accounts(AccountsSetup setup);

  list::AccountList& list() { return list_; }
  list::MicrosoftRefresh& microsoft_refresh() { return refresh_; }
  microsoft::MicrosoftSignIn& microsoft_sign_in() { return sign_in_; }
  service::SessionPolicy& session() { return session_; }
  service::ServiceSignIn& service_sign_in() { return service_sign_in_; }
  [[nodiscard]] const AccountsSetup& setup() const { return setup_; }

  /// Drops the cached skin images of the account with this id.
  void purge_account_skin_cache(const records::Uuid& id);

 private:
  AccountsSetup setup_;
  list::AccountList list_;
  list::MicrosoftRefresh refresh_;
  microsoft::MicrosoftSignIn sign_in_;
  service::SessionPolicy session_;
  service::ServiceSignIn service_sign_in_;
};

/// The process-wide accounts, filled once at start before the shell runs.
inline constinit SetOnce<Accounts> PROFILES_CONFIG{"Profiles config not initialized",
                                                   "PROFILES_CONFIG already initialized"};

}  // namespace fernwick::accounts::commands
