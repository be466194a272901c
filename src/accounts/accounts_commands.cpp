/*
 * Exposes the account list to the page as named commands. Each command has a coroutine that takes
 * its arguments, if any, as a struct, calls the shared AccountList and returns its result; the
 * Record specializations give the JSON names of the argument fields. The coroutines hold no state
 * and do no locking of their own, since the list locks inside each call. An AccountsError thrown
 * by the list is not caught here and leaves through the awaitable.
 */
#include "accounts/accounts_commands.h"

#include "accounts/account_list.h"
#include "accounts/records/page_view.h"
#include "command/frame.h"

namespace fernwick::accounts {
namespace {

struct NameArgs {
  std::string name;
};
struct UuidArgs {
  Uuid uuid;
};
struct RenameArgs {
  Uuid uuid;
  std::string new_name;
};
struct SelectArgs {
  // Without a value, select_profile falls back to the first account in the list.
  std::optional<Uuid> profile;
};
struct SwapArgs {
  std::uint64_t index1 = 0;
  std::uint64_t index2 = 0;
};

}  // namespace
}  // namespace fernwick::accounts

// The specializations name fernwick::serde::Record from global scope, so the accounts namespace is
// closed above and reopened below. They can still reach the argument structs in the unnamed
// namespace because they sit in the same translation unit.
template <>
struct fernwick::serde::Record<fernwick::accounts::NameArgs> {
  static constexpr std::string_view name = "NameArgs";
  static constexpr auto fields = std::tuple{field("name", &fernwick::accounts::NameArgs::name)};
};
template <>
struct fernwick::serde::Record<fernwick::accounts::UuidArgs> {
  static constexpr std::string_view name = "UuidArgs";
  static constexpr auto fields = std::tuple{field("uuid", &fernwick::accounts::UuidArgs::uuid)};
};
template <>
struct fernwick::serde::Record<fernwick::accounts::RenameArgs> {
  using T = fernwick::accounts::RenameArgs;
  static constexpr std::string_view name = "RenameArgs";
  static constexpr auto fields =
      std::tuple{field("uuid", &T::uuid), field("newName", &T::new_name)};
};
template <>
struct fernwick::serde::Record<fernwick::accounts::SelectArgs> {
  static constexpr std::string_view name = "SelectArgs";
  static constexpr auto fields =
      std::tuple{field("profile", &fernwick::accounts::SelectArgs::profile)};
};
template <>
struct fernwick::serde::Record<fernwick::accounts::SwapArgs> {
  using T = fernwick::accounts::SwapArgs;
  static constexpr std::string_view name = "SwapArgs";
  static constexpr auto fields =
      std::tuple{field("index1", &T::index1), field("index2", &T::index2)};
};

namespace fernwick::accounts {
namespace {

// PROFILES_CONFIG must have been filled before a command runs.
AccountList& list() { return PROFILES_CONFIG.get(); }

// Arguments are taken by value throughout, so the coroutine frame owns them however long it lives.
boost::asio::awaitable<bool> account_exist(NameArgs args) {
  co_return list().name_exists(args.name);
}

boost::asio::awaitable<void> add_free_account(NameArgs args) {
  list().add_free_account(std::move(args.name));
  co_return;
}

boost::asio::awaitable<std::vector<records::AccountView>> get_all_accounts() {
  co_return list().page_accounts();
}

boost::asio::awaitable<records::AccountView> get_current_profile() {
  // The list returns the full record, tokens included; page_view turns it into the form meant for
  // the page.
  co_return records::page_view(list().current_profile());
}

boost::asio::awaitable<void> remove_account(UuidArgs args) {
  (void)list().remove_account(args.uuid);
  co_return;
}

boost::asio::awaitable<void> rename_free_account(RenameArgs args) {
  list().rename_free_account(args.uuid, std::move(args.new_name));
  co_return;
}

boost::asio::awaitable<void> set_current_profile(SelectArgs args) {
  list().select_profile(args.profile);
  co_return;
}

boost::asio::awaitable<void> swap_accounts(SwapArgs args) {
  // Out-of-range indices are only logged by the list, so the command still completes normally.
  list().swap_accounts(args.index1, args.index2);
  co_return;
}

}  // namespace

// The strings are the names the page calls, so renaming one breaks its callers even though the
// code still compiles.
command::CommandTable accounts_commands() {
  return {
      command::task_command("account_exist", &account_exist),
      command::task_command("add_free_account", &add_free_account),
      command::task_command("get_all_accounts", &get_all_accounts),
      command::task_command("get_current_profile", &get_current_profile),
      command::task_command("remove_account", &remove_account),
      command::task_command("rename_free_account", &rename_free_account),
      command::task_command("set_current_profile", &set_current_profile),
      command::task_command("swap_accounts", &swap_accounts),
  };
}

}  // namespace fernwick::accounts
