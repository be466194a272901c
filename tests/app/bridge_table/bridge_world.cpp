/*
 * Builds a seeded player's home and a set of fake online services, starts the launcher against
 * them and puts table rows through its bridge. The constructor scripts the fakes, then writes the
 * settings, installations, accounts, skins and loose files; no process exists until start().
 * start() hands the launcher a host map and waits until it answers and knows the fake version
 * list. run() then takes the rows in order against that one launcher, so what a row changes is
 * still there for the next. The Seeded identifiers tie the written files to the answers the fakes
 * give.
 */
#include "app/bridge_table/bridge_world.h"

#include <future>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "app/bridge_table/bridge_call.h"

#include "installations/registry/installation_configuration.h"
#include "serde/json.h"
#include "support/fakes/fake_game_version.h"
#include "support/fakes/modpack_files.h"
#include "support/files.h"
#include "support/png_pictures.h"
#include "support/zip_builder.h"

namespace fernwick::test::bridge {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

/// A Modrinth pack archive whose index names these mods on the fake CDN.
std::string pack_archive(const fs::path& scratch,
                         const std::vector<std::array<std::string, 3>>& mods) {
  // The index lists mods by project, version and file name without carrying them; only the
  // override file travels inside the archive.
  json index = index_of(mods);
  index["name"] = "Bridge Pack";
  write_zip(scratch, {{"modrinth.index.json", index.dump()},
                      {"overrides/config/bridge.toml", "enabled = true\n"}});
  // write_zip works on a path, so the bytes are read back from disk. Removing the file leaves the
  // name free for the next archive, as callers pass the same scratch path again and again.
  auto bytes = read_file(scratch);
  fs::remove(scratch);
  return bytes;
}

/// A mod jar as the game's mod folders hold one: its loader's metadata and an icon.
std::string mod_jar(const fs::path& scratch, const std::string& id, const std::string& name) {
  // The icon path in the metadata has to match the second member's name, so both are built from
  // `id`. Every jar made here declares version 0.5.8, whatever its file name says:
  // bridge-mod-2.0.0.jar does too, so a row cannot expect the two to agree.
  write_zip(scratch, {{"fabric.mod.json", json{{"schemaVersion", 1},
                                               {"id", id},
                                               {"version", "0.5.8"},
                                               {"name", name},
                                               {"icon", "assets/" + id + "/icon.png"}}
                                              .dump()},
                      {"assets/" + id + "/icon.png", png_file(skin_picture(16, 16))}});
  auto bytes = read_file(scratch);
  fs::remove(scratch);
  return bytes;
}

// Builds an archive of arbitrary members. A member may itself come from mod_jar with the same
// scratch path: arguments are evaluated before the call, so the inner jar is written, read and
// removed before the outer archive takes the name.
std::string zip_bytes(const fs::path& scratch, const std::vector<ZipMember>& members) {
  write_zip(scratch, members);
  auto bytes = read_file(scratch);
  fs::remove(scratch);
  return bytes;
}

}  // namespace

// Members are initialised in the order the class declares them, so `textures_` has to be declared
// before `skins_`, which takes its address here.
BridgeWorld::BridgeWorld() : versions_(FERNWICK_VERSION_SOURCES), skins_(textures_.url("")) {
  // Nothing here starts the launcher, so a test that only lists rows needs no process. The files
  // must be complete before start(), as the launcher finds its home in this state.
  serve();
  seed_settings();
  seed_installations();
  seed_accounts();
  seed_skins();
  seed_files();
}

BridgeWorld::~BridgeWorld() = default;

