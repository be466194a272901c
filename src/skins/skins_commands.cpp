/*
 * Exposes the skin features to the page as named commands. Each command with arguments has a small
 * struct, a Record that maps its JSON keys, and a handler that passes the values on to the client,
 * images, mojang or library code; skins_commands ties names to handlers. Image commands go through
 * raw, which wraps the bytes as a binary answer. Library work runs through run_blocking. Handlers
 * that are coroutines may lend their arguments to that work by reference, while those that merely
 * return an awaitable must move the arguments into it, because their own parameters are gone once
 * they return.
 */
#include "skins/skins_commands.h"

#include <cstdint>
#include <optional>
#include <string>

#include "command/frame.h"
#include "core/runtime.h"
#include "serde/uuid.h"
#include "skins/apply_saved_skin.h"
#include "skins/client/player_skin.h"
#include "skins/client/skin_uploads.h"
#include "skins/images/player_heads.h"
#include "skins/images/player_textures.h"
#include "skins/images/texture_download.h"
#include "skins/library/chosen_files.h"
#include "skins/library/library_paths.h"
#include "skins/library/skin_download.h"
#include "skins/library/skin_index.h"
#include "skins/library/skin_library.h"
#include "skins/mojang/profile_lookup.h"

namespace fernwick::skins {
namespace {

// Shared by the skin lookup and both texture commands.
struct UuidArgs {
  std::string uuid;
};
// A file chosen by the user: the cape to upload, or the image that read_skin_file returns.
struct PathArgs {
  std::string path;
};
struct UploadSkinArgs {
  std::string path;
  std::string model;
};
struct UrlArgs {
  std::string url;
};
struct UserArgs {
  std::string user;
};
// The size may be left out; the handler passes the empty optional on instead of choosing a
// default.
struct HeadArgs {
  std::string uuid;
  std::optional<std::uint32_t> size;
};
struct NameHeadArgs {
  std::string nickname;
  std::optional<std::uint32_t> size;
};
// The uuid is a typed value here, whereas HeadArgs carries it as text.
struct AccountHeadArgs {
  serde::Uuid uuid;
  std::string username;
  std::optional<std::uint32_t> size;
};
struct ApplyArgs {
  std::string skin_id;
  std::string model;
};
// The id of a saved library entry, used by the commands that need nothing else.
struct IdArgs {
  std::string id;
};
// A blank name is allowed: the library then numbers the skin itself. A variant other than "slim"
// is stored as "classic".
struct SaveFromFileArgs {
  std::string name;
  std::string variant;
  std::string file_path;
};
struct SaveFromUrlArgs {
  std::string name;
  std::string variant;
  std::string url;
};
// Name and variant are treated differently: a blank name keeps the old one, but the variant is
// always overwritten. A mere rename therefore has to send the current variant too, or a slim skin
// turns classic.
struct UpdateArgs {
  std::string id;
  std::string name;
  std::string variant;
};
// A saved entry and the file that becomes its new skin or cape image.
struct IdFileArgs {
  std::string id;
  std::string file_path;
};

}  // namespace
}  // namespace fernwick::skins

namespace sk = fernwick::skins;

