// What a launch installs before it starts the game, through the bridge of the built launcher.
// Loopback fakes play the game's services, the Java runtimes, the loaders' meta services and Maven
// repositories and the OptiFine site, with small files shaped like the real ones; the installers
// are built here and carry the fake processor and the fake loader jar, whose stand-ins for the
// loaders' main classes start the fake game.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "archive/archive_contents.h"
#include "archive/zip_reader.h"
#include "net/http/sha1.h"
#include "support/fakes/content_services.h"
#include "support/fakes/fake_game_version.h"
#include "support/fakes/modpack_files.h"
#include "support/files.h"
#include "support/installation_json.h"
#include "support/launcher_events.h"
#include "support/launcher_process.h"
#include "support/shared_fixtures.h"
#include "support/zip_builder.h"

namespace fernwick::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

fs::path home() { return fs::path(std::getenv("HOME")); }
fs::path data_dir() { return home() / ".fernwick"; }
fs::path launch_dir() { return home() / "launch"; }
/// A file of the user's, outside every game folder.
fs::path victim() { return home() / "notes.txt"; }
fs::path fixture(const std::string& name) { return fs::path(FERNWICK_LOADER_FIXTURES) / name; }

/// The fake game's record ("key=value" lines), empty until it wrote it.
std::vector<std::string> record(const fs::path& game_dir) {
  std::ifstream in(game_dir / "fake-game-record.txt");
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

/// The file entries of a ZIP file with their content.
std::vector<ZipMember> zip_members(const fs::path& path) {
  std::vector<ZipMember> members;
  auto reader = archive::ZipReader::open(path);
  EXPECT_TRUE(reader.has_value());
  if (!reader) return members;
  for (auto entry = reader->next(); entry && *entry; entry = reader->next()) {
    if ((*entry)->kind != archive::EntryKind::File) continue;
    std::string content;
    reader->read_data(64u << 20, [&content](std::string_view piece) {
      content.append(piece);
      return true;
    });
    members.push_back({(*entry)->name, std::move(content)});
  }
  return members;
}

json optifine_choice(const std::string& patch) {
  return {{"mcversion", "1.20.1"},
          {"type", "HD_U"},
          {"patch", patch},
          {"filename", "OptiFine_1.20.1_HD_U_" + patch + ".jar"},
          {"forge", nullptr}};
}

json loader(const std::string& type, const std::string& version) {
  return {{"type", type}, {"version", version}};
}

struct LoaderCase {
  std::string name;
  std::string game_version;
  json modloader;
  json optifine;
  /// The version file the launch reads first, and what it must hold.
  std::string version_id;
  std::string main_class;
  /// Lines the fake game's record must hold besides its main class.
  std::vector<std::string> recorded;
  /// Files below the launch folder (and below the game folder) that must be in place, with
  /// their content when it matters.
  std::vector<std::pair<std::string, std::string>> launch_files;
  std::vector<std::string> game_files;
};

class LaunchInstallE2eTest : public ::testing::Test {
 protected:
  LaunchInstallE2eTest() {
    // The game's client: the fake game with a mark it reports, signed as the real one is.
    auto client = zip_members(FERNWICK_FAKE_GAME_JAR);
    client.push_back({"fake-game-mark.txt", "vanilla"});
    client.push_back({"META-INF/MOJANG_C.SF", "Signature-Version: 1.0\n"});
    write_zip(scratch_ / "client.jar", client);
    serve_fake_game_versions(fake_, scratch_ / "client.jar",
                             {"1.21.1", "1.20.1", "1.12.2", "1.7.10", "1.5.2", "1.2.5"});
    const std::string base = fake_.base();
    std::string host_map = fake_game_host_map(base);
    for (const char* origin : {"https://maven.fabricmc.net", "https://maven.quiltmc.org",
                               "https://maven.minecraftforge.net", "https://optifine.net"})
      host_map += std::string(origin) + "=" + base + ";";
    host_map_ = host_map;
    ::setenv("FERNWICK_HOST_MAP", host_map.c_str(), 1);
    const json network = {{"forge_files_base_url", base},    {"forge_maven_base_url", base},
                          {"neoforge_maven_base_url", base}, {"fabric_meta_base_url", base},
                          {"fabric_maven_base_url", base},   {"quilt_meta_base_url", base},
                          {"quilt_maven_base_url", base}};
    settings_ = {{"network_settings", network}};
    write_file(data_dir() / "common.json", settings_.dump());
    serve_loaders();
  }
  ~LaunchInstallE2eTest() override {
    ::unsetenv("FERNWICK_HOST_MAP");
    if (HasFailure()) std::cerr << read_file(LauncherProcess::log_file()) << std::endl;
  }

  std::string zip(const std::string& name, const std::vector<ZipMember>& members) {
    const fs::path path = scratch_ / name;
    write_zip(path, members);
    return read_file(path);
  }

  void serve(const std::string& path, const std::string& bytes) {
    fake_.server().on("GET", path).reply(FakeResponse::text(200, bytes));
  }

  /// A Forge or NeoForge installer: its profile, its version file, and in maven/ the processor
  /// and the loader's universal jar.
  std::string installer(const std::string& name, const std::string& profile,
                        const std::string& version, const std::string& processor_path,
                        const std::string& universal_path) {
    return zip(name, {{"install_profile.json", profile},
                      {"version.json", version},
                      {"maven/" + processor_path, processor_},
                      {"maven/" + universal_path, loader_}});
  }

  void serve_loaders() {
    const std::string tiny = zip("tiny.jar", {{"META-INF/MANIFEST.MF", "Manifest-Version: 1.0\n"}});
    // Fabric and Quilt: their profiles, and their libraries from their Maven repositories.
    fake_.server()
        .on("GET", "/v2/versions/loader/1.21.1/0.16.9/profile/json")
        .reply(FakeResponse::file(fixture("fabric_profile.json")));
    fake_.server()
        .on("GET", "/v3/versions/loader/1.21.1/0.30.0/profile/json")
        .reply(FakeResponse::file(fixture("quilt_profile.json")));
    serve("/net/fabricmc/intermediary/1.21.1/intermediary-1.21.1.jar", tiny);
    serve("/net/fabricmc/fabric-loader/0.16.9/fabric-loader-0.16.9.jar", loader_);
    serve("/repository/release/org/quiltmc/quilt-loader/0.30.0/quilt-loader-0.30.0.jar", loader_);

    // Forge: the current installer, and the same with a processor whose output never matches.
    const std::string forge_profile = read_file(fixture("forge_install_profile.json"));
    const std::string forge_version = read_file(fixture("forge_version.json"));
    const std::string processor = "net/minecraftforge/binarypatcher/1.1.1/binarypatcher-1.1.1.jar";
    serve("/net/minecraftforge/forge/1.20.1-47.4.10/forge-1.20.1-47.4.10-installer.jar",
          installer("forge.jar", forge_profile, forge_version, processor,
                    "net/minecraftforge/forge/1.20.1-47.4.10/forge-1.20.1-47.4.10-universal.jar"));
    serve("/cpw/mods/securejarhandler/2.1.10/securejarhandler-2.1.10.jar", tiny);
    auto broken = [](std::string text) {
      for (std::size_t at; (at = text.find("47.4.10")) != std::string::npos;)
        text.replace(at, 7, "47.4.11");
      const std::string good = net::http::sha1_hex("patched client");
      if (const auto at = text.find(good); at != std::string::npos)
        text.replace(at, good.size(), std::string(40, '0'));
      return text;
    };
    serve("/net/minecraftforge/forge/1.20.1-47.4.11/forge-1.20.1-47.4.11-installer.jar",
          installer("broken.jar", broken(forge_profile), broken(forge_version), processor,
                    "net/minecraftforge/forge/1.20.1-47.4.11/forge-1.20.1-47.4.11-universal.jar"));
    // A profile that promises an output outside the game folder, with a SHA-1 no file has.
    auto outside = [](std::string text) {
      for (std::size_t at; (at = text.find("47.4.10")) != std::string::npos;)
        text.replace(at, 7, "47.4.12");
      return text;
    };
    json hostile = json::parse(outside(forge_profile));
    for (auto& step : hostile.at("processors"))
      if (step.contains("outputs"))
        step["outputs"]["'" + victim().string() + "'"] = "'" + std::string(40, '0') + "'";
    serve("/net/minecraftforge/forge/1.20.1-47.4.12/forge-1.20.1-47.4.12-installer.jar",
          installer("outside.jar", hostile.dump(), outside(forge_version), processor,
                    "net/minecraftforge/forge/1.20.1-47.4.12/forge-1.20.1-47.4.12-universal.jar"));

    // Forge up to 1.12.2: the universal jar carries the version file, and no installer is
    // published, since none is needed; the launch wrapper comes from the game's library host.
    const json legacy = json::parse(read_file(fixture("forge_legacy_install_profile.json")));
    serve(
        "/net/minecraftforge/forge/1.7.10-10.13.4.1614-1.7.10/"
        "forge-1.7.10-10.13.4.1614-1.7.10-universal.jar",
        zip("universal-1.7.10.jar", {{"version.json", legacy.at("versionInfo").dump()},
                                     {"cpw/mods/fml/common/Loader.class", "fml"}}));
    serve(
        "/net/minecraftforge/forge/1.12.2-14.23.5.2859/"
        "forge-1.12.2-14.23.5.2859-universal.jar",
        zip("universal-1.12.2.jar",
            {{"version.json", read_file(fixture("forge_1.12.2_universal_version.json"))},
             {"net/minecraftforge/fml/common/Loader.class", "fml"}}));
    serve("/net/minecraft/launchwrapper/1.12/launchwrapper-1.12.jar", loader_);

    // Forge up to 1.5.2: a zip to lay over the client jar, "universal" from 1.2.6 on, "client"
    // before; its own signature and a name that climbs out go nowhere.
    serve("/net/minecraftforge/forge/1.5.2-7.8.1.738/forge-1.5.2-7.8.1.738-universal.zip",
          zip("forge-1.5.2.zip", {{"fake-game-mark.txt", "forge 1.5.2"},
                                  {"forge/ForgeHooks.class", "forge hooks"},
                                  {"META-INF/FORGE.SF", "Signature-Version: 1.0\n"},
                                  {"../outside.class", "outside"}}));
    serve("/net/minecraftforge/forge/1.2.5-3.4.9.171/forge-1.2.5-3.4.9.171-client.zip",
          zip("forge-1.2.5.zip", {{"fake-game-mark.txt", "forge 1.2.5"}}));
    serve("/net/minecraftforge/forge/1.5.2-7.8.1.739/forge-1.5.2-7.8.1.739-universal.zip",
          "<html>not a zip</html>");

    // NeoForge.
    serve("/net/neoforged/neoforge/21.1.248/neoforge-21.1.248-installer.jar",
          installer("neoforge.jar", read_file(fixture("neoforge_install_profile.json")),
                    read_file(fixture("neoforge_version.json")),
                    "net/neoforged/installertools/installertools/2.1.2/installertools-2.1.2.jar",
                    "net/neoforged/neoforge/21.1.248/neoforge-21.1.248-universal.jar"));

    // OptiFine: I6 straight from its address; I5's address answers a page, whose link has the jar;
    // I4 carries no launch wrapper of its own.
    const std::string optifine =
        zip("optifine.jar", {{"notch/net/minecraft/client/Minecraft.class", "patched"},
                             {"launchwrapper-of.txt", "2.3\n"},
                             {"launchwrapper-of-2.3.jar", loader_}});
    const std::string classic =
        zip("classic.jar", {{"notch/net/minecraft/client/Minecraft.class", "patched"}});
    fake_.server()
        .on("GET", "/download")
        .reply_with([optifine, classic](const RecordedRequest& request) {
          if (request.query == "f=OptiFine_1.20.1_HD_U_I6.jar")
            return FakeResponse::text(200, optifine);
          if (request.query == "f=OptiFine_1.20.1_HD_U_I4.jar")
            return FakeResponse::text(200, classic);
          return FakeResponse::text(200, "<html>Please wait for the advertisement</html>");
        });
    fake_.server()
        .on("GET", "/adloadx")
        .reply(FakeResponse::text(
            200, R"(<a href="downloadx?f=OptiFine_1.20.1_HD_U_I5.jar&amp;x=0f1e2d">Download</a>)"));
    fake_.server().on("GET", "/downloadx").reply(FakeResponse::text(200, optifine));
  }

  [[nodiscard]] BridgeClient client() const { return launcher_->client(); }

  /// Starts the launcher and signs in an offline account.
  void start_launcher() {
    launcher_ = std::make_unique<LauncherProcess>();
    events_ = std::make_unique<LauncherEvents>(*launcher_);
    ASSERT_TRUE(eventually([&] { return client().call("has_launcher_start").body == "true"; },
                           "launcher:start"));
    ASSERT_EQ(client().call("add_free_account", R"({"name":"Player"})").status, 200);
  }

  /// Starts the installation and gives the fake game's record, empty when it never came.
  std::vector<std::string> play(const std::string& id) {
    const fs::path game_dir = data_dir() / "installations" / id;
    EXPECT_EQ(client().call("start_minecraft", json{{"installation", id}}.dump()).body, "null");
    eventually([&] { return !record(game_dir).empty(); }, "the fake game's record");
    return record(game_dir);
  }

  std::string add_installation(const LoaderCase& one, const json& java_settings = json::object()) {
    json installation = new_installation_json(one.name, one.game_version);
    installation["java_settings"] = java_settings;
    installation["modloader"] = one.modloader;
    installation["optifine"] = one.optifine;
    installation["launch_directory"] = launch_dir().string();
    const auto added =
        client().call("add_installation", json{{"installation", installation}}.dump());
    EXPECT_EQ(added.status, 200) << added.body;
    return json::parse(added.body).at("id");
  }

  /// Publishes the jre-legacy and java-runtime-gamma runtimes (17.0.8) for this machine, whose java
  /// is the fake Java: it notes its arguments in java.log beside it and runs the JDK with
  /// FW_WRAPPED set to "runtime" (its java.mark), which the fake game records.
  void publish_runtime() {
    const std::string java = read_file(FERNWICK_FAKE_JAVA);
    const std::string mark = "runtime\n";
    const auto file = [](const std::string& bytes, const std::string& name, bool executable) {
      return json{{"type", "file"},
                  {"executable", executable},
                  {"downloads",
                   {{"raw",
                     {{"sha1", net::http::sha1_hex(bytes)},
                      {"size", bytes.size()},
                      {"url", "https://piston-data.mojang.com/v1/objects/runtime/" + name}}}}}};
    };
    const json manifest = {{"files",
                            {{"bin", {{"type", "directory"}}},
                             {"bin/java", file(java, "java", true)},
                             {"bin/java.mark", file(mark, "java.mark", false)}}}};
    const std::string manifest_text = manifest.dump();
    const json build = {
        {"availability", {{"group", 1}, {"progress", 100}}},
        {"manifest",
         {{"sha1", net::http::sha1_hex(manifest_text)},
          {"size", manifest_text.size()},
          {"url", "https://piston-meta.mojang.com/v1/packages/runtime/manifest.json"}}},
        {"version", {{"name", "17.0.8"}, {"released", "2024-01-01T00:00:00+00:00"}}}};
    const json index = {
        {"linux",
         {{"jre-legacy", json::array({build})}, {"java-runtime-gamma", json::array({build})}}}};
    fake_.server().on("GET", kRuntimeIndexPath).reply(FakeResponse::json(index.dump()));
    fake_.server()
        .on("GET", "/v1/packages/runtime/manifest.json")
        .reply(FakeResponse::json(manifest_text));
    serve("/v1/objects/runtime/java", java);
    serve("/v1/objects/runtime/java.mark", mark);
  }

  /// A Java of the user's: the fake Java, which runs the JDK with FW_WRAPPED set to `mark`.
  std::string user_java(const std::string& mark) {
    const fs::path path = scratch_ / ("java-" + mark);
    fs::copy_file(FERNWICK_FAKE_JAVA, path, fs::copy_options::overwrite_existing);
    write_file(fs::path(path.string() + ".mark"), mark + "\n");
    return path.string();
  }

  /// The launcher again, on the accounts and lists it kept, with these settings (the stopped
  /// launcher writes its own first), and every outside address it asks led as `host_map` says.
  void restart_launcher(const std::string& settings, const std::string& host_map) {
    launcher_->terminate();
    write_file(data_dir() / "common.json", settings);
    ::setenv("FERNWICK_HOST_MAP", host_map.c_str(), 1);
    launcher_ = std::make_unique<LauncherProcess>();
    events_ = std::make_unique<LauncherEvents>(*launcher_);
    ASSERT_TRUE(eventually([&] { return client().call("has_launcher_start").body == "true"; },
                           "launcher:start"));
  }

  /// Starts the installation and waits for the launch to end: the fake game's record, empty
  /// when the launch failed (its game:error says why).
  std::vector<std::string> launch(const std::string& id) {
    const fs::path game_dir = data_dir() / "installations" / id;
    std::error_code ignored;
    fs::remove(game_dir / "fake-game-record.txt", ignored);
    const auto errors = events_->payloads("game:error").size();
    EXPECT_EQ(client().call("start_minecraft", json{{"installation", id}}.dump()).body, "null");
    eventually(
        [&] {
          return !record(game_dir).empty() || events_->payloads("game:error").size() > errors;
        },
        "the game or the launch's error");
    eventually(
        [&] {
          return json::parse(client().call("get_game_state").body).value(id, "Idle") == "Idle";
        },
        "the launch's end");
    return record(game_dir);
  }

  /// The last game:error text, empty when none came.
  std::string last_error() const {
    const auto errors = events_->payloads("game:error");
    return errors.empty() ? std::string() : errors.back().dump();
  }

  /// Forge 47.4.10's installer published again as `version` for 1.20.1.
  void serve_forge_copy(const std::string& version) {
    const auto renamed = [&](std::string text) {
      for (std::size_t at; (at = text.find("47.4.10")) != std::string::npos;)
        text.replace(at, 7, version);
      return text;
    };
    const std::string maven =
        "net/minecraftforge/forge/1.20.1-" + version + "/forge-1.20.1-" + version;
    serve("/" + maven + "-installer.jar",
          installer("forge-" + version + ".jar",
                    renamed(read_file(fixture("forge_install_profile.json"))),
                    renamed(read_file(fixture("forge_version.json"))),
                    "net/minecraftforge/binarypatcher/1.1.1/binarypatcher-1.1.1.jar",
                    maven + "-universal.jar"));
  }

  TempHome home_;
  std::unique_ptr<LauncherProcess> launcher_;
  std::unique_ptr<LauncherEvents> events_;
  json settings_;
  /// The host map that leads the fixed addresses to the fake.
  std::string host_map_;
  TempFolder scratch_{"fernwick-loaders"};
  FakeVersionServer fake_{FERNWICK_VERSION_SOURCES};
  const std::string loader_ = read_file(FERNWICK_FAKE_LOADER_JAR);
  const std::string processor_ = read_file(FERNWICK_FAKE_PROCESSOR_JAR);
};

TEST_F(LaunchInstallE2eTest, EachLoaderInstallsAndStartsTheGameThroughItsMainClass) {
  const std::string forge_client =
      "libraries/net/minecraftforge/forge/1.20.1-47.4.10/forge-1.20.1-47.4.10-client.jar";
  const std::vector<LoaderCase> cases = {
      {"Fabric",
       "1.21.1",
       loader("Fabric", "0.16.9"),
       nullptr,
       "1.21.1-fabric-0.16.9",
       "net.fabricmc.loader.impl.launch.knot.KnotClient",
       {"jvm=-DFabricMcEmu= net.minecraft.client.main.Main "},
       {{"libraries/net/fabricmc/fabric-loader/0.16.9/fabric-loader-0.16.9.jar", ""}},
       {}},
      {"Quilt",
       "1.21.1",
       loader("Quilt", "0.30.0"),
       nullptr,
       "1.21.1-quilt-0.30.0",
       "org.quiltmc.loader.impl.launch.knot.KnotClient",
       {},
       {{"libraries/org/quiltmc/quilt-loader/0.30.0/quilt-loader-0.30.0.jar", ""}},
       {}},
      // Before old Forge, which brings the same launch wrapper.
      {"OptiFine with the classic launch wrapper",
       "1.20.1",
       nullptr,
       optifine_choice("I4"),
       "1.20.1-optifine-HD_U_I4",
       "net.minecraft.launchwrapper.Launch",
       {"arg=optifine.OptiFineTweaker"},
       {{"libraries/net/minecraft/launchwrapper/1.12/launchwrapper-1.12.jar", ""}},
       {}},
      {"Forge",
       "1.20.1",
       loader("Forge", "47.4.10"),
       nullptr,
       "1.20.1-forge-47.4.10",
       "cpw.mods.bootstraplauncher.BootstrapLauncher",
       {"arg=--launchTarget", "arg=forgeclient", "arg=47.4.10"},
       {{forge_client, "patched client"},
        {"libraries/cpw/mods/securejarhandler/2.1.10/securejarhandler-2.1.10.jar", ""}},
       {}},
      {"Forge 1.12.2",
       "1.12.2",
       loader("Forge", "14.23.5.2859"),
       nullptr,
       "1.12.2-forge-14.23.5.2859",
       "net.minecraft.launchwrapper.Launch",
       {"arg=--tweakClass", "arg=net.minecraftforge.fml.common.launcher.FMLTweaker"},
       {{"libraries/net/minecraftforge/forge/1.12.2-14.23.5.2859/forge-1.12.2-14.23.5.2859.jar",
         ""},
        {"libraries/net/minecraft/launchwrapper/1.12/launchwrapper-1.12.jar", ""}},
       {}},
      {"Old Forge",
       "1.7.10",
       loader("Forge", "10.13.4.1614-1.7.10"),
       nullptr,
       "1.7.10-forge-10.13.4.1614-1.7.10",
       "net.minecraft.launchwrapper.Launch",
       {"arg=--tweakClass", "arg=cpw.mods.fml.common.launcher.FMLTweaker"},
       {{"libraries/net/minecraftforge/forge/1.7.10-10.13.4.1614-1.7.10/"
         "forge-1.7.10-10.13.4.1614-1.7.10.jar",
         ""},
        {"libraries/net/minecraft/launchwrapper/1.12/launchwrapper-1.12.jar", ""}},
       {}},
      {"NeoForge",
       "1.21.1",
       loader("NeoForge", "21.1.248"),
       nullptr,
       "1.21.1-neoforge-21.1.248",
       "cpw.mods.bootstraplauncher.BootstrapLauncher",
       {"arg=--fml.neoForgeVersion", "arg=21.1.248", "arg=forgeclient"},
       {{"libraries/net/neoforged/neoforge/21.1.248/neoforge-21.1.248-client.jar",
         "neoforge client"}},
       {}},
      {"OptiFine",
       "1.20.1",
       nullptr,
       optifine_choice("I6"),
       "1.20.1-optifine-HD_U_I6",
       "net.minecraft.launchwrapper.Launch",
       {"arg=--tweakClass", "arg=optifine.OptiFineTweaker"},
       {{"libraries/optifine/launchwrapper-of/2.3/launchwrapper-of-2.3.jar", ""}},
       {}},
      {"OptiFine through its download page",
       "1.20.1",
       nullptr,
       optifine_choice("I5"),
       "1.20.1-optifine-HD_U_I5",
       "net.minecraft.launchwrapper.Launch",
       {"arg=optifine.OptiFineTweaker"},
       {{"libraries/optifine/OptiFine/1.20.1_HD_U_I5/OptiFine-1.20.1_HD_U_I5.jar", ""}},
       {}},
      {"Forge with OptiFine",
       "1.20.1",
       loader("Forge", "47.4.10"),
       optifine_choice("I6"),
       "1.20.1-forge-47.4.10",
       "cpw.mods.bootstraplauncher.BootstrapLauncher",
       {"arg=forgeclient"},
       {},
       {"mods/Optifine-1.20.1-HD_U-I6.jar"}},
  };

  ASSERT_NO_FATAL_FAILURE(start_launcher());
  for (const auto& one : cases) {
    SCOPED_TRACE(one.name);
    const std::string id = add_installation(one);
    const fs::path game_dir = data_dir() / "installations" / id;
    // The files a game needs in its folder are there while it runs: it runs until stopped.
    if (!one.game_files.empty()) write_file(game_dir / "fake-game-script.txt", "wait\n");
    const auto progress_before = events_->payloads("downloader:progress").size();
    const auto started = play(id);
    ASSERT_FALSE(started.empty());
    EXPECT_GT(events_->payloads("downloader:progress").size(), progress_before);
    EXPECT_NE(std::ranges::find(started, "main=" + one.main_class), started.end());
    for (const auto& line : one.recorded) {
      EXPECT_NE(std::ranges::find(started, line), started.end()) << line;
    }
    const json version = json::parse(
        read_file(launch_dir() / "versions" / one.version_id / (one.version_id + ".json")));
    EXPECT_EQ(version.at("id"), one.version_id);
    EXPECT_EQ(version.at("inheritsFrom"), one.game_version);
    EXPECT_EQ(version.at("mainClass"), one.main_class);
    for (const auto& [path, content] : one.launch_files) {
      ASSERT_TRUE(fs::is_regular_file(launch_dir() / path)) << path;
      if (!content.empty()) {
        EXPECT_EQ(read_file(launch_dir() / path), content) << path;
      }
    }
    for (const auto& path : one.game_files) {
      EXPECT_TRUE(fs::is_regular_file(game_dir / path)) << path;
    }
    if (!one.game_files.empty()) {
      EXPECT_EQ(client().call("stop_minecraft", json{{"installation", id}}.dump()).body, "null");
      EXPECT_TRUE(eventually(
          [&] {
            return json::parse(client().call("get_game_state").body).value(id, "Idle") == "Idle";
          },
          "the stopped game's end"));
    }
  }

  // Forge up to 1.12.2 came from its universal jar alone.
  for (const char* installer :
       {"/net/minecraftforge/forge/1.12.2-14.23.5.2859/forge-1.12.2-14.23.5.2859-installer.jar",
        "/net/minecraftforge/forge/1.7.10-10.13.4.1614-1.7.10/"
        "forge-1.7.10-10.13.4.1614-1.7.10-installer.jar"})
    EXPECT_EQ(fake_.server().count(installer), 0u) << installer;
  EXPECT_FALSE(fs::exists(launch_dir() / "libraries/org/example/server-only"));

  // A failed install fails the launch with its text and leaves no version file of the loader,
  // not even a stale one that was there before (it inherits from no game version, so no finished
  // install left it): nothing of it looks installed.
  struct FailedCase {
    std::string name;
    std::string game_version;
    json modloader;
    std::string version_id;
    std::string logged;
  };
  const std::vector<FailedCase> failures = {
      {"processor output with another SHA-1", "1.20.1", loader("Forge", "47.4.11"),
       "1.20.1-forge-47.4.11", "expected 0000000000000000000000000000000000000000"},
      {"processor output outside the game folder", "1.20.1", loader("Forge", "47.4.12"),
       "1.20.1-forge-47.4.12", "is not inside the game folder"},
      {"installer not published", "1.21.1", loader("NeoForge", "21.1.999"),
       "1.21.1-neoforge-21.1.999", "Forge installer download failed"},
      {"profile not published", "1.21.1", loader("Fabric", "0.0.1"), "1.21.1-fabric-0.0.1",
       "Fabric profile"},
      {"old Forge zip not published", "1.5.2", loader("Forge", "7.8.1.740"),
       "1.5.2-forge-7.8.1.740", "Forge universal zip download failed"},
      {"old Forge zip that is no zip", "1.5.2", loader("Forge", "7.8.1.739"),
       "1.5.2-forge-7.8.1.739", "forge-1.5.2-7.8.1.739-universal.zip: "},
  };
  write_file(victim(), "the user's notes");
  for (const auto& one : failures) {
    SCOPED_TRACE(one.name);
    const fs::path version_file =
        launch_dir() / "versions" / one.version_id / (one.version_id + ".json");
    write_file(version_file, R"({"id":")" + one.version_id + R"(","mainClass":"stale.Main"})");
    const std::string id =
        add_installation({one.name, one.game_version, one.modloader, nullptr, "", "", {}, {}, {}});
    EXPECT_EQ(client().call("start_minecraft", json{{"installation", id}}.dump()).body, "null");
    ASSERT_TRUE(eventually(
        [&] {
          const std::string log = read_file(LauncherProcess::log_file());
          return log.find("Installing " + one.version_id + " failed") != std::string::npos &&
                 log.find("Error during download") != std::string::npos;
        },
        "the failed install"));
    EXPECT_NE(read_file(LauncherProcess::log_file()).find(one.logged), std::string::npos);
    EXPECT_TRUE(eventually(
        [&] {
          for (const auto& error : events_->payloads("game:error"))
            if (error.is_string() && error.get<std::string>().find(one.logged) != std::string::npos)
              return true;
          return false;
        },
        "the failure on the page"));
    EXPECT_TRUE(eventually(
        [&] {
          return json::parse(client().call("get_game_state").body).value(id, "Idle") == "Idle";
        },
        "the launch's end"));
    EXPECT_FALSE(fs::exists(version_file));
    EXPECT_FALSE(fs::exists(data_dir() / "installations" / id / "fake-game-record.txt"));
  }
  EXPECT_EQ(read_file(victim()), "the user's notes");

  // A mod loader without a version fails with the general text.
  const std::string id = add_installation({"no loader version",
                                           "1.21.1",
                                           {{"type", "Fabric"}, {"version", nullptr}},
                                           nullptr,
                                           "",
                                           "",
                                           {},
                                           {},
                                           {}});
  EXPECT_EQ(client().call("start_minecraft", json{{"installation", id}}.dump()).body, "null");
  EXPECT_TRUE(
      eventually([&] { return events_->has("game:error", "An unexpected error has ocurred."); },
                 "the refused launch"));
  launcher_->terminate();
}

// Forge up to 1.5.2 is a zip laid over the client jar: the loader's own jar holds the game with
// Forge's classes in place of the game's and no signature, and the game starts from it.
TEST_F(LaunchInstallE2eTest, OldForgeIsLaidIntoTheClientJarAndTheGameStartsFromIt) {
  struct OldForge {
    std::string game_version;
    std::string forge_version;
    std::string zip_path;
    std::string mark;
  };
  const std::vector<OldForge> cases = {
      {"1.5.2", "7.8.1.738",
       "/net/minecraftforge/forge/1.5.2-7.8.1.738/forge-1.5.2-7.8.1.738-universal.zip",
       "forge 1.5.2"},
      {"1.2.5", "3.4.9.171",
       "/net/minecraftforge/forge/1.2.5-3.4.9.171/forge-1.2.5-3.4.9.171-client.zip", "forge 1.2.5"},
  };
  ASSERT_NO_FATAL_FAILURE(start_launcher());
  for (const auto& one : cases) {
    SCOPED_TRACE(one.game_version);
    const std::string id_text = one.game_version + "-forge-" + one.forge_version;
    const std::string id = add_installation({"Old Forge " + one.game_version,
                                             one.game_version,
                                             loader("Forge", one.forge_version),
                                             nullptr,
                                             id_text,
                                             "fake.FakeGame",
                                             {},
                                             {},
                                             {}});
    const auto started = play(id);
    ASSERT_FALSE(started.empty());
    EXPECT_NE(std::ranges::find(started, "main=fake.FakeGame"), started.end());
    EXPECT_NE(std::ranges::find(started, "mark=" + one.mark), started.end());
    EXPECT_EQ(fake_.server().count(one.zip_path), 1u);

    const fs::path own = launch_dir() / "versions" / id_text / (id_text + ".jar");
    const auto entries = archive::list_entries(own);
    ASSERT_TRUE(entries.has_value());
    std::vector<std::string> names;
    for (const auto& entry : *entries) names.push_back(entry.name);
    EXPECT_NE(std::ranges::find(names, "fake/FakeGame.class"), names.end());
    EXPECT_EQ(std::ranges::count(names, "fake-game-mark.txt"), 1);
    for (const auto& name : names) {
      EXPECT_FALSE(name.starts_with("META-INF/")) << name;
      EXPECT_EQ(name.find(".."), std::string::npos) << name;
    }
    const json version =
        json::parse(read_file(launch_dir() / "versions" / id_text / (id_text + ".json")));
    EXPECT_EQ(version.at("id"), id_text);
    EXPECT_EQ(version.at("inheritsFrom"), one.game_version);
    // The game's own jar is as it was published.
    const fs::path vanilla =
        launch_dir() / "versions" / one.game_version / (one.game_version + ".jar");
    EXPECT_EQ(read_file(vanilla), read_file(scratch_ / "client.jar"));
  }
  launcher_->terminate();
}

// Forge builds whose Maven version carries a third part are listed by the text between its first
// and last "-" (14.23.4.2720 for 1.12.2-14.23.4.2720-4627), and the Maven repository has no
// files under that shorter version: a launch of the listed build fails with the download's
// reason and leaves no version file, no library and no partial download behind, so nothing
// looks installed.
TEST_F(LaunchInstallE2eTest, AForgeBuildListedWithoutItsThirdPartFailsWithoutAHalfInstallation) {
  struct Listed {
    std::string game_version;
    std::string maven_version;
    std::string listed;
  };
  const std::vector<Listed> cases = {
      {"1.12.2", "1.12.2-14.23.4.2720-4627", "14.23.4.2720"},
      {"1.7.10", "1.7.10-10.13.4.1614-1.7.10", "10.13.4.1614"},
  };
  json index = json::object();
  for (const auto& one : cases) {
    index[one.game_version] = json::array({one.maven_version});
    // Published, as Forge's repository does, under the whole Maven version only.
    serve("/net/minecraftforge/forge/" + one.maven_version + "/forge-" + one.maven_version +
              "-universal.jar",
          zip("universal-" + one.game_version + ".jar",
              {{"version.json", read_file(fixture("forge_1.12.2_universal_version.json"))}}));
  }
  fake_.server().on("GET", FakeVersionServer::kForgeIndex).reply(FakeResponse::json(index.dump()));
  ASSERT_NO_FATAL_FAILURE(start_launcher());
  for (const auto& one : cases) {
    SCOPED_TRACE(one.maven_version);
    json listed;
    ASSERT_TRUE(eventually(
        [&] {
          listed = json::parse(
              client().call("get_forge_versions", json{{"version", one.game_version}}.dump()).body);
          return !listed.at("all_versions").empty();
        },
        "the Forge list"));
    EXPECT_EQ(listed.at("all_versions"), json::array({one.listed})) << listed;
    const std::string id = add_installation({"Forge " + one.listed,
                                             one.game_version,
                                             loader("Forge", one.listed),
                                             nullptr,
                                             "",
                                             "",
                                             {},
                                             {},
                                             {}});
    const fs::path game_dir = data_dir() / "installations" / id;
    EXPECT_EQ(client().call("start_minecraft", json{{"installation", id}}.dump()).body, "null");
    ASSERT_TRUE(
        eventually([&] { return !events_->payloads("game:error").empty(); }, "the launch's error"));
    const std::string asked = one.game_version + "-" + one.listed;
    const fs::path jar = launch_dir() / "libraries" / "net" / "minecraftforge" / "forge" / asked /
                         ("forge-" + asked + "-universal.jar");
    EXPECT_EQ(events_->payloads("game:error").back(),
              "An unexpected error has ocurred. Forge universal jar download failed: Download "
              "failed for " +
                  jar.string() + ": (verification: unverified) Status: 404\n");
    EXPECT_TRUE(record(game_dir).empty()) << "a game started";
    const std::string id_text = one.game_version + "-forge-" + one.listed;
    EXPECT_FALSE(fs::exists(launch_dir() / "versions" / id_text));
    const fs::path forge_libraries = launch_dir() / "libraries" / "net" / "minecraftforge";
    std::vector<std::string> left;
    if (fs::exists(forge_libraries))
      for (const auto& entry : fs::recursive_directory_iterator(forge_libraries))
        if (entry.is_regular_file()) left.push_back(entry.path().string());
    EXPECT_EQ(left, std::vector<std::string>{});
    events_->clear();
  }
  launcher_->terminate();
}

// The libraries of Fabric and Quilt profiles name the loaders' public Maven hosts; they come from
// the mirrors of the settings instead (the public hosts lead nowhere here).
TEST_F(LaunchInstallE2eTest, FabricAndQuiltLibrariesComeFromTheConfiguredMirrors) {
  const std::string base = fake_.base();
  const std::string nowhere = "=http://127.0.0.1:" + std::to_string(refused_port()) + ";";
  const std::string host_map = fake_game_host_map(base) + "https://maven.fabricmc.net" + nowhere +
                               "https://maven.quiltmc.org" + nowhere;
  ::setenv("FERNWICK_HOST_MAP", host_map.c_str(), 1);
  settings_["network_settings"]["fabric_maven_base_url"] = base + "/fabric-mirror";
  settings_["network_settings"]["quilt_maven_base_url"] = base + "/quilt-mirror/";
  write_file(data_dir() / "common.json", settings_.dump());
  const std::vector<std::string> mirrored = {
      "/fabric-mirror/net/fabricmc/intermediary/1.21.1/intermediary-1.21.1.jar",
      "/fabric-mirror/net/fabricmc/fabric-loader/0.16.9/fabric-loader-0.16.9.jar",
      "/quilt-mirror/repository/release/org/quiltmc/quilt-loader/0.30.0/quilt-loader-0.30.0.jar"};
  for (const auto& path : mirrored) serve(path, loader_);

  ASSERT_NO_FATAL_FAILURE(start_launcher());
  const std::vector<LoaderCase> cases = {
      {"Fabric",
       "1.21.1",
       loader("Fabric", "0.16.9"),
       nullptr,
       "1.21.1-fabric-0.16.9",
       "net.fabricmc.loader.impl.launch.knot.KnotClient",
       {},
       {},
       {}},
      {"Quilt",
       "1.21.1",
       loader("Quilt", "0.30.0"),
       nullptr,
       "1.21.1-quilt-0.30.0",
       "org.quiltmc.loader.impl.launch.knot.KnotClient",
       {},
       {},
       {}},
  };
  for (const auto& one : cases) {
    SCOPED_TRACE(one.name);
    const auto started = play(add_installation(one));
    EXPECT_NE(std::ranges::find(started, "main=" + one.main_class), started.end());
  }
  for (const auto& path : mirrored) EXPECT_GE(fake_.server().count(path), 1u) << path;
  launcher_->terminate();
}

// The real Prism instance of a CurseForge pack names its Forge by a version alone, as Prism's
// pack import writes it: imported, it starts through that Forge.
TEST_F(LaunchInstallE2eTest, AnImportedPrismPackStartsTheForgeItsPackNames) {
  FW_REQUIRE_SHARED_FIXTURE(cfg, "launchers/prism-forge/instance.cfg");
  FW_REQUIRE_SHARED_FIXTURE(pack, "launchers/prism-forge/mmc-pack.json");
  const fs::path instance = home() / ".local/share/PrismLauncher/instances/Stuffy";
  fs::create_directories(instance);
  fs::copy_file(cfg, instance / "instance.cfg");
  fs::copy_file(pack, instance / "mmc-pack.json");
  serve_forge_copy("47.2.32");
  ASSERT_NO_FATAL_FAILURE(start_launcher());
  const auto answer = client().call("import_launcher_instances",
                                    json{{"kind", "prism"}, {"ids", {"Stuffy"}}}.dump());
  ASSERT_EQ(answer.status, 200u) << answer.body;
  const json made = json::parse(answer.body).at("installations").at(0);
  EXPECT_EQ(made.at("modloader"), loader("Forge", "47.2.32"));
  const auto started = launch(made.at("id").get<std::string>());
  ASSERT_FALSE(started.empty()) << last_error();
  EXPECT_NE(std::ranges::find(started, "main=cpw.mods.bootstraplauncher.BootstrapLauncher"),
            started.end());
  EXPECT_NE(std::ranges::find(started, "arg=47.2.32"), started.end());
  launcher_->terminate();
}

// A Fabric or Quilt version that names a path or holds a NUL (stored by an older import, or
// given by the page) is no version: the launch fails naming it, and the loader's service is asked
// for no profile at all, let alone at another address.
TEST_F(LaunchInstallE2eTest, ALoaderVersionThatIsAPathAsksTheServiceForNoProfile) {
  ASSERT_NO_FATAL_FAILURE(start_launcher());
  const struct {
    const char* type;
    std::string version;
    const char* why;
  } cases[] = {
      {"Fabric", "../../../../x", "the loader version contains a path separator"},
      {"Quilt", "..", "the loader version is a dot segment"},
      {"Fabric", "0.16.9\\..\\x", "the loader version contains a path separator"},
      {"Fabric", std::string("0.16.9") + '\0' + "x", "the loader version contains a NUL byte"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.version);
    const std::string id = add_installation(
        {std::string(c.type) + " path " + std::to_string(&c - cases), "1.21.1",
         loader(c.type, c.version), nullptr, "", "", {}, {}, {}});
    EXPECT_TRUE(launch(id).empty()) << "a game started";
    EXPECT_NE(last_error().find(c.why), std::string::npos) << last_error();
  }
  for (const auto& request : fake_.server().requests())
    EXPECT_FALSE(request.path.ends_with("/profile/json")) << request.path;
  launcher_->terminate();
}

// Without a Java path of its own or of the launcher, the launch installs the runtime the version
// asks for (java-runtime-gamma, Java 17) and runs it; a configured path wins, and an
// installation's path set to the empty text still takes the runtime.
TEST_F(LaunchInstallE2eTest, TheLaunchRunsTheConfiguredJavaOrTheVersionsRuntime) {
  publish_runtime();
  const std::string launcher_default = user_java("default");
  settings_["minecraft_settings"] = {{"java_settings", {{"java_path", launcher_default}}}};
  write_file(data_dir() / "common.json", settings_.dump());
  const std::string own = user_java("own");

  struct JavaCase {
    std::string name;
    json java_settings;
    std::string wrapped;
  };
  const std::vector<JavaCase> cases = {
      {"own Java", {{"java_path", own}}, "own"},
      {"launcher default", json::object(), "default"},
      {"empty own path", {{"java_path", ""}}, "runtime"},
  };
  ASSERT_NO_FATAL_FAILURE(start_launcher());
  for (const auto& one : cases) {
    SCOPED_TRACE(one.name);
    const auto started = play(add_installation(
        {one.name, "1.21.1", nullptr, nullptr, "", "", {}, {}, {}}, one.java_settings));
    EXPECT_NE(std::ranges::find(started, "wrapped=" + one.wrapped), started.end());
  }
  // A Java that cannot be started ends the launch before the game with a clear text.
  const std::string id =
      add_installation({"no Java", "1.21.1", nullptr, nullptr, "", "", {}, {}, {}},
                       {{"java_path", (scratch_ / "no-such-java").string()}});
  EXPECT_EQ(client().call("start_minecraft", json{{"installation", id}}.dump()).body, "null");
  EXPECT_TRUE(eventually(
      [&] {
        for (const auto& error : events_->payloads("game:error"))
          if (error.get<std::string>().starts_with("Failed to initialize Java runtime: "))
            return true;
        return false;
      },
      "the Java failure on the page"));
  // A shell script named java is no Java: it is refused before the game is started with it.
  const fs::path script = scratch_ / "script" / "java";
  write_file(script, "#!/bin/sh\nexec " FERNWICK_JAVA " \"$@\"\n");
  fs::permissions(script, fs::perms::owner_all);
  const std::string scripted =
      add_installation({"script Java", "1.21.1", nullptr, nullptr, "", "", {}, {}, {}},
                       {{"java_path", script.string()}});
  EXPECT_EQ(client().call("start_minecraft", json{{"installation", scripted}}.dump()).body, "null");
  EXPECT_TRUE(eventually(
      [&] {
        return events_->has("game:error",
                            "Failed to initialize Java runtime: Этот файл не является легальным "
                            "исполняемым файлом ELF");
      },
      "the refused script"));
  EXPECT_TRUE(eventually(
      [&] {
        return json::parse(client().call("get_game_state").body).value(scripted, "Idle") == "Idle";
      },
      "the refused launch's end"));
  EXPECT_FALSE(fs::exists(data_dir() / "installations" / scripted / "fake-game-record.txt"));
  // Nor is a program whose -version pours out more than any Java writes: it is stopped there.
  const fs::path pouring = scratch_ / "pouring" / "java";
  write_file(pouring, "#!/bin/sh\nhead -c 16777216 /dev/zero | tr '\\0' x >&2\n");
  fs::permissions(pouring, fs::perms::owner_all);
  const std::string poured =
      add_installation({"pouring Java", "1.21.1", nullptr, nullptr, "", "", {}, {}, {}},
                       {{"java_path", pouring.string()}});
  EXPECT_EQ(client().call("start_minecraft", json{{"installation", poured}}.dump()).body, "null");
  EXPECT_TRUE(eventually(
      [&] {
        return events_->has("game:error", "Failed to initialize Java runtime: " +
                                              pouring.string() +
                                              " -version wrote more than 64 KiB");
      },
      "the Java that wrote too much"));

  const fs::path runtime_java =
      launch_dir() / "runtime/java-runtime-gamma/linux/java-runtime-gamma/bin/java";
  EXPECT_TRUE(fs::is_regular_file(runtime_java));
  // Installed once; later launches find it in place.
  EXPECT_EQ(fake_.server().count("/v1/objects/runtime/java"), 1u);

  // Forge's processors run on the java-runtime-gamma runtime, whatever Java the game runs on.
  const auto started = play(
      add_installation({"Forge", "1.20.1", loader("Forge", "47.4.10"), nullptr, "", "", {}, {}, {}},
                       {{"java_path", own}}));
  EXPECT_NE(std::ranges::find(started, "wrapped=own"), started.end());
  const fs::path gamma = launch_dir() / "runtime/java-runtime-gamma/linux/java-runtime-gamma/bin";
  EXPECT_NE(read_file(gamma / "java.log").find("fake.FakeProcessor"), std::string::npos);
  launcher_->terminate();
}

// An older version's import stored a Java path with a NUL inside ("<own java>\0/x"); the system
// would have started the Java named before it. The launch refuses it, the page hears why, and
// nothing runs.
TEST_F(LaunchInstallE2eTest, AStoredJavaPathHoldingANulStartsNoProgram) {
  publish_runtime();
  const std::string own = user_java("own");
  ASSERT_NO_FATAL_FAILURE(start_launcher());
  const std::string id = add_installation(
      {"older import", "1.21.1", nullptr, nullptr, "", "", {}, {}, {}}, {{"java_path", own}});
  launcher_->terminate();
  json stored = json::parse(read_file(data_dir() / "installations.json"));
  for (json& installation : stored.at("installations")) {
    if (installation.at("id") == id)
      installation["java_settings"]["java_path"] = own + std::string("\0/x", 3);
  }
  write_file(data_dir() / "installations.json", stored.dump());

  // Started again: the offline account is still there.
  launcher_ = std::make_unique<LauncherProcess>();
  events_ = std::make_unique<LauncherEvents>(*launcher_);
  ASSERT_TRUE(eventually([&] { return client().call("has_launcher_start").body == "true"; },
                         "launcher:start"));
  EXPECT_EQ(client().call("start_minecraft", json{{"installation", id}}.dump()).body, "null");
  EXPECT_TRUE(eventually(
      [&] {
        for (const auto& error : events_->payloads("game:error"))
          if (error.get<std::string>().find("its command holds a NUL byte") != std::string::npos)
            return true;
        return false;
      },
      "the refused start on the page"));
  EXPECT_TRUE(eventually(
      [&] { return json::parse(client().call("get_game_state").body).value(id, "Idle") == "Idle"; },
      "the refused launch's end"));
  EXPECT_FALSE(fs::exists(data_dir() / "installations" / id / "fake-game-record.txt"));
  EXPECT_FALSE(fs::exists(fs::path(own + ".log")));  // not even asked for its version
  launcher_->terminate();
}

// An installation that launched once starts again without the network, whatever its loader.

/// How the outside services are down in a row of the offline table.
enum class Outage {
  kClosed,   ///< every address leads to a port where nothing listens
  kFailing,  ///< every address leads to a server that answers 500 to everything
};

/// Every file, folder and link below the versions, libraries and runtime folders of `root`, a
/// file by its SHA-1: a file removed, added or changed shows.
std::map<std::string, std::string> installed_tree(const fs::path& root) {
  std::map<std::string, std::string> tree;
  for (const char* part : {"versions", "libraries", "runtime"}) {
    if (!fs::exists(root / part)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(root / part)) {
      const std::string name = entry.path().lexically_relative(root).generic_string();
      // The fake Java's note of its runs, beside it.
      if (entry.path().filename() == "java.log") continue;
      if (entry.is_symlink()) {
        tree[name] = "link to " + fs::read_symlink(entry.path()).string();
      } else if (entry.is_directory()) {
        tree[name] = "folder";
      } else {
        tree[name] = net::http::sha1_hex(read_file(entry.path()));
      }
    }
  }
  return tree;
}

/// The host map `map` with every origin led to `down` instead.
std::string host_map_to(const std::string& map, const std::string& down) {
  std::string led;
  for (std::size_t start = 0; start < map.size();) {
    std::size_t end = map.find(';', start);
    if (end == std::string::npos) end = map.size();
    const std::string pair = map.substr(start, end - start);
    if (const auto equals = pair.find('='); equals != std::string::npos)
      led += pair.substr(0, equals) + "=" + down + ";";
    start = end + 1;
  }
  return led;
}

/// `text` with every `from` replaced by `to`.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

/// The paths of the version lists: what a launch may still ask (the fast start's list of a
/// loader), and what the launcher refreshes in the background.
bool version_list_path(const std::string& path) {
  for (const char* list : {FakeVersionServer::kGameList, FakeVersionServer::kForgeIndex,
                           FakeVersionServer::kForgePromotions, FakeVersionServer::kFabricGames,
                           FakeVersionServer::kOptifine, FakeVersionServer::kNeoforge,
                           "/v2/versions/loader/1.21.1", "/v3/versions/loader/1.21.1"})
    if (path == list) return true;
  return false;
}

/// The loaders of the offline table, each installed by a launch with the services up, on the
/// runtime the launcher downloads; a modpack's installation (Fabric) joins them.
class LaunchOfflineE2eTest : public LaunchInstallE2eTest {
 protected:
  LaunchOfflineE2eTest() {
    publish_runtime();
    serve_forge_copy("47.4.13");
    serve_pack_mods(content_);
    json index = index_of({{"sodium", "s1", "sodium.jar"}});
    index["name"] = "Offline Pack";
    index["dependencies"] = {{"minecraft", "1.21.1"}, {"fabric-loader", "0.16.9"}};
    content_.add_modrinth_project(
        "pack1",
        {pack_version("v1", "1.0.0", zip("pack.mrpack", {{"modrinth.index.json", index.dump()}}))});
    settings_["network_settings"].update(content_.settings_file(true).at("network_settings"));
    settings_["link_resources"] = true;
    write_file(data_dir() / "common.json", settings_.dump());
    host_map_ = content_.cdn_host_map() + ";" + host_map_;
    ::setenv("FERNWICK_HOST_MAP", host_map_.c_str(), 1);
    ::setenv("FERNWICK_IP_INFO_URL", content_.ip_info_base().c_str(), 1);
  }
  ~LaunchOfflineE2eTest() override { ::unsetenv("FERNWICK_IP_INFO_URL"); }

  struct Installed {
    LoaderCase one;
    std::string id;
  };

  static LoaderCase case_of(const std::string& name, const std::string& game_version,
                            const json& modloader, const json& optifine,
                            const std::string& version_id, const std::string& main_class) {
    return {name, game_version, modloader, optifine, version_id, main_class, {}, {}, {}};
  }

  /// Adds each loader's installation (and installs the modpack) and launches each once with the
  /// services up; Forge 47.4.13's installer is then removed, so its launches have none kept.
  std::vector<Installed> install_all() {
    const std::string knot = "net.fabricmc.loader.impl.launch.knot.KnotClient";
    const std::string bootstrap = "cpw.mods.bootstraplauncher.BootstrapLauncher";
    const std::string wrapper = "net.minecraft.launchwrapper.Launch";
    const std::vector<LoaderCase> cases = {
        case_of("Fabric", "1.21.1", loader("Fabric", "0.16.9"), nullptr, "1.21.1-fabric-0.16.9",
                knot),
        case_of("Quilt", "1.21.1", loader("Quilt", "0.30.0"), nullptr, "1.21.1-quilt-0.30.0",
                "org.quiltmc.loader.impl.launch.knot.KnotClient"),
        case_of("Forge", "1.20.1", loader("Forge", "47.4.10"), nullptr, "1.20.1-forge-47.4.10",
                bootstrap),
        case_of("Forge without its installer", "1.20.1", loader("Forge", "47.4.13"), nullptr,
                "1.20.1-forge-47.4.13", bootstrap),
        case_of("Forge 1.12.2", "1.12.2", loader("Forge", "14.23.5.2859"), nullptr,
                "1.12.2-forge-14.23.5.2859", wrapper),
        case_of("Old Forge", "1.7.10", loader("Forge", "10.13.4.1614-1.7.10"), nullptr,
                "1.7.10-forge-10.13.4.1614-1.7.10", wrapper),
        case_of("Forge 1.5.2", "1.5.2", loader("Forge", "7.8.1.738"), nullptr,
                "1.5.2-forge-7.8.1.738", "fake.FakeGame"),
        case_of("NeoForge", "1.21.1", loader("NeoForge", "21.1.248"), nullptr,
                "1.21.1-neoforge-21.1.248", bootstrap),
        case_of("OptiFine", "1.20.1", nullptr, optifine_choice("I6"), "1.20.1-optifine-HD_U_I6",
                wrapper),
        case_of("OptiFine with the classic launch wrapper", "1.20.1", nullptr,
                optifine_choice("I4"), "1.20.1-optifine-HD_U_I4", wrapper),
        case_of("Forge with OptiFine", "1.20.1", loader("Forge", "47.4.10"), optifine_choice("I6"),
                "1.20.1-forge-47.4.10", bootstrap),
    };
    std::vector<Installed> all;
    for (const auto& one : cases) all.push_back({one, add_installation(one)});
    const auto pack = client().call(
        "install_modpack",
        json{{"source", "modrinth"}, {"modpackId", "pack1"}, {"modpackName", "Offline Pack"}}
            .dump());
    EXPECT_EQ(pack.status, 200) << pack.body;
    if (pack.status == 200)
      all.push_back({case_of("Modpack", "1.21.1", loader("Fabric", "0.16.9"), nullptr,
                             "1.21.1-fabric-0.16.9", knot),
                     json::parse(pack.body).at("id")});
    for (const auto& [one, id] : all) {
      SCOPED_TRACE(one.name + " with the services up");
      const auto started = launch(id);
      EXPECT_NE(std::ranges::find(started, "main=" + one.main_class), started.end())
          << last_error();
    }
    fs::remove(
        launch_dir() /
        "libraries/net/minecraftforge/forge/1.20.1-47.4.13/forge-1.20.1-47.4.13-installer.jar");
    return all;
  }

  /// The installed trees of both launch folders: the installations' own and the default one,
  /// which holds the modpack's.
  static std::map<std::string, std::string> trees() {
    auto tree = installed_tree(launch_dir());
    for (const auto& [path, digest] : installed_tree(home() / ".minecraft"))
      tree["default/" + path] = digest;
    return tree;
  }

  /// The paths the fakes were asked for so far.
  std::set<std::string> asked() {
    std::set<std::string> paths;
    for (const auto& request : fake_.server().requests()) paths.insert(request.path);
    for (const auto& request : content_.server().requests()) paths.insert(request.path);
    return paths;
  }

  /// Leads every address and every service setting to `down` and starts the launcher again.
  void go_down(const std::string& down) {
    std::string text = replaced(settings_.dump(), fake_.base(), down);
    text = replaced(text, content_.server().url(""), down);
    ::setenv("FERNWICK_IP_INFO_URL", down.c_str(), 1);
    restart_launcher(text, host_map_to(host_map_ + LauncherProcess::offline_host_map(), down));
  }

  /// Starts the installation record `fast` as a fast start (in the default game folder) and
  /// waits for the start to end: the fake game's record, empty when the start failed.
  std::vector<std::string> fast_launch(const json& fast) {
    const fs::path default_dir = home() / ".minecraft";
    std::error_code ignored;
    fs::remove(default_dir / "fake-game-record.txt", ignored);
    const auto errors = events_->payloads("game:error").size();
    EXPECT_EQ(client().call("start_fast_minecraft", json{{"fastInstallation", fast}}.dump()).body,
              "null");
    eventually(
        [&] {
          return !record(default_dir).empty() || events_->payloads("game:error").size() > errors;
        },
        "the fast start's game or error");
    eventually([&] { return client().call("get_game_state").body == "{}"; },
               "the fast start's end");
    return record(default_dir);
  }

  /// The services up again as they were before go_down().
  void come_back() {
    ::setenv("FERNWICK_IP_INFO_URL", content_.ip_info_base().c_str(), 1);
    restart_launcher(settings_.dump(), host_map_);
  }

  /// One row of the table: every installation launched with the services up, then again with
  /// them down as `outage` says. Each game starts, and nothing installed is removed or changed.
  void offline_row(Outage outage) {
    ASSERT_NO_FATAL_FAILURE(start_launcher());
    const auto all = install_all();
    ASSERT_FALSE(HasFailure());
    const auto before = trees();
    const auto installed_from = asked();
    FakeHttpServer failing;
    failing.on("*", "/*").reply(FakeResponse::text(500, "down"));
    const std::string down = outage == Outage::kClosed
                                 ? "http://127.0.0.1:" + std::to_string(refused_port())
                                 : failing.url("");
    ASSERT_NO_FATAL_FAILURE(go_down(down));
    for (const auto& [one, id] : all) {
      SCOPED_TRACE(one.name);
      const auto started = launch(id);
      EXPECT_NE(std::ranges::find(started, "main=" + one.main_class), started.end())
          << last_error();
      // On the runtime the first launch downloaded.
      EXPECT_NE(std::ranges::find(started, "wrapped=runtime"), started.end());
    }
    EXPECT_EQ(trees(), before);
    // Nothing an install fetched was asked for again; the version lists may be, and the
    // product's own service (its analytics) is no launch's.
    for (const auto& request : failing.requests())
      EXPECT_FALSE(installed_from.contains(request.path) && !version_list_path(request.path) &&
                   !request.path.starts_with("/api/"))
          << request.path;
    launcher_->terminate();
  }

  FakeContentServices content_;
};

TEST_F(LaunchOfflineE2eTest, EveryInstalledLoaderStartsWithEveryServiceClosed) {
  offline_row(Outage::kClosed);
}

TEST_F(LaunchOfflineE2eTest, EveryInstalledLoaderStartsWithEveryServiceAnswering500) {
  offline_row(Outage::kFailing);
}

// With the services up, a second launch of an installed loader asks for no profile, installer,
// library or runtime: only a version list may be asked for.
TEST_F(LaunchOfflineE2eTest, ASecondLaunchOfAnInstalledLoaderAsksNoServiceForItsFiles) {
  ASSERT_NO_FATAL_FAILURE(start_launcher());
  const auto all = install_all();
  ASSERT_FALSE(HasFailure());
  const auto before = trees();
  fake_.server().clear_records();
  content_.server().clear_records();
  for (const auto& [one, id] : all) {
    SCOPED_TRACE(one.name);
    const auto started = launch(id);
    EXPECT_NE(std::ranges::find(started, "main=" + one.main_class), started.end()) << last_error();
  }
  for (const auto& path : asked())
    EXPECT_TRUE(version_list_path(path) || path.starts_with("/api/")) << path;
  EXPECT_EQ(trees(), before);
  launcher_->terminate();
}

// The fast start's offline case: the Fabric service cannot be reached, so the installed version
// is used (the warning names the request's error), and the game starts with it. Two such starts
// in a row keep every version folder as it was.
TEST_F(LaunchOfflineE2eTest, AnOfflineFastStartStartsTheInstalledVersionAndKeepsEveryVersion) {
  serve("/v2/versions/loader/1.21.1/0.16.5/profile/json",
        replaced(read_file(fixture("fabric_profile.json")), "0.16.9", "0.16.5"));
  serve("/net/fabricmc/fabric-loader/0.16.5/fabric-loader-0.16.5.jar", loader_);
  ASSERT_NO_FATAL_FAILURE(start_launcher());
  // 0.16.5 through an installation in the default game folder, then 0.16.9, the list's first,
  // through a fast start.
  json older = new_installation_json("Fabric 0.16.5", "1.21.1");
  older["modloader"] = loader("Fabric", "0.16.5");
  const auto added = client().call("add_installation", json{{"installation", older}}.dump());
  ASSERT_EQ(added.status, 200) << added.body;
  const auto started = launch(json::parse(added.body).at("id"));
  ASSERT_NE(std::ranges::find(started, "main=net.fabricmc.loader.impl.launch.knot.KnotClient"),
            started.end())
      << last_error();
  const fs::path default_dir = home() / ".minecraft";
  json fast = new_installation_json("Fast Fabric", "1.21.1");
  fast["id"] = "fast-fabric";
  fast["modloader"] = {{"type", "Fabric"}, {"version", nullptr}};
  const auto fast_start = [&] { return fast_launch(fast); };
  const auto online = fast_start();
  ASSERT_NE(std::ranges::find(online, "main=net.fabricmc.loader.impl.launch.knot.KnotClient"),
            online.end())
      << last_error();
  ASSERT_TRUE(fs::exists(default_dir / "versions/1.21.1-fabric-0.16.9/1.21.1-fabric-0.16.9.json"));
  ASSERT_TRUE(fs::exists(default_dir / "versions/1.21.1-fabric-0.16.5/1.21.1-fabric-0.16.5.json"));
  const auto before = installed_tree(default_dir);

  ASSERT_NO_FATAL_FAILURE(go_down("http://127.0.0.1:" + std::to_string(refused_port())));
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE("offline fast start " + std::to_string(round));
    const auto offline = fast_start();
    EXPECT_NE(std::ranges::find(offline, "main=net.fabricmc.loader.impl.launch.knot.KnotClient"),
              offline.end())
        << last_error();
    EXPECT_EQ(installed_tree(default_dir), before);
  }
  launcher_->terminate();
}

