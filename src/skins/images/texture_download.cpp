/*
 * Fetches texture bytes over HTTP and redirects texture addresses to a configured mirror. A
 * download checks the scheme, rewrites the address, sends the request and then accepts only bytes
 * that start as a PNG. The rewrite is also applied to whole texture records, so both uses follow
 * one rule.
 */
#include "skins/images/texture_download.h"

#include <chrono>

#include <fmt/format.h>

#include "net/http/request.h"
#include "settings/common_config.h"
#include "settings/endpoints.h"
#include "util/image/png_decoder.h"
#include "util/text/utf8.h"

namespace fernwick::skins::images {
namespace {

bool is_http_url(std::string_view url) {
  const std::string start = util::text::ascii_lower(url.substr(0, 8));
  return start.starts_with("http://") || start.starts_with("https://");
}

}  // namespace

std::string rewrite_texture_url(std::string_view url) {
  // The setting is read on each call, so a changed mirror applies to the next address. Unset and
  // empty both mean no mirror.
  std::string mirror = settings::COMMON_CONFIG->with([](const settings::CommonConfiguration& c) {
    return c.network_settings.mojang_textures_base_url.value_or("");
  });
  if (mirror.empty()) return std::string(url);
  while (!mirror.empty() && mirror.back() == '/') mirror.pop_back();
  std::string rewritten(url);
  const auto at = rewritten.find(settings::kPublicMojangTextures);
  if (at != std::string::npos)
    rewritten.replace(at, settings::kPublicMojangTextures.size(), mirror);
  return rewritten;
}

mojang::Textures with_mirrored_urls(mojang::Textures textures) {
  // The loop holds pointers so that the edits reach the optionals in `textures` itself; an absent
  // skin or cape is skipped.
  for (auto* texture : {&textures.textures.skin, &textures.textures.cape}) {
    if (*texture) (*texture)->url = rewrite_texture_url((*texture)->url);
  }
  return textures;
}

boost::asio::awaitable<std::string> download_texture(std::string url) {
  if (!is_http_url(url)) throw TextureError(fmt::format("Invalid URL: {}", url));
  auto options = net::http::new_request_options("GET", rewrite_texture_url(url));
  options.context = "Skin texture download";
  options.max_attempts = 2;
  options.retry_delay = std::chrono::seconds(1);
  options.body_limit = kTextureDownloadLimit;
  std::string bytes;
  try {
    bytes = co_await net::http::request_bytes(std::move(options));
  } catch (const net::http::HttpRequestError& error) {
    throw TextureError(error.what());
  }
  // Whatever else a server answers never reaches the page or the cache as a texture.
  if (!util::image::has_png_signature(bytes)) throw TextureError("skins.error.notPng");
  co_return bytes;
}

}  // namespace fernwick::skins::images
