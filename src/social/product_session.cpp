/*
 * Binds the two questions of ProductSession to the process-wide account objects. Both lambdas
 * capture nothing and look the objects up on each call.
 */
#include "social/product_session.h"

#include "accounts/account_list.h"
#include "accounts/service/product_account.h"

namespace fernwick::social {

ProductSession product_account_session() {
  return {
      []() -> boost::asio::awaitable<std::optional<std::string>> {
        co_return co_await accounts::service::FERNWICK_ACCOUNT.get().session().ensure_session();
      },
      [] { return accounts::PROFILES_CONFIG.get().find_fernwick().has_value(); },
  };
}

}  // namespace fernwick::social