// Where no runtime is published for this machine, a version asking for java-runtime-gamma ran
// on the machine's own Java (JAVA_HOME) and left no runtime folder, from an installation and
// from a fast start. Offline the runtime list cannot be had: the machine's Java 17 still starts
// both, the log naming the failed request once; a machine Java 8 fails them saying the runtime
// needs the network, and removes nothing.
TEST_F(LaunchOfflineE2eTest, WithoutTheRuntimeListTheMachinesJavaStartsAVersionItRuns) {
  fake_.server().on("GET", kRuntimeIndexPath).reply(FakeResponse::json(R"({"linux": {}})"));
  const fs::path machine = scratch_ / "machine-java";
  fs::create_directories(machine / "bin");
  fs::copy_file(FERNWICK_FAKE_JAVA, machine / "bin/java");
  write_file(machine / "bin/java.mark", "machine\n");
  const fs::path old = scratch_ / "machine-java-8";
  write_file(old / "bin/java", "#!/bin/sh\necho 'openjdk version \"1.8.0_392\"' >&2\nexit 0\n");
  fs::permissions(old / "bin/java", fs::perms::owner_all);
  ::setenv("JAVA_HOME", machine.c_str(), 1);
  ASSERT_NO_FATAL_FAILURE(start_launcher());
  const std::string id = add_installation(case_of("Vanilla on the machine's Java", "1.21.1",
                                                  nullptr, nullptr, "1.21.1", "fake.FakeGame"));
  // The fast start of the same version, in the default game folder.
  json fast = new_installation_json("Fast", "1.21.1");
  fast["id"] = "fast";
  const auto fast_start = [&] { return fast_launch(fast); };
  const auto online = launch(id);
  ASSERT_NE(std::ranges::find(online, "wrapped=machine"), online.end()) << last_error();
  const auto fast_online = fast_start();
  ASSERT_NE(std::ranges::find(fast_online, "wrapped=machine"), fast_online.end()) << last_error();
  ASSERT_FALSE(fs::exists(launch_dir() / "runtime/java-runtime-gamma"));
  ASSERT_FALSE(fs::exists(home() / ".minecraft/runtime/java-runtime-gamma"));
  const auto before = trees();
  const std::string warning =
      "The Java runtime java-runtime-gamma is not installed and its list cannot be had (Java "
      "runtime list";
  const auto warnings = [&] {
    const std::string log = read_file(LauncherProcess::log_file());
    std::size_t count = 0;
    for (auto at = log.find(warning); at != std::string::npos; at = log.find(warning, at + 1))
      ++count;
    return count;
  };

  struct Row {
    const char* name;
    Outage outage;
    fs::path java_home;
    bool starts;
  };
  const std::vector<Row> rows = {{"closed, Java 17", Outage::kClosed, machine, true},
                                 {"500, Java 17", Outage::kFailing, machine, true},
                                 {"closed, Java 8", Outage::kClosed, old, false},
                                 {"500, Java 8", Outage::kFailing, old, false}};
  FakeHttpServer failing;
  failing.on("*", "/*").reply(FakeResponse::text(500, "down"));
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ::setenv("JAVA_HOME", row.java_home.c_str(), 1);
    const std::string down = row.outage == Outage::kClosed
                                 ? "http://127.0.0.1:" + std::to_string(refused_port())
                                 : failing.url("");
    ASSERT_NO_FATAL_FAILURE(go_down(down));
    for (const bool fast : {false, true}) {
      SCOPED_TRACE(fast ? "fast start" : "installation");
      const auto warned = warnings();
      const auto started = fast ? fast_start() : launch(id);
      if (row.starts) {
        EXPECT_NE(std::ranges::find(started, "wrapped=machine"), started.end()) << last_error();
        EXPECT_EQ(warnings(), warned + 1);
      } else {
        EXPECT_TRUE(started.empty()) << "a game started";
        const std::string text = json::parse(last_error()).get<std::string>();
        EXPECT_TRUE(
            text.starts_with("The Java runtime java-runtime-gamma is not installed and "
                             "needs the network to download: Java runtime list"))
            << text;
        EXPECT_TRUE(text.ends_with("; the system Java " + (old / "bin/java").string() +
                                   " is Java 8 (Java 17 or newer is needed)"))
            << text;
      }
      EXPECT_EQ(trees(), before);
    }
  }
  ::unsetenv("JAVA_HOME");
  launcher_->terminate();
}

