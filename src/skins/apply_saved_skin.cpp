/*
 * Puts a library skin on the account in two network steps, the skin first and the cape second. The
 * record answered by the skin upload tells the cape step whether the account wears a cape, and it
 * stands as the answer when that step does nothing or fails.
 */
#include "skins/apply_saved_skin.h"

#include <filesystem>
#include <optional>

#include "core/log.h"
#include "skins/client/skin_uploads.h"
#include "skins/library/library_paths.h"

namespace fernwick::skins {
namespace {

// The cape step's new record, none when no step is needed; throws the step's failure.
boost::asio::awaitable<std::optional<client::SkinProfile>> apply_cape(
    const std::filesystem::path& cape, const client::SkinProfile& after_skin) {
  std::error_code ec;
  // symlink_status does not follow a link, so a dangling one counts as a cape: its upload then
  // fails, and the worn cape is not reset.
  if (std::filesystem::exists(std::filesystem::symlink_status(cape, ec))) {
    co_return co_await client::upload_cape_impl(cape.string());
  }
  if (after_skin.cape_url) co_return co_await client::reset_cape_impl();
  co_return std::nullopt;
}

}  // namespace

boost::asio::awaitable<client::ApplySkinResult> apply_saved_skin_to_fernwick(std::string skin_id,
                                                                             std::string model) {
  const std::filesystem::path skin = library::saved_skin_path(skin_id);
  client::SkinProfile profile = co_await client::upload_skin_impl(skin.string(), std::move(model));
  const std::filesystem::path cape = library::saved_skin_cape_path(skin_id);
  client::ApplySkinResult result;
  try {
    auto after_cape = co_await apply_cape(cape, profile);
    result.profile = after_cape.value_or(std::move(profile));
    co_return result;
  } catch (const Error& error) {
    log::logger("skins").warn("skins: the cape of {} did not go on: {}", skin_id, error.what());
  }
  // The cape step only read this record, so after a failure it is still whole.
  result.profile = std::move(profile);
  result.cape_error = "skins.error.capeFailed";
  co_return result;
}

}  // namespace fernwick::skins
