/*
 * Builds each CurseForge request's address, key header and retry settings from the settings as
 * they stand at the call, and maps project types to class ids.
 */
#include "content/providers/curseforge/curseforge_endpoint.h"

#include <fmt/format.h>

#include "settings/common_config.h"
#include "settings/endpoints.h"

namespace fernwick::content::providers::curseforge {

std::string curseforge_base_url() {
  const auto configured = settings::COMMON_CONFIG->with([](const settings::CommonConfiguration& c) {
    return c.network_settings.curseforge_base_url;
  });
  return settings::resolve_base_url(configured, settings::kPublicCurseForgeApi);
}

std::string curseforge_api_key() {
  auto key = settings::COMMON_CONFIG->with(
      [](const settings::CommonConfiguration& c) { return c.network_settings.curseforge_api_key; });
  // An empty setting counts as unset, so it falls back to the build's key.
  if (key && !key->empty()) return *key;
  return FERNWICK_CURSEFORGE_API_KEY;
}

std::string curseforge_project_page(std::string_view project_id) {
  return fmt::format("{}/minecraft/mc-mods/{}", kCurseForgeSite, project_id);
}

std::string restricted_download(std::string_view page) {
  return fmt::format("CURSEFORGE_RESTRICTED:{}", page);
}

net::http::RequestOptions curseforge_request_options(std::string_view path, std::string context) {
  // `path` must begin with "/", since a configured base URL has its trailing "/" removed and
  // nothing is put between the two.
  auto options = net::http::new_request_options("GET", curseforge_base_url() + std::string(path));
  options.context = std::move(context);
  options.max_attempts = 2;
  options.retry_delay = std::chrono::seconds(1);
  options.with_header("x-api-key", curseforge_api_key());
  return options;
}

// The comparison is exact, so "Shader" or an empty type gives 6, just as "mod" does.
std::int64_t curseforge_class_id(std::string_view project_type) {
  if (project_type == "resourcepack") return 12;
  if (project_type == "modpack") return 4471;
  if (project_type == "shader") return 6552;
  return 6;
}

}  // namespace fernwick::content::providers::curseforge