// A file of an installed loader gone while the network is down: the launch fails with a text
// that names the file and says that the network is needed for it, and removes nothing. Back
// online, only what is missing is fetched.
TEST_F(LaunchOfflineE2eTest, AFileMissingOfflineFailsTheLaunchNamingItAndRemovesNothing) {
  struct Missing {
    LoaderCase one;
    std::vector<std::string> removed;  ///< below the launch folder
    std::vector<std::string> emptied;  ///< below the launch folder: there, but damaged
    std::string text;                  ///< what game:error says
    std::string fetched;               ///< what the launch asks for once the services are back
  };
  const std::string forge =
      "libraries/net/minecraftforge/forge/1.20.1-47.4.13/forge-1.20.1-47.4.13";
  const std::string intermediary =
      "libraries/net/fabricmc/intermediary/1.21.1/intermediary-1.21.1.jar";
  const std::string launch_wrapper =
      "libraries/net/minecraft/launchwrapper/1.12/launchwrapper-1.12.jar";
  const std::string jar_mod = "versions/1.5.2-forge-7.8.1.738/1.5.2-forge-7.8.1.738.jar";
  const std::string forge_zip =
      "net/minecraftforge/forge/1.5.2-7.8.1.738/forge-1.5.2-7.8.1.738-universal.zip";
  const std::vector<Missing> cases = {
      {case_of("Fabric", "1.21.1", loader("Fabric", "0.16.9"), nullptr, "1.21.1-fabric-0.16.9",
               "net.fabricmc.loader.impl.launch.knot.KnotClient"),
       {intermediary},
       {},
       "1.21.1-fabric-0.16.9: " + intermediary +
           " is missing and needs the network to download: 1 library file(s) failed to download "
           "or verify",
       "/net/fabricmc/intermediary/1.21.1/intermediary-1.21.1.jar"},
      {case_of("Forge", "1.20.1", loader("Forge", "47.4.13"), nullptr, "1.20.1-forge-47.4.13",
               "cpw.mods.bootstraplauncher.BootstrapLauncher"),
       {forge + "-installer.jar", forge + "-universal.jar"},
       {},
       "1.20.1-forge-47.4.13: " + forge +
           "-universal.jar is missing and needs the network to download",
       "/net/minecraftforge/forge/1.20.1-47.4.13/forge-1.20.1-47.4.13-installer.jar"},
      {case_of("OptiFine", "1.20.1", nullptr, optifine_choice("I4"), "1.20.1-optifine-HD_U_I4",
               "net.minecraft.launchwrapper.Launch"),
       {launch_wrapper},
       {},
       "1.20.1-optifine-HD_U_I4: " + launch_wrapper +
           " is missing and needs the network to download",
       "/net/minecraft/launchwrapper/1.12/launchwrapper-1.12.jar"},
      // The jar laid from Forge's zip left empty, and the zip gone: the jar is not missing.
      {case_of("Forge 1.5.2", "1.5.2", loader("Forge", "7.8.1.738"), nullptr,
               "1.5.2-forge-7.8.1.738", "fake.FakeGame"),
       {"libraries/" + forge_zip},
       {jar_mod},
       "1.5.2-forge-7.8.1.738: " + jar_mod +
           " is missing or damaged and needs the network to download",
       "/" + forge_zip},
  };
  ASSERT_NO_FATAL_FAILURE(start_launcher());
  std::vector<std::string> ids;
  for (const auto& missing : cases) {
    ids.push_back(add_installation(missing.one));
    const auto started = launch(ids.back());
    ASSERT_NE(std::ranges::find(started, "main=" + missing.one.main_class), started.end())
        << last_error();
  }
  for (const auto& missing : cases) {
    for (const auto& path : missing.removed) fs::remove(launch_dir() / path);
    for (const auto& path : missing.emptied) write_file(launch_dir() / path, "");
  }
  const auto before = installed_tree(launch_dir());

  ASSERT_NO_FATAL_FAILURE(go_down("http://127.0.0.1:" + std::to_string(refused_port())));
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].one.name + " offline");
    EXPECT_TRUE(launch(ids[i]).empty()) << "a game started";
    // The whole text for Fabric; Forge's and OptiFine's end with their download's reason.
    EXPECT_TRUE(json::parse(last_error()).get<std::string>().starts_with(cases[i].text))
        << last_error();
    EXPECT_EQ(installed_tree(launch_dir()), before);
  }

  ASSERT_NO_FATAL_FAILURE(come_back());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].one.name + " online again");
    fake_.server().clear_records();
    const auto started = launch(ids[i]);
    EXPECT_NE(std::ranges::find(started, "main=" + cases[i].one.main_class), started.end())
        << last_error();
    const auto paths = asked();
    EXPECT_TRUE(paths.contains(cases[i].fetched)) << cases[i].fetched;
    for (const auto& path : paths) EXPECT_FALSE(path.ends_with("/profile/json")) << path;
  }
  launcher_->terminate();
}

}  // namespace
}  // namespace fernwick::test
