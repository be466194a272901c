#pragma once

#include <functional>
#include <optional>
#include <string>

#include "accounts/account_list.h"
#include "accounts/service/service_sign_in.h"
#include "accounts/service/session_policy.h"
#include "core/set_once.h"

namespace fernwick::accounts::service {

/// What the product account needs of the rest of the launcher; the wiring fills it.
struct ProductSetup {
  std::function<std::string()> auth_base_url;
  decltype(ServiceSignIn::Dependencies::open_url) open_url;
  /// Tells the co-op part and the page (fernwick:changed) that the product account changed.
  std::function<void(const std::optional<FernwickAccount>&)> announce_change;
  /// Tells the page the address of a waiting sign-in.
  std::function<void(const SignInAddress&)> show_address;
};

/// The product account of the running launcher: its session policy and its browser sign-in.
class ProductAccount {
 public:
  ProductAccount(accounts::AccountList& accounts, ProductSetup setup);

  SessionPolicy& session() { return session_; }
  ServiceSignIn& sign_in() { return sign_in_; }

 private:
  ProductSetup setup_;
  SessionPolicy session_;
  ServiceSignIn sign_in_;
};

inline constinit SetOnce<ProductAccount> FERNWICK_ACCOUNT{"Fernwick account not initialized",
                                                          "FERNWICK_ACCOUNT already initialized"};

}  // namespace fernwick::accounts::service