// Scripts the answers that are fixed for the whole run. The fakes keep them as members of the
// world, so they last as long as the launcher that asks.
void BridgeWorld::serve() {
  serve_fake_game_version(versions_, FERNWICK_FAKE_GAME_JAR);
  serve_pack_mods(content_);
  const fs::path scratch = home() / "scratch.zip";
  // Version 1.0.0 is the one seed_installations() writes as installed. Going to 1.1.0 replaces
  // fabric-api 0.92.0 with 0.92.2 and adds sodium, so an update has both a changed file and a new
  // one to handle.
  content_.add_modrinth_project(
      Seeded::kPackProject,
      {pack_version(Seeded::kPackVersion, "1.0.0",
                    pack_archive(scratch, {{"fabric-api", "fa-1", "fabric-api-0.92.0.jar"}})),
       pack_version(Seeded::kPackNextVersion, "1.1.0",
                    pack_archive(scratch, {{"fabric-api", "fa-2", "fabric-api-0.92.2.jar"},
                                           {"sodium", "so-1", "sodium-0.5.8.jar"}}))});
  // The one file fits both 1.21.1, the seeded Fabric installation's version, and the fake game
  // version, but names fabric as its only loader.
  content_.add_modrinth_project(
      Seeded::kModProject,
      {FakeContentVersion{.id = "bm-1",
                          .version_number = "2.0.0",
                          .files = {{.name = "bridge-mod-2.0.0.jar",
                                     .bytes = mod_jar(scratch, "bridgemod", "Bridge Mod")}},
                          .game_versions = {"1.21.1", kFakeGameVersion},
                          .loaders = {"fabric"}}});
  // The search answer is scripted apart from the project above; both use the same project id, so a
  // hit leads to a project the fake can also serve.
  content_.set_modrinth_hits(
      json::array({FakeContentServices::modrinth_hit(Seeded::kModProject, "Bridge Mod")}), 1);

  // Every request for the product's own host reaches the co-op fake first; the lists it serves
  // beside the co-op service are scripted on it.
  coop_.rest()
      .on("GET", FakeVersionServer::kOptifine)
      .reply(FakeResponse::file(fs::path(FERNWICK_VERSION_SOURCES) / "optifine.json"));
  // No newer release of the launcher is published.
  coop_.rest()
      .on("GET", "/api/v1/updater/public/new-updater/check/*")
      .reply(FakeResponse::status_only(204));
  // The lobby runs the fake game version without loader, modpack or mods. The nullptr values are
  // written as JSON null, so those keys are present in the answer rather than left out.
  coop_.put_lobby(Seeded::kLobby,
                  json{{"session_id", Seeded::kLobby},
                       {"status", "WAITING"},
                       {"runtime",
                        {{"kind", "vanilla"},
                         {"mc_version", kFakeGameVersion},
                         {"loader", nullptr},
                         {"modpack", nullptr},
                         {"mods", json::array()}}},
                       {"host_name", "Hosty"},
                       {"player_count", 1},
                       {"players", json::array()},
                       {"connect", {{"host", "abcdefghij12.play.fernwick.app"}, {"port", 25565}}}}
                      .dump());

  const std::string skin = png_file(skin_picture(64, 64));
  // The PNG bytes go out as a plain body, so the content type has to be set by hand. The wildcard
  // path gives the same picture for every texture, which lets accounts, skin records and profiles
  // share texture_url().
  FakeResponse picture = FakeResponse::text(200, skin);
  picture.with_header("Content-Type", "image/png");
  textures_.on("GET", "/texture/*").reply(picture);
  mojang_.add_player("Notch", "069a79f444e94726a5befca90e38aaf5",
                     FakeMojangServices::textures_json("069a79f444e94726a5befca90e38aaf5", "Notch",
                                                       texture_url(), std::nullopt));
  skins_.player(Seeded::kOffline)
      .reply(FakeResponse::json(skin_record(Seeded::kOffline, Seeded::kOfflineName, texture_url(),
                                            "classic", texture_url())));
  // The nickname leads to the same id as the record above, so a lookup by name and one by id end
  // at the same player.
  skins_.nickname(Seeded::kOfflineName, Seeded::kOffline);

  // The game services' skin and cape changes answer the profile, as the real ones do.
  const std::string profile =
      R"({"id":"0123456789abcdef0123456789abcdef","name":"Steve","skins":[{"id":)"
      R"("11111111-2222-3333-4444-555555555555","state":"ACTIVE","url":")" +
      texture_url() +
      R"(","variant":"SLIM"}],"capes":[{"id":"cape-1","state":"INACTIVE",)"
      R"("url":")" +
      texture_url() + R"(","alias":"Migrator"}]})";
  // One fixed profile answers all four changes: after a DELETE the skin is still ACTIVE, and after
  // a PUT the cape is still INACTIVE. A row can therefore tell that a change was answered, not
  // that the profile changed.
  for (const auto& [method, path] : std::vector<std::pair<std::string, std::string>>{
           {"POST", "/minecraft/profile/skins"},
           {"DELETE", "/minecraft/profile/skins/active"},
           {"PUT", "/minecraft/profile/capes/active"},
           {"DELETE", "/minecraft/profile/capes/active"}})
    microsoft_.server.on(method, path).reply(FakeResponse::json(profile));

  paste_.on("POST", "/1/log")
      .reply(
          FakeResponse::json(R"({"success":true,"id":"bridge","url":"https://mclo.gs/bridge"})"));
  paste_.on("GET", "/ping").reply(FakeResponse::text(200, "pong"));
}

// Points the launcher's configurable service addresses at the fakes. The fakes are asked for their
// addresses at run time, so this file has to be written by code. Forge, Fabric, Quilt and NeoForge
// all share the one version server. The authlib-injector address uses a refused port, so fetching
// it fails on loopback instead of reaching the network.
void BridgeWorld::seed_settings() {
  const std::string versions = versions_.base();
  write_file(data_dir() / "common.json",
             json{{"network_settings",
                   {{"modrinth_base_url", content_.modrinth_base()},
                    {"curseforge_base_url", content_.curseforge_base()},
                    {"modrinth_cdn_base_url", ""},
                    {"curseforge_cdn_base_url", ""},
                    {"forge_files_base_url", versions + "/"},
                    {"fabric_meta_base_url", versions},
                    {"quilt_meta_base_url", versions},
                    {"neoforge_maven_base_url", versions},
                    {"fernwick_base_url", account_.base()},
                    {"skins_api_base_url", skins_.base()},
                    {"mojang_api_base_url", mojang_.base()},
                    {"mojang_session_base_url", mojang_.base()},
                    {"mojang_textures_base_url", textures_.url("")},
                    {"social_base_url", social_.social_base()},
                    {"servers_base_url", social_.servers_base()},
                    {"pastebin_api_url", paste_.url("/")},
                    {"authlib_injector_url",
                     "http://127.0.0.1:" + std::to_string(refused_port()) + "/authlib.jar"}}}}
                 .dump());
}

void BridgeWorld::seed_installations() {
  // installations.json as the launcher writes it, through the stored record.
  namespace registry = installations::registry;
  // Fills in what the three installations have in common. The game directory follows from the id,
  // so the content written further down lands where the record points. A record left without a
  // modloader is a plain game.
  const auto installation = [this](const char* id, const char* name, const char* version) {
    registry::Installation made;
    made.id = id;
    made.name = name;
    made.version = version;
    made.version_type = "release";
    made.game_directory = game_dir(id).string();
    // A fixed time rather than the current one, so each run seeds the same record.
    made.create_time = 1735689600000;
    return made;
  };
  registry::Installation plain = installation(Seeded::kPlain, "Plain", kFakeGameVersion);
  plain.played_time = 7'200'000;
  registry::Installation fabric = installation(Seeded::kFabric, "Fabric", "1.21.1");
  fabric.modloader = registry::Modloader{registry::ModloaderType::kFabric, "0.16.9"};
  registry::Installation pack = installation(Seeded::kPack, "Bridge Pack", "1.20.1");
  pack.modloader = registry::Modloader{registry::ModloaderType::kFabric, "0.15.0"};
  // Links the installation to the older of the two pack versions that serve() publishes, which
  // leaves 1.1.0 as an available update. The project and version ids must stay those of serve(),
  // or the link leads to nothing the fake knows.
  pack.linked_modpack = registry::LinkedModpack{.source = "modrinth",
                                                .project_id = Seeded::kPackProject,
                                                .version_id = Seeded::kPackVersion,
                                                .name = "Bridge Pack",
                                                .author = "bridge",
                                                .icon_url = std::nullopt,
                                                .website_url = std::nullopt,
                                                .version_number = "1.0.0"};
  registry::InstallationConfiguration config;
  config.installations = {plain, fabric, pack};
  // This must be the id of an installation in the list above.
  config.current_installation = Seeded::kPlain;
  write_file(data_dir() / "installations.json", serde::to_json(config));

  const fs::path scratch = home() / "scratch.zip";
  const fs::path plain_dir = game_dir(Seeded::kPlain);
  // Both jars are built the same way and lie in the same folder, so only the file name can mark
  // the second one as disabled.
  write_file(plain_dir / "mods" / Seeded::kModFile, mod_jar(scratch, "sodium", "Sodium"));
  write_file(plain_dir / "mods" / Seeded::kDisabledModFile, mod_jar(scratch, "lithium", "Lithium"));
  write_file(
      plain_dir / "resourcepacks" / Seeded::kResourcePackFile,
      zip_bytes(scratch, {{"pack.mcmeta", R"({"pack":{"pack_format":15,"description":"F"}})"},
                          {"pack.png", png_file(skin_picture(16, 16))}}));
  write_file(plain_dir / "shaderpacks" / Seeded::kShaderFile,
             zip_bytes(scratch, {{"shaders/composite.fsh", "void main() {}"}}));
  // Filler of 512 equal bytes, not a playable world: it gives the save a file and a size, but a
  // row cannot rely on level data read from it.
  write_file(plain_dir / "saves" / "New World" / "level.dat", std::string(512, '\x0a'));
  write_file(plain_dir / "screenshots" / "2026-01-01_12.00.00.png", png_file(skin_picture(8, 8)));
  write_file(plain_dir / "logs" / "latest.log", "[12:00:00] [main/INFO]: Loading\n");
  write_file(plain_dir / "options.txt", "lang:en_us\n");
  write_file(game_dir(Seeded::kFabric) / "mods" / "fabric-api-0.102.0.jar",
             mod_jar(scratch, "fabric-api", "Fabric API"));

  // The pack as its install left it: its mods and the lock file that lists them.
  const fs::path pack_dir = game_dir(Seeded::kPack);
  // The pair fabric-api and fa-1 appears three times: for these bytes, in the lock file below and
  // in the 1.0.0 archive of serve(). Change them together, or the installed mod no longer matches
  // what the pack lists.
  write_file(pack_dir / "mods" / "fabric-api-0.92.0.jar", mod_bytes("fabric-api", "fa-1"));
  write_file(pack_dir / "config" / "bridge.toml", "enabled = true\n");
  // The extra pair of braces around the entry under "files" makes it an array holding one object;
  // without it the JSON library would build a bare object. The paths are relative to the
  // installation's folder.
  write_file(pack_dir / ".fernwick-modpack.json", json{{"version_id", Seeded::kPackVersion},
                                                       {"version_number", "1.0.0"},
                                                       {"files",
                                                        {{{"path", "mods/fabric-api-0.92.0.jar"},
                                                          {"name", "fabric-api-0.92.0.jar"},
                                                          {"project_id", "fabric-api"},
                                                          {"version_id", "fa-1"}}}}}
                                                      .dump(2));
  write_file(pack_dir / "saves" / "Pack World" / "level.dat", std::string(256, '\x0a'));
}

// Writes one account of each kind: offline, Microsoft and the product's own. Their ids come from
// Seeded, which serve() uses as well for the offline player's skin record.
void BridgeWorld::seed_accounts() {
  // The token comes from the fake service itself, so the session is one it issued by its own
  // numbering. Both expiry times lie far ahead, so no call has to renew the session merely because
  // it ran out.
  const json session = {{"access_token", FakeAccountService::access_token(0)},
                        {"access_token_expires_at", "2099-01-01T00:00:00Z"},
                        {"refresh_token", "fake-svc-refresh-0"},
                        {"refresh_token_expires_at", "2099-01-01T00:00:00Z"}};
  // The three elements are objects, not pairs led by a string, so this list becomes a JSON array.
  // The Microsoft account's "skins" is likewise an array of one, by its extra braces.
  const json accounts = {
      {{"type", "Free"},
       {"username", Seeded::kOfflineName},
       {"unique_id", Seeded::kOffline},
       {"played_time", 3600},
       {"created_at", "2025-01-01T00:00:00Z"},
       {"last_played", "2026-01-01T00:00:00Z"}},
      {{"type", "Microsoft"},
       {"username", "Steve"},
       {"unique_id", Seeded::kMicrosoft},
       {"minecraft_token",
        {{"access_token", "fake-game-token-0"}, {"expires_at", "2099-01-01T00:00:00Z"}}},
       {"microsoft_token",
        {{"access_token", "fake-ms-access-0"},
         {"refresh_token", "fake-ms-refresh-0"},
         {"expires_at", "2099-01-01T00:00:00Z"}}},
       {"skins",
        {{{"id", "11111111-2222-3333-4444-555555555555"},
          {"state", "ACTIVE"},
          {"url", texture_url()},
          {"variant", "CLASSIC"}}}},
       {"invalid_token", false},
       {"played_time", 0},
       {"created_at", "2025-06-01T00:00:00Z"},
       {"last_played", nullptr}},
      {{"type", "Fernwick"},
       {"username", "nick"},
       {"unique_id", Seeded::kProduct},
       {"played_time", 0},
       {"created_at", "2025-02-01T00:00:00Z"},
       {"last_played", nullptr},
       {"email", nullptr},
       {"session", session}}};
  // The selected account is the offline one, so commands that use the current account start
  // without an online session. The id must belong to an account in the list.
  write_file(data_dir() / "profiles.json",
             json{{"accounts", accounts}, {"current_profile", Seeded::kOffline}}.dump(2));
}

// Seeds the skin library with one saved skin. Both pictures are named after the skin's id,
// <id>.png and <id>.cape.png, and the index entry refers to them by that id alone. `has_cape` must
// agree with the cape file being there.
void BridgeWorld::seed_skins() {
  const fs::path library = minecraft_dir() / "launcher_skins";
  write_file(library / (std::string(Seeded::kSavedSkin) + ".png"), png_file(skin_picture(64, 64)));
  write_file(library / (std::string(Seeded::kSavedSkin) + ".cape.png"),
             png_file(cape_picture(64, 32)));
  write_file(library / "index.json", json::array({{{"id", Seeded::kSavedSkin},
                                                   {"name", "Knight"},
                                                   {"variant", "slim"},
                                                   {"has_cape", true}}})
                                         .dump(2));
}

// Writes loose files for commands that take a path: pictures, a mod jar, a resource pack, a shader
// pack and an exported instance. They lie outside every installation, so adding one of them is a
// real copy into it.
void BridgeWorld::seed_files() {
  write_file(downloads() / "skin.png", png_file(skin_picture(64, 64)));
  write_file(downloads() / "cape.png", png_file(cape_picture(64, 32)));
  write_file(downloads() / "icon.png", png_file(skin_picture(32, 32)));
  write_file(downloads() / Seeded::kMediaFile, png_file(skin_picture(32, 32)));
  const fs::path scratch = home() / "scratch.zip";
  write_file(downloads() / "iris-1.7.0.jar", mod_jar(scratch, "iris", "Iris"));
  write_file(
      downloads() / "Sphax.zip",
      zip_bytes(scratch, {{"pack.mcmeta", R"({"pack":{"pack_format":15,"description":"S"}})"}}));
  write_file(downloads() / "Complementary.zip",
             zip_bytes(scratch, {{"shaders/final.fsh", "void main() {}"}}));
  // An instance exported from Prism Launcher as a ZIP.
  const std::string mmc_pack = json{
      {"formatVersion", 1},
      {"components",
       {{{"uid", "net.minecraft"}, {"version", "1.20.1"}, {"cachedVersion", "1.20.1"}},
        {{"uid", "net.fabricmc.fabric-loader"},
         {"version", "0.15.0"},
         {"cachedVersion",
          "0.15.0"}}}}}.dump();
  // The archive holds its instance at the root, with no folder around it. It shares `mmc_pack`
  // with the unpacked instance below, so both describe Minecraft 1.20.1 with Fabric loader 0.15.0,
  // while their names differ and keep the two apart.
  write_file(downloads() / "Exported Survival.zip",
             zip_bytes(scratch, {{"instance.cfg", "InstanceType=OneSix\nname=Exported Survival\n"},
                                 {"mmc-pack.json", mmc_pack},
                                 {".minecraft/mods/old.jar", mod_jar(scratch, "old", "Old")},
                                 {".minecraft/options.txt", "lang:en_us\n"}}));

  // The same kind of instance as a folder in a MultiMC data directory under the seeded home, to be
  // discovered there rather than picked as a file. Unlike the ZIP it also has a save.
  const fs::path instance = home() / ".local/share/multimc/instances/Old Survival";
  write_file(instance / "instance.cfg", "InstanceType=OneSix\nname=Old Survival\n");
  write_file(instance / "mmc-pack.json", mmc_pack);
  write_file(instance / ".minecraft" / "mods" / "old.jar", mod_jar(scratch, "old", "Old"));
  write_file(instance / ".minecraft" / "saves" / "Old" / "level.dat", "level");
}

// Joins "origin=target" entries with ';' into one string, by which requests to fixed public hosts
// end at the fakes. It covers hosts that common.json does not redirect, such as the sign-in
// services. The targets are asked from the running fakes, so the map is built when start() needs
// it.
std::string BridgeWorld::host_map() const {
  std::string map =
      coop_.host_map_text() + ";" + content_.cdn_host_map() + ";" + social_.news_host_map() + ";";
  // Four sign-in origins lead to one fake server, which has only the method and path left to tell
  // their requests apart by.
  for (const char* origin : {"https://login.live.com", "https://user.auth.xboxlive.com",
                             "https://xsts.auth.xboxlive.com", "https://api.minecraftservices.com"})
    map += std::string(origin) + "=" + microsoft_.server.url("") + ";";
  map += "https://api.mojang.com=" + mojang_.base() + ";";
  map += "https://sessionserver.mojang.com=" + mojang_.base() + ";";
  map += "https://textures.minecraft.net=" + textures_.url("") + ";";
  return map + fake_game_host_map(versions_.base()) + LauncherProcess::offline_host_map();
}

// Starts the launcher and returns once it is ready for rows. The ASSERTs leave only this function,
// so a test has to wrap the call in ASSERT_NO_FATAL_FAILURE, or it would go on to run() without a
// ready launcher.
void BridgeWorld::start() {
  // An opener that starts nothing, should a row reach the system's opener after all.
  write_file(home() / "bin" / "xdg-open", "#!/bin/sh\necho \"$1\" >> \"$HOME/opened.txt\"\n");
  // A PATH search passes over a file that is not executable, so without this bit the system's own
  // opener would be found instead.
  fs::permissions(home() / "bin" / "xdg-open", fs::perms::owner_all);
  launcher_ = std::make_unique<LauncherProcess>(
      std::vector<std::string>{},
      LauncherProcess::Environment{
          {"FERNWICK_HOST_MAP", host_map()},
          {"FERNWICK_IP_INFO_URL", content_.ip_info_base()},
          {"PATH", (home() / "bin").string() + ":" + std::getenv("PATH")}});
  const auto client = launcher_->client();
  // Polls, since the process needs time before its bridge answers and its start-up is done.
  ASSERT_TRUE(eventually([&] { return client.call("has_launcher_start").body == "true"; },
                         "launcher:start"));
  // The version list arrives separately, so a row that needs a version could otherwise run too
  // early. The body is JSON text, which is why the expected value carries its own quotes.
  ASSERT_TRUE(
      eventually([&] { return client.call("get_minecraft_latest_version").body == "\"fake-1\""; },
                 "the version list"));
}

}  // namespace fernwick::test::bridge

