/*
 * Moves the session kept in identity.json into the account list. The text is read into memory
 * first, then the file is removed, and only then is the content judged, so a file with unusable
 * content goes as well.
 */
#include "accounts/service/identity_file.h"

#include "accounts/account_list.h"
#include "accounts/log_targets.h"
#include "accounts/service/product_account_log.h"
#include "accounts/service/service_records.h"
#include "core/log.h"
#include "platform/file_read.h"
#include "serde/error.h"
#include "serde/json.h"

namespace fernwick::accounts::service {
namespace {

namespace fs = std::filesystem;

std::optional<std::string> read_whole(const fs::path& file) {
  auto bytes = platform::read_file_bytes(file);
  if (!bytes) return std::nullopt;
  return std::move(*bytes);
}

}  // namespace

bool adopt_identity_file(const fs::path& file, records::ProfilesConfiguration& configuration) {
  const auto text = read_whole(file);
  // A file that cannot be read ends the call here and is not removed.
  if (!text) return false;
  LegacyIdentityFile identity;
  try {
    identity = serde::from_json<LegacyIdentityFile>(*text);
  } catch (const serde::Error& e) {
    // No return here: identity is still blank, so the file is removed below and the missing
    // nickname then ends the call.
    product_account_log().warn("fernwick: {} is unreadable ({}); dropping it", file.string(),
                               e.what());
  }
  std::error_code ec;
  // The error_code overload reports failure without throwing. A failed removal is only logged and
  // the adoption goes on.
  fs::remove(file, ec);
  if (ec)
    product_account_log().warn("fernwick: could not remove {}: {}", file.string(), ec.message());
  if (!identity.nickname || !identity.access_token) return false;
  const auto id = access_token_subject(*identity.access_token);
  if (!id) return false;
  records::FernwickProfile profile = new_fernwick_profile(*id, *identity.nickname);
  profile.email = identity.email;
  // Filled by position in the order of FernwickSession; the refresh token and the expiry times may
  // be absent.
  profile.session = {identity.access_token, identity.access_token_expires_at,
                     identity.refresh_token, identity.refresh_token_expires_at};
  accounts::upsert_fernwick_profile(configuration.accounts, std::move(profile));
  log::logger(kAccountListLog).info("profiles: adopted the Fernwick session from identity.json");
  return true;
}

}  // namespace fernwick::accounts::service
