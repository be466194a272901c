#include "config/network_settings.h"

#include "config/endpoints.h"

namespace fernwick::config {
namespace {

std::string under(std::string_view base, std::string_view path) {
  return std::string(base) + std::string(path);
}

}  // namespace

std::string_view update_channel_name(UpdateChannel channel) {
  return channel == UpdateChannel::Beta ? "beta" : "stable";
}

NetworkSettings default_network_settings() {
  NetworkSettings s;
  s.modrinth_base_url = under(kContentProxyBase, "/modrinth/v2");
  s.curseforge_base_url = under(kContentProxyBase, "/curseforge/v1");
  s.modrinth_cdn_base_url = under(kFilesHostBase, "/mr");
  s.curseforge_cdn_base_url = under(kFilesHostBase, "/cf");
  s.forge_files_base_url = under(kFilesHostBase, "/ff");
  s.forge_maven_base_url = under(kFilesHostBase, "/fm");
  s.fabric_meta_base_url = under(kFilesHostBase, "/fat");
  s.fabric_maven_base_url = under(kFilesHostBase, "/fam");
  s.quilt_meta_base_url = under(kFilesHostBase, "/qut");
  s.quilt_maven_base_url = under(kFilesHostBase, "/qum");
  return s;
}

}  // namespace fernwick::config
