/*
 * Answers the page's account commands by taking their arguments, calling the process-wide accounts
 * and handing back the result. Serde records fix the argument keys, and the table at the end ties
 * each command name to its coroutine. List commands go straight to the account list. Skin and cape
 * commands first obtain a fresh Microsoft token, then call the game services, and those that
 * change something purge the cached images last. PROFILES_CONFIG must be filled before a command
 * runs.
 */
#include "accounts/commands/accounts_commands.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include <fmt/format.h>

#include "accounts/commands/accounts.h"
#include "accounts/microsoft/profile_textures.h"
#include "accounts/records/page_view.h"
#include "core/runtime.h"
#include "main/command/frame.h"
#include "util/file/file_name.h"

namespace fernwick::accounts::commands {
namespace {

using records::Uuid;

// Argument structs reach the coroutines by value, so they live in the coroutine frame and survive
// each suspension.
struct NameArgs {
  std::string name;
};
struct UuidArgs {
  Uuid uuid;
};
struct RemoveArgs {
  Uuid uuid;
  command::AppHandle app;
};
struct RenameArgs {
  Uuid uuid;
  std::string new_name;
};
// An empty profile goes to select_profile as it is; app supplies the sink for the same call.
struct SelectArgs {
  std::optional<Uuid> profile;
  command::AppHandle app;
};
// The handler passes both indexes on unchanged, so their range is for swap_accounts to judge.
struct SwapArgs {
  std::uint64_t index1 = 0;
  std::uint64_t index2 = 0;
};
struct SetSkinArgs {
  Uuid uuid;
  std::string skin;
  std::string variant;
};
struct UploadSkinArgs {
  Uuid uuid;
  std::string file_path;
  std::string variant;
};
struct SavedSkinArgs {
  Uuid uuid;
  std::string skin_id;
  std::string variant;
};
struct CapeArgs {
  Uuid uuid;
  std::optional<std::string> cape_id;
};

}  // namespace
}  // namespace fernwick::accounts::commands

namespace cmd = fernwick::accounts::commands;

// The specialisations must stand outside the unnamed namespace, in a scope that encloses serde.
// cmd:: still finds the structs, because members of an unnamed namespace are visible in the
// namespace around it.
template <>
struct fernwick::serde::Record<cmd::NameArgs> {
  static constexpr std::string_view name = "NameArgs";
  static constexpr auto fields = std::tuple{field("name", &cmd::NameArgs::name)};
};
template <>
struct fernwick::serde::Record<cmd::UuidArgs> {
  static constexpr std::string_view name = "UuidArgs";
  static constexpr auto fields = std::tuple{field("uuid", &cmd::UuidArgs::uuid)};
};
template <>
struct fernwick::serde::Record<cmd::RemoveArgs> {
  static constexpr std::string_view name = "RemoveArgs";
  static constexpr auto fields = std::tuple{field("uuid", &cmd::RemoveArgs::uuid), field("app", &cmd::RemoveArgs::app)};
};
template <>
struct fernwick::serde::Record<cmd::RenameArgs> {
  // The quoted text of a field is the key of the argument, here newName for the member new_name;
  // renaming the member alone changes nothing for the page.
  static constexpr std::string_view name = "RenameArgs";
  static constexpr auto fields =
      std::tuple{field("uuid", &cmd::RenameArgs::uuid), field("newName", &cmd::RenameArgs::new_name)};
};
template <>
struct fernwick::serde::Record<cmd::SelectArgs> {
  static constexpr std::string_view name = "SelectArgs";
  static constexpr auto fields =
      std::tuple{field("profile", &cmd::SelectArgs::profile), field("app", &cmd::SelectArgs::app)};
};
template <>
struct fernwick::serde::Record<cmd::SwapArgs> {
  static constexpr std::string_view name = "SwapArgs";
  static constexpr auto fields =
      std::tuple{field("index1", &cmd::SwapArgs::index1), field("index2", &cmd::SwapArgs::index2)};
};
template <>
struct fernwick::serde::Record<cmd::SetSkinArgs> {
  static constexpr std::string_view name = "SetSkinArgs";
  static constexpr auto fields = std::tuple{field("uuid", &cmd::SetSkinArgs::uuid), field("skin", &cmd::SetSkinArgs::skin),
                                            field("variant", &cmd::SetSkinArgs::variant)};
};
template <>
struct fernwick::serde::Record<cmd::UploadSkinArgs> {
  static constexpr std::string_view name = "UploadSkinArgs";
  static constexpr auto fields =
      std::tuple{field("uuid", &cmd::UploadSkinArgs::uuid), field("filePath", &cmd::UploadSkinArgs::file_path),
                 field("variant", &cmd::UploadSkinArgs::variant)};
};
template <>
struct fernwick::serde::Record<cmd::SavedSkinArgs> {
  static constexpr std::string_view name = "SavedSkinArgs";
  static constexpr auto fields =
      std::tuple{field("uuid", &cmd::SavedSkinArgs::uuid), field("skinId", &cmd::SavedSkinArgs::skin_id),
                 field("variant", &cmd::SavedSkinArgs::variant)};
};
template <>
struct fernwick::serde::Record<cmd::CapeArgs> {
  static constexpr std::string_view name = "CapeArgs";
  static constexpr auto fields =
      std::tuple{field("uuid", &cmd::CapeArgs::uuid), field("capeId", &cmd::CapeArgs::cape_id)};
};

