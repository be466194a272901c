/*
 * Answers the page's commands for the Microsoft sign-in address and for skins and capes. Each skin
 * or cape command gets a fresh token for the account, makes its request to the game services and,
 * if it changed something, drops the account's cached images. Image files take a detour through a
 * blocking read with a check before they are uploaded. MICROSOFT_ACCOUNTS must be filled before a
 * command runs.
 */
#include "accounts/microsoft/microsoft_commands.h"

#include <fmt/format.h>

#include "accounts/microsoft/microsoft_accounts.h"
#include "accounts/microsoft/profile_textures.h"
#include "command/frame.h"
#include "core/runtime.h"
#include "platform/file_read.h"
#include "util/file/file_name.h"

namespace fernwick::accounts::microsoft {
namespace {

using records::Uuid;

// One struct serves both commands that need nothing but the account, the texture query and the
// skin reset.
struct UuidArgs {
  Uuid uuid;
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
// An absent cape_id is a valid argument and reaches set_cape as an empty optional.
struct CapeArgs {
  Uuid uuid;
  std::optional<std::string> cape_id;
};

}  // namespace
}  // namespace fernwick::accounts::microsoft

namespace ms = fernwick::accounts::microsoft;

// These records stand at global scope because a specialisation must be declared in a namespace
// that encloses serde, which the accounts namespace does not.
template <>
struct fernwick::serde::Record<ms::UuidArgs> {
  static constexpr std::string_view name = "UuidArgs";
  static constexpr auto fields = std::tuple{field("uuid", &ms::UuidArgs::uuid)};
};
template <>
struct fernwick::serde::Record<ms::SetSkinArgs> {
  static constexpr std::string_view name = "SetSkinArgs";
  static constexpr auto fields =
      std::tuple{field("uuid", &ms::SetSkinArgs::uuid), field("skin", &ms::SetSkinArgs::skin),
                 field("variant", &ms::SetSkinArgs::variant)};
};
template <>
struct fernwick::serde::Record<ms::UploadSkinArgs> {
  // Keys follow the page's spelling, filePath here and skinId and capeId below, so they must not
  // be changed along with the C++ members.
  static constexpr std::string_view name = "UploadSkinArgs";
  static constexpr auto fields = std::tuple{field("uuid", &ms::UploadSkinArgs::uuid),
                                            field("filePath", &ms::UploadSkinArgs::file_path),
                                            field("variant", &ms::UploadSkinArgs::variant)};
};
template <>
struct fernwick::serde::Record<ms::SavedSkinArgs> {
  static constexpr std::string_view name = "SavedSkinArgs";
  static constexpr auto fields = std::tuple{field("uuid", &ms::SavedSkinArgs::uuid),
                                            field("skinId", &ms::SavedSkinArgs::skin_id),
                                            field("variant", &ms::SavedSkinArgs::variant)};
};
template <>
struct fernwick::serde::Record<ms::CapeArgs> {
  static constexpr std::string_view name = "CapeArgs";
  static constexpr auto fields =
      std::tuple{field("uuid", &ms::CapeArgs::uuid), field("capeId", &ms::CapeArgs::cape_id)};
};

namespace fernwick::accounts::microsoft {
namespace {

// Looked up on each call, so building the command table does not touch MICROSOFT_ACCOUNTS.
MicrosoftAccounts& microsoft() { return MICROSOFT_ACCOUNTS.get(); }
const MicrosoftEndpoints& endpoints() { return microsoft().setup().endpoints; }

// Every token in these commands comes through here, so none of them works with a stored token that
// skipped the refresh check.
boost::asio::awaitable<std::string> fresh_token(const Uuid& id) {
  co_return co_await microsoft().refresh().ensure_fresh_microsoft_token(id);
}

/// The whole file, checked as a skin image; the system's text "{} (os error {})" when it
/// cannot be read.
boost::asio::awaitable<std::string> read_skin_file(std::filesystem::path path) {
  co_return co_await run_blocking("read skin file", [&path] {
    auto image = platform::read_file_bytes(path);
    if (!image) {
      // The text and the number come from the error object that the read returned, so no later
      // system call can alter them.
      throw Error(fmt::format("{} (os error {})", image.error().message(), image.error().value()));
    }
    // The check can stop a bad image only by throwing, which also ends the command that awaits the
    // file.
    check_skin_image(*image);
    // *image is part of a result object and not a local variable, so without the move the bytes
    // would be copied.
    return std::move(*image);
  });
}

boost::asio::awaitable<std::string> get_microsoft_oauth_url() {
  co_return microsoft().sign_in().authorization_url();
}

boost::asio::awaitable<AccountTextures> account_get_textures(UuidArgs args) {
  std::string token = co_await fresh_token(args.uuid);
  co_return co_await fetch_textures(endpoints(), std::move(token));
}

boost::asio::awaitable<void> account_set_skin(SetSkinArgs args) {
  std::string token = co_await fresh_token(args.uuid);
  // The skin and variant texts are given away here, but uuid is left in place because the purge
  // needs it.
  co_await set_skin_url(endpoints(), std::move(token), std::move(args.skin),
                        std::move(args.variant));
  microsoft().purge_account_skin_cache(args.uuid);
}

boost::asio::awaitable<void> account_upload_skin(UploadSkinArgs args) {
  std::string token = co_await fresh_token(args.uuid);
  // The image is read and checked before the upload starts, so a bad file leaves the account's
  // skin as it was.
  std::string image = co_await read_skin_file(args.file_path);
  co_await upload_skin(endpoints(), std::move(token), std::move(image), std::move(args.variant));
  microsoft().purge_account_skin_cache(args.uuid);
}

boost::asio::awaitable<void> apply_saved_skin(SavedSkinArgs args) {
  // The colon test adds to validate_file_name: on Windows "a:b" can name a stream of the file a
  // instead of a file of its own.
  if (args.skin_id.find(':') != std::string::npos)
    throw util::file::FileNameError("Invalid filename");
  util::file::validate_file_name(args.skin_id);
  const auto& saved_skin_path = microsoft().setup().saved_skin_path;
  if (!saved_skin_path) throw Error("Skin library not initialized");
  // The library is asked before the token, so an entry it refuses costs no refresh.
  std::filesystem::path path = saved_skin_path(args.skin_id);
  std::string token = co_await fresh_token(args.uuid);
  std::string image = co_await read_skin_file(std::move(path));
  co_await upload_skin(endpoints(), std::move(token), std::move(image), std::move(args.variant));
  microsoft().purge_account_skin_cache(args.uuid);
}

boost::asio::awaitable<void> account_reset_skin(UuidArgs args) {
  std::string token = co_await fresh_token(args.uuid);
  co_await reset_skin(endpoints(), std::move(token));
  // Reached only when the reset did not throw; otherwise the cached images stay.
  microsoft().purge_account_skin_cache(args.uuid);
}

boost::asio::awaitable<void> account_set_cape(CapeArgs args) {
  std::string token = co_await fresh_token(args.uuid);
  co_await set_cape(endpoints(), std::move(token), std::move(args.cape_id));
  microsoft().purge_account_skin_cache(args.uuid);
}

}  // namespace

// Each entry pairs the name a caller uses with the coroutine that answers it; a handler left out
// of this table cannot be reached by name through it.
command::CommandTable microsoft_commands() {
  return {
      command::task_command("get_microsoft_oauth_url", &get_microsoft_oauth_url),
      command::task_command("account_get_textures", &account_get_textures),
      command::task_command("account_set_skin", &account_set_skin),
      command::task_command("account_upload_skin", &account_upload_skin),
      command::task_command("apply_saved_skin", &apply_saved_skin),
      command::task_command("account_reset_skin", &account_reset_skin),
      command::task_command("account_set_cape", &account_set_cape),
  };
}

}  // namespace fernwick::accounts::microsoft
