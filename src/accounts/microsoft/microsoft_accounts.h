#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "accounts/account_list.h"
#include "accounts/microsoft/endpoints.h"
#include "accounts/microsoft/microsoft_refresh.h"
#include "accounts/microsoft/sign_in.h"
#include "core/set_once.h"

namespace fernwick::accounts::microsoft {

/// What the Microsoft accounts need of the rest of the launcher; the wiring fills it.
struct MicrosoftSetup {
  MicrosoftEndpoints endpoints;
  std::function<std::string()> client_id;
  /// Shows the main window on its accounts page; throws with the window system's text.
  std::function<void()> bring_to_front;
  /// Forgets the cached head and texture images of a player (id text, user name if known).
  std::function<void(const std::string& id, const std::optional<std::string>& username)>
      purge_skin_cache;
  /// The image of a skin library entry; throws with the library's text.
  std::function<std::filesystem::path(const std::string& skin_id)> saved_skin_path;
};

/// The Microsoft accounts of the running launcher: their token refresh and their sign-in.
class MicrosoftAccounts {
 public:
  MicrosoftAccounts(accounts::AccountList& accounts, MicrosoftSetup setup);

  MicrosoftRefresh& refresh() { return refresh_; }
  MicrosoftSignIn& sign_in() { return sign_in_; }
  [[nodiscard]] const MicrosoftSetup& setup() const { return setup_; }

  /// Drops the cached skin images of the account with this id.
  void purge_account_skin_cache(const records::Uuid& id);

 private:
  accounts::AccountList& accounts_;
  MicrosoftSetup setup_;
  MicrosoftRefresh refresh_;
  MicrosoftSignIn sign_in_;
};

inline constinit SetOnce<MicrosoftAccounts> MICROSOFT_ACCOUNTS{
    "Microsoft accounts not initialized", "MICROSOFT_ACCOUNTS already initialized"};

}  // namespace fernwick::accounts::microsoft
