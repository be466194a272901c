/*
 * Reads and changes the skin and capes of a Microsoft account through the game services.
 * textures_of reduces a fetched profile to what the page shows, and the other requests start from
 * profile_request, which sets the address, label and bearer token. The changing requests expect no
 * content back, so a caller that wants the new state calls fetch_textures afterwards.
 */
#include "accounts/microsoft/profile_textures.h"

#include <algorithm>

#include "accounts/microsoft/credential_errors.h"
#include "accounts/microsoft/minecraft_profile.h"
#include "net/http/request.h"
#include "util/text/utf8.h"

namespace fernwick::accounts::microsoft {
namespace {

struct SkinUrlBody {
  std::string url;
  std::string variant;
};

struct CapeBody {
  std::string cape_id;
};

// A missing variant is not slim, and "SLIM" counts as slim.
bool is_slim(const std::optional<std::string>& variant) {
  return variant && util::text::equals_ascii_ci(*variant, "slim");
}

}  // namespace
}  // namespace fernwick::accounts::microsoft

template <>
struct fernwick::serde::Record<fernwick::accounts::microsoft::SkinUrlBody> {
  using T = fernwick::accounts::microsoft::SkinUrlBody;
  static constexpr std::string_view name = "SkinUrlBody";
  static constexpr auto fields = std::tuple{field("url", &T::url), field("variant", &T::variant)};
};

// Maps cape_id to the JSON key capeId. Like the record above, it stands outside the accounts
// namespace and before the first use of its type as a body.
template <>
struct fernwick::serde::Record<fernwick::accounts::microsoft::CapeBody> {
  using T = fernwick::accounts::microsoft::CapeBody;
  static constexpr std::string_view name = "CapeBody";
  static constexpr auto fields = std::tuple{field("capeId", &T::cape_id)};
};

namespace fernwick::accounts::microsoft {
namespace {

// The path is appended to the game_services address as it is, so it must begin with a slash.
net::http::RequestOptions profile_request(const MicrosoftEndpoints& endpoints, std::string method,
                                          std::string_view path, std::string context,
                                          std::string token) {
  auto options = net::http::new_request_options(std::move(method),
                                                endpoints.game_services + std::string(path));
  options.context = std::move(context);
  options.with_bearer(std::move(token));
  return options;
}

}  // namespace

AccountTextures textures_of(const MojangAccountInfo& profile) {
  AccountTextures textures;
  const auto active = std::ranges::find_if(
      profile.skins, [](const records::MojangSkin& s) { return s.state == "ACTIVE"; });
  // Points into the caller's profile, which outlives this function. It is null only when the
  // profile has no skins; skin_url then stays empty and the variant becomes "classic".
  const records::MojangSkin* selected =
      active != profile.skins.end() ? &*active
                                    : (profile.skins.empty() ? nullptr : &profile.skins.front());
  if (selected != nullptr) textures.skin_url = selected->url;
  textures.variant = selected != nullptr && is_slim(selected->variant) ? "slim" : "classic";
  // An absent cape list is treated as an empty one.
  for (const MojangCape& cape : profile.capes.value_or(std::vector<MojangCape>{})) {
    if (!cape.id || !cape.url) continue;
    // The state is compared exactly, so only "ACTIVE" in capitals marks a cape as worn.
    textures.capes.push_back({cape.id->to_string(), *cape.url, cape.alias, cape.state == "ACTIVE"});
  }
  return textures;
}

void check_skin_image(std::string_view bytes) {
  static constexpr std::string_view kPngSignature{"\x89PNG\r\n\x1a\n", 8};
  // The signature is tested before the size, so a large file that is not a PNG reports notPng, as
  // does an empty one. An image of exactly 1,048,576 bytes still passes.
  if (!bytes.starts_with(kPngSignature)) throw SignInError("skins.error.notPng");
  if (bytes.size() > kSkinFileLimit) throw SignInError("skins.error.tooLarge");
}

boost::asio::awaitable<AccountTextures> fetch_textures(const MicrosoftEndpoints& endpoints,
                                                       std::string token) {
  co_return textures_of(co_await fetch_minecraft_profile(endpoints, std::move(token)));
}

boost::asio::awaitable<void> set_skin_url(const MicrosoftEndpoints& endpoints, std::string token,
                                          std::string url, std::string variant) {
  auto options =
      profile_request(endpoints, "POST", "/minecraft/profile/skins", "Set skin", std::move(token));
  const SkinUrlBody body{std::move(url), std::move(variant)};
  options.with_json_body(body);
  co_await net::http::request_no_content(std::move(options));
}

// Sends the bytes as given; check_skin_image is a separate call to be made before this one. It
// posts to the same path as set_skin_url, but as a multipart form instead of JSON.
boost::asio::awaitable<void> upload_skin(const MicrosoftEndpoints& endpoints, std::string token,
                                         std::string image, std::string variant) {
  auto options = profile_request(endpoints, "POST", "/minecraft/profile/skins", "Upload skin",
                                 std::move(token));
  net::http::MultipartForm form;
  form.text("variant", std::move(variant)).bytes("file", std::move(image), "skin.png", "image/png");
  options.with_multipart_body(std::move(form));
  co_await net::http::request_no_content(std::move(options));
}

// Names no skin: the path addresses whichever one is active.
boost::asio::awaitable<void> reset_skin(const MicrosoftEndpoints& endpoints, std::string token) {
  co_await net::http::request_no_content(profile_request(
      endpoints, "DELETE", "/minecraft/profile/skins/active", "Reset skin", std::move(token)));
}

boost::asio::awaitable<void> set_cape(const MicrosoftEndpoints& endpoints, std::string token,
                                      std::optional<std::string> cape_id) {
  // The choice rests on whether an id is present, not on its content, so an empty string goes on
  // to the PUT below.
  if (!cape_id) {
    co_await net::http::request_no_content(profile_request(
        endpoints, "DELETE", "/minecraft/profile/capes/active", "Clear cape", std::move(token)));
    co_return;
  }
  auto options = profile_request(endpoints, "PUT", "/minecraft/profile/capes/active", "Set cape",
                                 std::move(token));
  const CapeBody body{std::move(*cape_id)};
  options.with_json_body(body);
  co_await net::http::request_no_content(std::move(options));
}

}  // namespace fernwick::accounts::microsoft