namespace fernwick::accounts::commands {
namespace {

// Handlers look the accounts up when they run instead of holding them, so the command table can be
// built before PROFILES_CONFIG is filled.
Accounts& accounts() { return PROFILES_CONFIG.get(); }
const microsoft::MicrosoftEndpoints& endpoints() { return accounts().setup().endpoints; }

/// The whole file, checked as a skin image; the system's text "{} (os error {})" when it
/// cannot be read.
boost::asio::awaitable<std::string> read_skin_file(std::filesystem::path path) {
  // Reading a file blocks, so it is handed to run_blocking. The path is moved into the task, which
  // then owns it.
  co_return co_await run_blocking("read skin file", [path = std::move(path)] {
    std::ifstream in(path, std::ios::binary);
    // errno is read right after the failed open, before other calls can change it. On Linux a
    // missing file gives "No such file or directory (os error 2)".
    if (!in) throw Error(fmt::format("{} (os error {})", std::strerror(errno), errno));
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // On an rvalue stream str() can hand over the buffer instead of copying the whole image.
    std::string image = std::move(bytes).str();
    // A throw from the check ends the calling command too, since the callers await the image
    // before they upload it.
    microsoft::check_skin_image(image);
    return image;
  });
}

// --- the account list

boost::asio::awaitable<bool> account_exist(NameArgs args) { co_return accounts().list().name_exists(args.name); }

boost::asio::awaitable<void> add_free_account(NameArgs args) {
  accounts().list().add_free_account(std::move(args.name));
  co_return;
}

boost::asio::awaitable<std::vector<records::AccountView>> get_all_accounts() {
  co_return accounts().list().page_accounts();
}

// The current profile passes through page_view, so the page receives an AccountView and not the
// stored record.
boost::asio::awaitable<records::AccountView> get_current_profile() {
  co_return records::page_view(accounts().list().current_profile());
}

boost::asio::awaitable<void> remove_account(RemoveArgs args) {
  // The removal comes first; a change is announced only if its outcome reports a removed product
  // account, with nullopt standing for no account.
  const auto outcome = accounts().list().remove_account(args.uuid, args.app.sink);
  const auto& announce = accounts().setup().announce_fernwick_change;
  // The callback may be unset, and calling an empty std::function would throw after the account is
  // already removed.
  if (outcome.removed_product_account && announce) announce(std::nullopt);
  co_return;
}

boost::asio::awaitable<void> rename_free_account(RenameArgs args) {
  accounts().list().rename_free_account(args.uuid, std::move(args.new_name));
  co_return;
}

boost::asio::awaitable<void> set_current_profile(SelectArgs args) {
  accounts().list().select_profile(args.profile, args.app.sink);
  co_return;
}

boost::asio::awaitable<void> swap_accounts(SwapArgs args) {
  accounts().list().swap_accounts(args.index1, args.index2);
  co_return;
}

boost::asio::awaitable<std::string> get_microsoft_oauth_url() {
  co_return accounts().microsoft_sign_in().authorization_url();
}

// --- skins and capes of Microsoft accounts

boost::asio::awaitable<microsoft::AccountTextures> account_get_textures(UuidArgs args) {
  // If no fresh token can be had, the exception ends the command here and the textures are not
  // requested.
  std::string token = co_await accounts().microsoft_refresh().ensure_fresh_microsoft_token(args.uuid);
  co_return co_await microsoft::fetch_textures(endpoints(), std::move(token));
}

boost::asio::awaitable<void> account_set_skin(SetSkinArgs args) {
  std::string token = co_await accounts().microsoft_refresh().ensure_fresh_microsoft_token(args.uuid);
  co_await microsoft::set_skin_url(endpoints(), std::move(token), std::move(args.skin), std::move(args.variant));
  // The purge comes after the awaited change: if the request throws, this line is not reached and
  // the cached images are kept.
  accounts().purge_account_skin_cache(args.uuid);
}

// Only members that are no longer needed are moved out of args; uuid stays intact for the purge at
// the end.
boost::asio::awaitable<void> account_upload_skin(UploadSkinArgs args) {
  std::string token = co_await accounts().microsoft_refresh().ensure_fresh_microsoft_token(args.uuid);
  // A file that cannot be read or fails the check stops the command here, before an upload request
  // is sent.
  std::string image = co_await read_skin_file(args.file_path);
  co_await microsoft::upload_skin(endpoints(), std::move(token), std::move(image), std::move(args.variant));
  accounts().purge_account_skin_cache(args.uuid);
}

boost::asio::awaitable<void> apply_saved_skin(SavedSkinArgs args) {
  // On Windows a colon can mark a drive or a file stream, so an id such as "a:b" is refused ahead
  // of the general name check.
  if (args.skin_id.find(':') != std::string::npos) throw util::FileNameError("Invalid filename");
  util::validate_file_name(args.skin_id);
  const auto& saved_skin_path = accounts().setup().saved_skin_path;
  // Without this test an unset callback would surface as std::bad_function_call instead of a
  // readable text.
  if (!saved_skin_path) throw Error("Skin library not initialized");
  // The path is looked up before the first co_await, so an id the library refuses fails without a
  // token refresh.
  std::filesystem::path path = saved_skin_path(args.skin_id);
  std::string token = co_await accounts().microsoft_refresh().ensure_fresh_microsoft_token(args.uuid);
  std::string image = co_await read_skin_file(std::move(path));
  co_await microsoft::upload_skin(endpoints(), std::move(token), std::move(image), std::move(args.variant));
  accounts().purge_account_skin_cache(args.uuid);
}

boost::asio::awaitable<void> account_reset_skin(UuidArgs args) {
  std::string token = co_await accounts().microsoft_refresh().ensure_fresh_microsoft_token(args.uuid);
  co_await microsoft::reset_skin(endpoints(), std::move(token));
  // A reset changes the skin as well, so the cached images must go just as after an upload.
  accounts().purge_account_skin_cache(args.uuid);
}

// An empty cape_id is handed to set_cape as it is. The purge covers capes too, because it goes by
// account and not by kind of image.
boost::asio::awaitable<void> account_set_cape(CapeArgs args) {
  std::string token = co_await accounts().microsoft_refresh().ensure_fresh_microsoft_token(args.uuid);
  co_await microsoft::set_cape(endpoints(), std::move(token), std::move(args.cape_id));
  accounts().purge_account_skin_cache(args.uuid);
}

// --- the product account

boost::asio::awaitable<std::optional<service::FernwickAccount>> fernwick_account() {
  co_return co_await accounts().session().current_account();
}

boost::asio::awaitable<service::FernwickAccount> fernwick_login() {
  co_return co_await accounts().service_sign_in().sign_in();
}

// Logout belongs to the session policy, while login has its own service; both were built with the
// same account list and announce callback.
boost::asio::awaitable<void> fernwick_logout() { co_await accounts().session().logout(); }

}  // namespace

// The quoted names are what callers of the commands use, so a handler may be renamed freely but
// its text may not. A new command needs a coroutine, a serde record if it takes arguments, and an
// entry here.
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
      command::task_command("get_microsoft_oauth_url", &get_microsoft_oauth_url),
      command::task_command("account_get_textures", &account_get_textures),
      command::task_command("account_set_skin", &account_set_skin),
      command::task_command("account_upload_skin", &account_upload_skin),
      command::task_command("apply_saved_skin", &apply_saved_skin),
      command::task_command("account_reset_skin", &account_reset_skin),
      command::task_command("account_set_cape", &account_set_cape),
      command::task_command("fernwick_account", &fernwick_account),
      command::task_command("fernwick_login", &fernwick_login),
      command::task_command("fernwick_logout", &fernwick_logout),
  };
}

}  // namespace fernwick::accounts::commands
