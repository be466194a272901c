#pragma once

#include <cstdint>
#include <string>

#include <boost/asio/awaitable.hpp>

namespace fernwick::skins::library {

/// Largest skin downloaded for the library: what the skin service would take as an upload.
inline constexpr std::uint64_t kSkinDownloadLimit = 524'288;

/// The body of one GET of `url` on the shared client (no retry, no credentials). Throws
/// LibraryError: "HTTP {code} {reason}" for a status outside 200-299, "skins.error.tooLarge"
/// for a body longer than kSkinDownloadLimit (announced or sent), or the client's text.
boost::asio::awaitable<std::string> download_skin(std::string url);

}  // namespace fernwick::skins::library