// The namespaces are closed above because a specialisation must stand in a namespace enclosing
// serde. The argument structs sit in an unnamed namespace and are still reachable through sk. The
// key texts are what the page sends, so changing one changes the command's interface, while
// renaming a member does not.
template <>
struct fernwick::serde::Record<sk::UuidArgs> {
  static constexpr std::string_view name = "UuidArgs";
  static constexpr auto fields = std::tuple{field("uuid", &sk::UuidArgs::uuid)};
};
template <>
struct fernwick::serde::Record<sk::PathArgs> {
  static constexpr std::string_view name = "PathArgs";
  static constexpr auto fields = std::tuple{field("path", &sk::PathArgs::path)};
};
template <>
struct fernwick::serde::Record<sk::UploadSkinArgs> {
  static constexpr std::string_view name = "UploadSkinArgs";
  static constexpr auto fields = std::tuple{field("path", &sk::UploadSkinArgs::path),
                                            field("model", &sk::UploadSkinArgs::model)};
};
template <>
struct fernwick::serde::Record<sk::UrlArgs> {
  static constexpr std::string_view name = "UrlArgs";
  static constexpr auto fields = std::tuple{field("url", &sk::UrlArgs::url)};
};
template <>
struct fernwick::serde::Record<sk::UserArgs> {
  static constexpr std::string_view name = "UserArgs";
  static constexpr auto fields = std::tuple{field("user", &sk::UserArgs::user)};
};
template <>
struct fernwick::serde::Record<sk::HeadArgs> {
  static constexpr std::string_view name = "HeadArgs";
  static constexpr auto fields =
      std::tuple{field("uuid", &sk::HeadArgs::uuid), field("size", &sk::HeadArgs::size)};
};
template <>
struct fernwick::serde::Record<sk::NameHeadArgs> {
  static constexpr std::string_view name = "NameHeadArgs";
  static constexpr auto fields = std::tuple{field("nickname", &sk::NameHeadArgs::nickname),
                                            field("size", &sk::NameHeadArgs::size)};
};
template <>
struct fernwick::serde::Record<sk::AccountHeadArgs> {
  static constexpr std::string_view name = "AccountHeadArgs";
  static constexpr auto fields = std::tuple{field("uuid", &sk::AccountHeadArgs::uuid),
                                            field("username", &sk::AccountHeadArgs::username),
                                            field("size", &sk::AccountHeadArgs::size)};
};
template <>
struct fernwick::serde::Record<sk::ApplyArgs> {
  static constexpr std::string_view name = "ApplyArgs";
  // The page sends skinId in camel case; the member name differs.
  static constexpr auto fields =
      std::tuple{field("skinId", &sk::ApplyArgs::skin_id), field("model", &sk::ApplyArgs::model)};
};
template <>
struct fernwick::serde::Record<sk::IdArgs> {
  static constexpr std::string_view name = "IdArgs";
  static constexpr auto fields = std::tuple{field("id", &sk::IdArgs::id)};
};
template <>
struct fernwick::serde::Record<sk::SaveFromFileArgs> {
  static constexpr std::string_view name = "SaveFromFileArgs";
  static constexpr auto fields = std::tuple{field("name", &sk::SaveFromFileArgs::name),
                                            field("variant", &sk::SaveFromFileArgs::variant),
                                            field("filePath", &sk::SaveFromFileArgs::file_path)};
};
template <>
struct fernwick::serde::Record<sk::SaveFromUrlArgs> {
  static constexpr std::string_view name = "SaveFromUrlArgs";
  static constexpr auto fields = std::tuple{field("name", &sk::SaveFromUrlArgs::name),
                                            field("variant", &sk::SaveFromUrlArgs::variant),
                                            field("url", &sk::SaveFromUrlArgs::url)};
};
template <>
struct fernwick::serde::Record<sk::UpdateArgs> {
  static constexpr std::string_view name = "UpdateArgs";
  static constexpr auto fields =
      std::tuple{field("id", &sk::UpdateArgs::id), field("name", &sk::UpdateArgs::name),
                 field("variant", &sk::UpdateArgs::variant)};
};
template <>
struct fernwick::serde::Record<sk::IdFileArgs> {
  static constexpr std::string_view name = "IdFileArgs";
  static constexpr auto fields =
      std::tuple{field("id", &sk::IdFileArgs::id), field("filePath", &sk::IdFileArgs::file_path)};
};

