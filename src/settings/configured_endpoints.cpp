// The endpoint functions that read the process-wide settings at each call.
#include <optional>
#include <string>
#include <utility>

#include "settings/common_config.h"
#include "settings/endpoints.h"
#include "util/file/data_dirs.h"

namespace fernwick::settings {
namespace {

// Copies one value out of the network settings under the settings lock.
template <class F>
auto read_network(F&& fn) {
  // fn runs with the settings lock held, so it must stay short and must not read the settings
  // through the store again. The lambdas passed here declare no return type and therefore return
  // by value, which leaves no reference into the record after the lock is released.
  return COMMON_CONFIG->with([&](const CommonConfiguration& c) { return fn(c.network_settings); });
}

}  // namespace

std::string quilt_meta_base_url() {
  // The argument selects the overload that takes the settings, so this is not a recursive call;
  // the functions below work the same way.
  return read_network([](const NetworkSettings& s) { return quilt_meta_base_url(s); });
}
std::string fabric_meta_base_url() {
  return read_network([](const NetworkSettings& s) { return fabric_meta_base_url(s); });
}
std::string forge_files_base_url() {
  return read_network([](const NetworkSettings& s) { return forge_files_base_url(s); });
}
std::string forge_maven_base_url() {
  return read_network([](const NetworkSettings& s) { return forge_maven_base_url(s); });
}
std::string fabric_maven_base_url() {
  return read_network([](const NetworkSettings& s) { return fabric_maven_base_url(s); });
}
std::string neoforge_maven_base_url() {
  return read_network([](const NetworkSettings& s) { return neoforge_maven_base_url(s); });
}

bool is_beta_channel() {
  return read_network(
      [](const NetworkSettings& s) { return s.update_channel == UpdateChannel::Beta; });
}

std::string mirror_fabric_quilt_url(std::string_view url) {
  // Both bases are read under one lock, so a save on another thread cannot pair an old Fabric base
  // with a new Quilt one.
  const auto [fabric, quilt] = read_network([](const NetworkSettings& s) {
    return std::pair{s.fabric_maven_base_url, s.quilt_maven_base_url};
  });
  // The Quilt pass works on the text that the Fabric pass returned.
  return rewrite_to_mirror(rewrite_to_mirror(url, kFabricMavenHost, fabric), kQuiltMavenHost,
                           quilt);
}

std::string mirror_modrinth_cdn_url(std::string_view url) {
  // Only the copy is made under the lock; the rewriting runs after its release.
  const auto base = read_network([](const NetworkSettings& s) { return s.modrinth_cdn_base_url; });
  return rewrite_to_mirror(url, kModrinthCdnHost, base);
}

std::string mirror_curseforge_cdn_url(std::string_view url) {
  const auto base =
      read_network([](const NetworkSettings& s) { return s.curseforge_cdn_base_url; });
  return rewrite_to_mirror(url, kCurseForgeCdnHost, base);
}

std::filesystem::path authlib_injector_path() {
  return util::file::data_dirs().data_dir / "tools" / "authlib-injector.jar";
}

std::string authlib_injector_url() {
  // The setting is copied out first and resolved against the built-in download constant without
  // the lock.
  const auto url = read_network([](const NetworkSettings& s) { return s.authlib_injector_url; });
  return resolve_base_url(url, kAuthlibInjectorDownload);
}

}  // namespace fernwick::settings
