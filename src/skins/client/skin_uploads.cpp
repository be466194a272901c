/*
 * Changes the account's skin or cape at the skin service. An upload takes the token, reads and
 * checks the file on the blocking pool, posts it as a form, and purges the player's cached
 * pictures by the id in the answer. A reset does the same with a DELETE and no file.
 */
#include "skins/client/skin_uploads.h"

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <optional>

#include "core/log.h"
#include "core/runtime.h"
#include "net/http/request.h"
#include "platform/file_read.h"
#include "skins/client/skin_cache_purge.h"
#include "skins/client/skins_endpoint.h"
#include "skins/client/skins_error.h"
#include "skins/client/skins_session.h"
#include "util/file/file_name.h"

namespace fernwick::skins::client {
namespace fs = std::filesystem;

namespace {

std::string read_upload_file(const std::string& text) {
  // The system takes a path up to its first NUL, so such a text would open another file than the
  // one it names.
  if (text.find('\0') != std::string::npos) throw SkinsError("skins.error.fileUnreadable");
  const fs::path path(text);
  std::error_code ec;
  const auto status = fs::status(path, ec);
  // A folder, a pipe or a device (/dev/zero) has no size to judge and no end to read to.
  if (ec || !fs::is_regular_file(status)) throw SkinsError("skins.error.fileUnreadable");
  const auto size = fs::file_size(path, ec);
  if (ec) throw SkinsError("skins.error.fileUnreadable");
  if (size > kUploadLimit) throw SkinsError("skins.error.tooLarge");
  // The limit is passed again because the file can grow after its size was taken; EFBIG then gives
  // the same answer as the test above.
  auto bytes = platform::read_file_bytes(path, kUploadLimit);
  if (!bytes) {
    throw SkinsError(bytes.error().value() == EFBIG ? "skins.error.tooLarge"
                                                    : "skins.error.fileUnreadable");
  }
  return std::move(*bytes);
}

struct Upload {
  std::string path_argument;  ///< "me/skin" or "me/cape"
  std::string context;
  std::string file_name;
  std::string failure_log;  ///< what the warning of a failed request begins with
};

// `what` is held by reference across the awaits, so it must outlive the coroutine; the callers
// pass static objects.
boost::asio::awaitable<SkinProfile> upload(const Upload& what, std::string path,
                                           std::optional<std::string> model) {
  std::string token = co_await require_skins_session();
  std::string bytes = co_await read_skin_upload_file(std::move(path));
  net::http::MultipartForm form;
  if (model) form.text("model", std::move(*model));
  form.bytes("file", std::move(bytes), what.file_name, "image/png");
  auto options = account_request("POST", what.path_argument, what.context, std::move(token));
  options.with_multipart_body(std::move(form));
  std::string failure;
  try {
    SkinProfile profile = co_await net::http::request_json<SkinProfile>(std::move(options));
    // Without a name only the image files go; the lookup cache keeps its entry.
    purge_player_skin_cache(profile.id, std::nullopt);
    co_return profile;
  } catch (const net::http::HttpRequestError& error) {
    failure = error.what();
  }
  log::logger("skins").warn("{}: {}", what.failure_log, failure);
  throw SkinsError(failure);
}

// path_argument is a view that is still read after the first await; the callers pass literals. A
// failed request is not caught here, so it reaches the caller unlogged and in its own type, unlike
// that of an upload.
boost::asio::awaitable<SkinProfile> reset(std::string_view path_argument, std::string context) {
  std::string token = co_await require_skins_session();
  auto options = account_request("DELETE", path_argument, std::move(context), std::move(token));
  // A second DELETE leaves the account as the first did, so a repeat does no harm even when only
  // the answer was lost.
  options.max_attempts = 2;
  options.retry_delay = std::chrono::seconds(1);
  SkinProfile profile = co_await net::http::request_json<SkinProfile>(std::move(options));
  purge_player_skin_cache(profile.id, std::nullopt);
  co_return profile;
}

}  // namespace

boost::asio::awaitable<std::string> read_skin_upload_file(std::string path) {
  try {
    // The lambda may refer to path because it lives in this coroutine's frame, which waits here
    // until the read is done.
    co_return co_await run_blocking("read skin upload file",
                                    [&path] { return read_upload_file(path); });
  } catch (const SkinsError&) {
    // Passed on unchanged, or the handler below would turn "tooLarge" into "fileUnreadable".
    throw;
  } catch (const std::exception&) {
    throw SkinsError("skins.error.fileUnreadable");
  }
}

boost::asio::awaitable<SkinProfile> upload_skin_impl(std::string path, std::string model) {
  static const Upload kSkin{"me/skin", "skins: upload skin", "skin.png",
                            "skins: uploading the skin failed"};
  // Holds a value even for an empty model, which is therefore still sent as a field.
  std::optional<std::string> model_field = std::move(model);
  co_return co_await upload(kSkin, std::move(path), std::move(model_field));
}

boost::asio::awaitable<SkinProfile> upload_cape_impl(std::string path) {
  static const Upload kCape{"me/cape", "skins: upload cape", "cape.png",
                            "skins: uploading the cape failed"};
  std::optional<std::string> no_model;
  co_return co_await upload(kCape, std::move(path), std::move(no_model));
}

boost::asio::awaitable<SkinProfile> reset_skin_impl() {
  std::string context = "skins: reset skin";
  co_return co_await reset("me/skin", std::move(context));
}

boost::asio::awaitable<SkinProfile> reset_cape_impl() {
  std::string context = "skins: reset cape";
  co_return co_await reset("me/cape", std::move(context));
}

}  // namespace fernwick::skins::client