namespace fernwick::skins {
namespace {

namespace asio = boost::asio;
using client::SkinProfile;
using command::RawBytes;
using library::SavedSkin;

// The skin service.

asio::awaitable<std::optional<SkinProfile>> get_player_skin(UuidArgs args) {
  co_return co_await client::fetch_player_skin(std::move(args.uuid));
}

asio::awaitable<std::optional<SkinProfile>> get_my_skin() {
  co_return co_await client::fetch_my_skin();
}

asio::awaitable<SkinProfile> upload_skin(UploadSkinArgs args) {
  co_return co_await client::upload_skin_impl(std::move(args.path), std::move(args.model));
}

asio::awaitable<SkinProfile> upload_cape(PathArgs args) {
  co_return co_await client::upload_cape_impl(std::move(args.path));
}

asio::awaitable<SkinProfile> reset_skin() { co_return co_await client::reset_skin_impl(); }

asio::awaitable<SkinProfile> reset_cape() { co_return co_await client::reset_cape_impl(); }

asio::awaitable<client::ApplySkinResult> apply_saved_skin_to_fernwick(ApplyArgs args) {
  // The skins:: qualifier is needed: a bare name would find this handler first, which hides the
  // function of the same name outside the unnamed namespace and does not take two strings.
  co_return co_await skins::apply_saved_skin_to_fernwick(std::move(args.skin_id),
                                                         std::move(args.model));
}

// Textures, heads and the profile lookup. Images answer their bytes unchanged.

asio::awaitable<RawBytes> raw(asio::awaitable<std::string> image) {
  RawBytes answer;
  // An awaitable can be moved but not copied, and it is awaited just once.
  answer.data = co_await std::move(image);
  co_return answer;
}

asio::awaitable<RawBytes> get_player_skin_texture(UuidArgs args) {
  // The uuid is moved into the inner call because args ends when this function returns, before the
  // work has run.
  return raw(images::player_texture(std::move(args.uuid), images::TextureKind::kSkin));
}

asio::awaitable<RawBytes> get_player_cape_texture(UuidArgs args) {
  return raw(images::player_texture(std::move(args.uuid), images::TextureKind::kCape));
}

asio::awaitable<RawBytes> fetch_texture(UrlArgs args) {
  return raw(images::download_texture(std::move(args.url)));
}

asio::awaitable<RawBytes> get_player_head(HeadArgs args) {
  return raw(images::player_head(std::move(args.uuid), args.size));
}

asio::awaitable<RawBytes> get_head_by_name(NameHeadArgs args) {
  return raw(images::head_by_name(std::move(args.nickname), args.size));
}

asio::awaitable<RawBytes> get_account_head(AccountHeadArgs args) {
  return raw(images::account_head(args.uuid, std::move(args.username), args.size));
}

asio::awaitable<mojang::Textures> get_skin_profile(UserArgs args) {
  // The mirroring is applied to the textures that the lookup returned, after it has stored its own
  // copy, so the cache keeps the addresses as the session server sent them.
  co_return images::with_mirrored_urls(co_await mojang::lookup_skin_profile(std::move(args.user)));
}

// The skin library: its file work runs on the blocking pool.

asio::awaitable<RawBytes> read_skin_file(PathArgs args) {
  // The closure owns the path. A reference to args would dangle, as this function returns before
  // the job runs.
  return raw(run_blocking(
      "read_skin_file", [path = std::move(args.path)] { return library::read_chosen_file(path); }));
}

asio::awaitable<std::vector<SavedSkin>> get_saved_skins() {
  co_return co_await run_blocking("get_saved_skins", [] { return library::load_skin_index(); });
}

asio::awaitable<SavedSkin> save_skin_from_file(SaveFromFileArgs args) {
  // Capturing by reference works here because this is a coroutine: args stays in its frame while
  // it waits for the job. Reading the file and storing the image share one job, and the library
  // lock is taken only for the storing.
  co_return co_await run_blocking("save_skin_from_file", [&args] {
    const std::string image = library::read_chosen_file(args.file_path);
    return library::save_skin_to_library(args.name, args.variant, image);
  });
}

asio::awaitable<SavedSkin> save_skin_from_url(SaveFromUrlArgs args) {
  // The download is awaited before the blocking job starts, so neither the library lock nor a
  // blocking thread is held while the network is slow. The image stays in the frame for the job to
  // use.
  const std::string image = co_await library::download_skin(std::move(args.url));
  co_return co_await run_blocking("save_skin_from_url", [&args, &image] {
    return library::save_skin_to_library(args.name, args.variant, image);
  });
}

asio::awaitable<void> delete_saved_skin(IdArgs args) {
  // The id becomes part of file names, so it is checked before any file work is queued. The other
  // commands that take a saved skin's id directly to the library do the same.
  library::require_plain_id(args.id);
  co_await run_blocking("delete_saved_skin", [&args] { library::delete_skin(args.id); });
}

asio::awaitable<RawBytes> read_saved_skin(IdArgs args) {
  // With no co_await or co_return this is a plain function, so a refused id throws from the call
  // itself and not when the result is awaited.
  library::require_plain_id(args.id);
  return raw(run_blocking("read_saved_skin", [id = std::move(args.id)] {
    return library::read_image_file(library::saved_skin_path(id));
  }));
}

asio::awaitable<RawBytes> read_saved_skin_cape(IdArgs args) {
  library::require_plain_id(args.id);
  // The id is moved into the closure only after the check above has read it.
  return raw(run_blocking("read_saved_skin_cape", [id = std::move(args.id)] {
    return library::read_image_file(library::saved_skin_cape_path(id));
  }));
}

asio::awaitable<SavedSkin> update_saved_skin(UpdateArgs args) {
  library::require_plain_id(args.id);
  // The answer is the entry as saved, with the trimmed name and the normalised variant, which may
  // differ from what was sent.
  co_return co_await run_blocking("update_saved_skin", [&args] {
    return library::update_skin(args.id, args.name, args.variant);
  });
}

asio::awaitable<SavedSkin> duplicate_saved_skin(IdArgs args) {
  library::require_plain_id(args.id);
  // The answer is the new entry with its own id; the source entry is left unchanged.
  co_return co_await run_blocking("duplicate_saved_skin",
                                  [&args] { return library::duplicate_skin(args.id); });
}

// Answers nothing, since the entry in the index stays the same and only its image file changes.
asio::awaitable<void> replace_saved_skin(IdFileArgs args) {
  library::require_plain_id(args.id);
  co_await run_blocking("replace_saved_skin",
                        [&args] { library::replace_skin_image(args.id, args.file_path); });
}

asio::awaitable<void> set_saved_skin_cape(IdFileArgs args) {
  library::require_plain_id(args.id);
  // The chosen file is read and checked inside the job, so a bad cape fails the command and leaves
  // an existing one in place.
  co_await run_blocking("set_saved_skin_cape",
                        [&args] { library::set_skin_cape(args.id, args.file_path); });
}

asio::awaitable<void> clear_saved_skin_cape(IdArgs args) {
  library::require_plain_id(args.id);
  // Removing a cape that does not exist succeeds, so the page may call this without asking first.
  co_await run_blocking("clear_saved_skin_cape", [&args] { library::clear_skin_cape(args.id); });
}

}  // namespace

// The texts are the names the page calls, so they must stay as they are even if a handler is
// renamed. A new command needs a row here besides its handler, and one with arguments also needs
// its struct and Record; without the row the handler is not offered.
command::CommandTable skins_commands() {
  return {
      command::task_command("get_player_skin", &get_player_skin),
      command::task_command("get_my_skin", &get_my_skin),
      command::task_command("upload_skin", &upload_skin),
      command::task_command("upload_cape", &upload_cape),
      command::task_command("reset_skin", &reset_skin),
      command::task_command("reset_cape", &reset_cape),
      command::task_command("apply_saved_skin_to_fernwick", &apply_saved_skin_to_fernwick),
      command::task_command("get_player_skin_texture", &get_player_skin_texture),
      command::task_command("get_player_cape_texture", &get_player_cape_texture),
      command::task_command("fetch_texture", &fetch_texture),
      command::task_command("get_player_head", &get_player_head),
      command::task_command("get_head_by_name", &get_head_by_name),
      command::task_command("get_account_head", &get_account_head),
      command::task_command("get_skin_profile", &get_skin_profile),
      command::task_command("read_skin_file", &read_skin_file),
      command::task_command("get_saved_skins", &get_saved_skins),
      command::task_command("save_skin_from_file", &save_skin_from_file),
      command::task_command("save_skin_from_url", &save_skin_from_url),
      command::task_command("delete_saved_skin", &delete_saved_skin),
      command::task_command("read_saved_skin", &read_saved_skin),
      command::task_command("update_saved_skin", &update_saved_skin),
      command::task_command("duplicate_saved_skin", &duplicate_saved_skin),
      command::task_command("replace_saved_skin", &replace_saved_skin),
      command::task_command("set_saved_skin_cape", &set_saved_skin_cape),
      command::task_command("clear_saved_skin_cape", &clear_saved_skin_cape),
      command::task_command("read_saved_skin_cape", &read_saved_skin_cape),
  };
}

}  // namespace fernwick::skins