namespace fernwick::test::bridge {
namespace {

/// Long enough for any honest answer against loopback fakes; a call past it hangs the launcher.
constexpr auto kCallDeadline = std::chrono::seconds(45);

std::string kind_of(Expect expect) {
  switch (expect) {
    case Expect::kValue: return "a value";
    case Expect::kRefusal: return "a refusal";
    case Expect::kEither: return "a value or a refusal";
  }
  return "";
}

/// The last lines of the launcher's log, for a failure's message.
std::string log_tail() {
  std::string text;
  try {
    // A missing log must not throw here: this text is built while a failure is being reported, and
    // an exception would hide that failure.
    text = read_file(LauncherProcess::log_file());
  } catch (const std::exception&) {
    return "(no log)";
  }
  std::size_t start = text.size();
  for (int lines = 0; lines < 30 && start > 0; ++lines) start = text.rfind('\n', start - 1);
  return text.substr(start == std::string::npos ? 0 : start);
}

/// Checks one answer against its row.
void check_answer(const Row& row, const BridgeReply& reply) {
  const std::string expected = kind_of(row.expect);
  // A 200 is right for kValue and kEither and wrong only for kRefusal. The value itself is not
  // examined, so a row checks the kind of answer, not its content.
  if (reply.status == 200) {
    EXPECT_NE(row.expect, Expect::kRefusal)
        << row.command << " answered a value where the row expects a refusal (" << row.why
        << "): " << reply.body.substr(0, 300);
    return;
  }
  // Past this point only a refusal is left; a 404 or 500 fails here for each kind of row. The
  // ASSERT leaves only this function, so run() still goes on to check that the launcher lives.
  ASSERT_EQ(reply.status, 422u) << row.command << " answered " << reply.status << ": "
                                << reply.body.substr(0, 300);
  json sentence;
  try {
    sentence = json::parse(reply.body);
  } catch (const json::exception&) {
    FAIL() << row.command << " refused with a body that is no JSON text: " << reply.body;
  }
  // The refusal has to be one JSON string with text in it: "No such lobby" in quotes passes, while
  // an object, null or an empty string does not.
  ASSERT_TRUE(sentence.is_string() && !sentence.get<std::string>().empty())
      << row.command << " refused without a sentence: " << reply.body;
  const std::string text = sentence;
  // Arguments that cannot be read are refused before the command does its work. For a kRefusal or
  // kEither row that would pass as the expected answer and test nothing, so it fails whatever the
  // row expects.
  EXPECT_FALSE(text.starts_with("invalid args"))
      << "the row's arguments of " << row.command << " do not read: " << text;
  EXPECT_NE(row.expect, Expect::kValue) << row.command << " refused: " << text;
  // An empty `says` accepts any sentence. Otherwise a part is enough: "not found" matches "Lobby
  // not found.", so the rest of the wording may change.
  if (!row.says.empty()) {
    EXPECT_NE(text.find(row.says), std::string::npos)
        << row.command << " refused with \"" << text << "\", not \"" << row.says << "\"";
  }
}

}  // namespace

// Needs start() first, as the port and secret come from the running launcher's runtime file. The
// result is shared so that a std::function, which must be copyable, can hold the socket.
std::shared_ptr<EventSocket> BridgeWorld::open_events() const {
  const std::string url = launcher_->runtime_file().at("url");
  // The scheme has a colon too, so the port is looked for after the last one. std::stoi stops at
  // the first character that is no digit: "4567/" gives 4567.
  const auto port = static_cast<std::uint16_t>(std::stoi(url.substr(url.rfind(':') + 1)));
  return std::make_shared<EventSocket>(port, launcher_->runtime_file().at("secret"));
}

// A failed ASSERT here ends the whole table, since later rows would meet a dead or stuck launcher.
// A failure inside check_answer does not: the loop goes on with the next row.
void BridgeWorld::run(const Rows& rows) {
  const BridgeClient client = launcher_->client();
  for (const Row& row : rows) {
    // `late` is called only now, after the earlier rows have run, so it can name what they made.
    // When it is set, `args` is ignored.
    const json args = row.late ? row.late(client) : row.args;
    std::future<void> player;
    // Two steps: row.alongside() runs here and finishes its preparation before the call is sent;
    // only the function it returns runs on the other thread, beside the call. A listener opened in
    // the first step therefore misses nothing the call sets off.
    if (row.alongside) player = std::async(std::launch::async, row.alongside());
    const auto reply = call_within(client, row.command, args.dump(), kCallDeadline);
    // Joins the player's thread before any ASSERT can return, and rethrows what the action threw.
    // The wait has no deadline of its own, so an action must end by itself even when the call got
    // no answer. Rows without an action leave the future invalid and skip this.
    if (player.valid()) player.get();
    // Fails only when there is no reply and the process is gone, which is a crash. No reply from a
    // live process passes here and is reported by the next check, so the two cases get different
    // messages.
    ASSERT_TRUE(reply || running(launcher_->pid()))
        << row.command << " ended the launcher without an answer (arguments " << args.dump()
        << ")\n"
        << log_tail();
    ASSERT_TRUE(reply) << row.command << " gave no answer within "
                       << std::chrono::duration_cast<std::chrono::seconds>(kCallDeadline).count()
                       << " s (arguments " << args.dump() << ")\n"
                       << log_tail();
    check_answer(row, *reply);
    // The launcher may answer and then die of the same command, so a good reply does not settle
    // it.
    ASSERT_TRUE(running(launcher_->pid()))
        << row.command << " ended the launcher (arguments " << args.dump() << ")\n"
        << log_tail();
    // A live process can still be stuck, for example on a lock the command kept, so a plain call
    // that needs no arguments must also succeed. It has the same deadline, so the two calls of one
    // row can take up to 45 + 45 = 90 seconds.
    const auto next = call_within(client, "get_build_time", "null", kCallDeadline);
    ASSERT_TRUE(next && next->status == 200)
        << "after " << row.command << " the launcher answers no further call\n"
        << log_tail();
  }
}

}  // namespace fernwick::test::bridge
