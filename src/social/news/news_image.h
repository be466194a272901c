#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <boost/asio/awaitable.hpp>

#include "net/http/http_client.h"

namespace fernwick::social::news {

/// The largest picture fetched; a longer body fails and nothing is stored.
inline constexpr std::uint64_t kNewsImageLimit = 10u << 20;

/// The cache file name of a picture URL: its 64-bit FNV-1a hash over the URL's bytes as
/// exactly given, 16 lower-case hexadecimal digits.
std::string news_image_file_name(std::string_view url);

/// Where the news pictures are kept, and how they are fetched.
struct NewsImageSource {
  /// The cache folder (cache/news under the default game folder); none: no caching.
  std::optional<std::filesystem::path> cache_dir;
  net::http::HttpClient client;
  std::chrono::milliseconds time_limit{0};
};

/// The picture's bytes: from its cache file when one is there, else one GET (no retry, no
/// header) whose body is stored in the cache through a temporary file and a rename, so a cut
/// or failed download never leaves a file. Only http and https URLs are fetched. Fails with
/// SocialError: the client's text, "HTTP {code} {reason}" for an answer outside 200-299, or
/// the size limit's text for a larger body. A cache that cannot be read or written is passed
/// by: the picture is fetched and answered all the same.
boost::asio::awaitable<std::string> news_image(const NewsImageSource& source, std::string url);

}  // namespace fernwick::social::news
