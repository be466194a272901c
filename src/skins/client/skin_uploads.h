#pragma once

#include <cstdint>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "skins/client/skin_profile.h"

namespace fernwick::skins::client {

/// Largest skin or cape file the skin service takes.
inline constexpr std::uint64_t kUploadLimit = 524'288;

/// The file to upload, whole: a regular file of at most kUploadLimit bytes, read on the
/// blocking pool. Throws SkinsError "skins.error.fileUnreadable" or "skins.error.tooLarge"
/// (judged from the file's size, before anything is read).
boost::asio::awaitable<std::string> read_skin_upload_file(std::string path);

/// Upload of a skin with its arm model, or of a cape, as the multipart fields "model" (skin
/// only) and "file" ("skin.png" / "cape.png", image/png); sent once. The session is checked
/// before the file. Answers the account's new record after the player's cached images are
/// purged; a failed request is logged and thrown with its text.
boost::asio::awaitable<SkinProfile> upload_skin_impl(std::string path, std::string model);
boost::asio::awaitable<SkinProfile> upload_cape_impl(std::string path);

/// Removal of the account's skin or cape; tried twice a second apart. Answers the account's
/// new record after the player's cached images are purged.
boost::asio::awaitable<SkinProfile> reset_skin_impl();
boost::asio::awaitable<SkinProfile> reset_cape_impl();

}  // namespace fernwick::skins::client
