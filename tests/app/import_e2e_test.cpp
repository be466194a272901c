// Import from other launchers through the bridge of the built launcher, over a home holding those
// launchers' folders as they write them (the real files of the shared fixtures).

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/bridge_client.h"
#include "support/files_holding.h"
#include "support/files.h"
#include "support/launcher_process.h"
#include "support/linked_world.h"
#include "support/shared_fixtures.h"
#include "support/zip_builder.h"

namespace fernwick::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

/// Instance folders of our own, each a behaviour of another launcher's files.
fs::path import_fixtures() { return fs::path(FERNWICK_TEST_DATA) / "data/import"; }

class ImportE2eTest : public ::testing::Test {
 protected:
  const fs::path& home() const { return home_.path(); }
  fs::path installations_dir() const { return home() / ".fernwick" / "installations"; }

  static void wait_started(const BridgeClient& client) {
    ASSERT_TRUE(eventually([&] { return client.call("has_launcher_start").body == "true"; },
                           "launcher:start"));
  }

  /// A Prism Launcher instance of the game 1.20.1 named `name`, without game files yet.
  fs::path prism_instance(const std::string& name) const {
    const fs::path instance = home() / ".local/share/PrismLauncher/instances" / name;
    write_file(instance / "instance.cfg", "[General]\nname=" + name + "\n");
    write_file(instance / "mmc-pack.json",
               R"({"components":[{"uid":"net.minecraft","cachedVersion":"1.20.1"}]})");
    return instance;
  }

  /// The instance folder `fixture` of data/import as the instance `id` of the launcher whose
  /// root is `root` (below the home).
  void seed_instance(const std::string& root, const std::string& id,
                     const std::string& fixture) const {
    const fs::path instance = home() / root / "instances" / id;
    fs::create_directories(instance);
    for (const char* file : {"instance.cfg", "mmc-pack.json"})
      fs::copy_file(import_fixtures() / fixture / file, instance / file);
  }

  /// The installations of the launcher by name.
  static std::map<std::string, json> installations_by_name(const BridgeClient& client) {
    std::map<std::string, json> made;
    for (const json& installation : json::parse(client.call("get_all_installations").body))
      made[installation.at("name")] = installation;
    return made;
  }

  /// The messages of the launcher's log at warning level under `target`.
  static std::vector<std::string> warnings(const std::string& target) {
    const std::string head = "[Fernwick::" + target + "][WARN] ";
    std::vector<std::string> found;
    std::istringstream log(read_file(LauncherProcess::log_file()));
    for (std::string line; std::getline(log, line);) {
      if (const auto at = line.find(head); at != std::string::npos)
        found.push_back(line.substr(at + head.size()));
    }
    return found;
  }

  /// Imports the Prism instance `name` through a launcher started for it; answers the result
  /// (null when the import answered no result).
  static json import_prism_instance(const std::string& name) {
    LauncherProcess launcher;
    const auto client = launcher.client();
    wait_started(client);
    const auto answer =
        client.call("import_launcher_instances", json{{"kind", "prism"}, {"ids", {name}}}.dump());
    EXPECT_EQ(answer.status, 200u) << answer.body;
    return answer.status == 200u ? json::parse(answer.body) : json();
  }

  // The `import:progress` events of the page until one says "done", as "phase current/total".
  static std::vector<std::string> progress_until_done(EventSocket& events) {
    std::vector<std::string> seen;
    while (seen.empty() || !seen.back().starts_with("done")) {
      const json message = json::parse(events.read());
      if (message.at("event") != "import:progress") continue;
      const json& p = message.at("payload");
      seen.push_back(p.at("phase").get<std::string>() + " " +
                     std::to_string(p.at("current").get<int>()) + "/" +
                     std::to_string(p.at("total").get<int>()));
    }
    return seen;
  }

  TempHome home_;
};

TEST_F(ImportE2eTest, DetectsScansAndImportsTheInstancesOfOtherLaunchers) {
  FW_REQUIRE_SHARED_FIXTURE(prism_cfg, "launchers/prism-forge/instance.cfg");
  FW_REQUIRE_SHARED_FIXTURE(prism_pack, "launchers/prism-forge/mmc-pack.json");
  FW_REQUIRE_SHARED_FIXTURE(multimc_cfg, "launchers/multimc-fabric/instance.cfg");
  FW_REQUIRE_SHARED_FIXTURE(multimc_pack, "launchers/multimc-fabric/mmc-pack.json");
  FW_REQUIRE_SHARED_FIXTURE(curseforge, "launchers/curseforge-app/minecraftinstance.json");
  FW_REQUIRE_SHARED_FIXTURE(profiles, "launchers/official_launcher_profiles.json");

  // Prism Launcher in its XDG data folder, its icons beside the instances.
  const fs::path prism = home() / ".local/share/PrismLauncher";
  const fs::path stuffy = prism / "instances" / "Stuffy";
  fs::create_directories(stuffy);
  fs::copy_file(prism_cfg, stuffy / "instance.cfg");
  fs::copy_file(prism_pack, stuffy / "mmc-pack.json");
  write_file(stuffy / "minecraft/mods/a.jar", "mod");
  write_file(stuffy / "minecraft/saves/World/level.dat", "level");
  write_file(stuffy / "minecraft/options.txt", "opts");
  write_file(prism / "icons/curseforge_valhelsia-6.png", "png");
  // MultiMC as its Linux package keeps it.
  const fs::path atm = home() / ".local/share/multimc/instances/ATM";
  fs::create_directories(atm);
  fs::copy_file(multimc_cfg, atm / "instance.cfg");
  fs::copy_file(multimc_pack, atm / "mmc-pack.json");
  write_file(atm / ".minecraft/mods/fabric-api.jar", "fabric");
  // The CurseForge app, its instance file naming a Windows install path.
  const fs::path nothing = home() / "curseforge/minecraft/Instances/Nothing";
  fs::create_directories(nothing);
  fs::copy_file(curseforge, nothing / "minecraftinstance.json");
  write_file(nothing / "mods/n.jar", "neo");
  write_file(nothing / "saves/N/level.dat", "n");
  // The official launcher's profiles in the shared game folder.
  fs::create_directories(home() / ".minecraft");
  fs::copy_file(profiles, home() / ".minecraft/launcher_profiles.json");

  LauncherProcess launcher;
  const auto client = launcher.client();
  wait_started(client);
  EventSocket events(static_cast<std::uint16_t>(std::stoi(
                         launcher.runtime_file().at("url").get<std::string>().substr(17))),
                     launcher.runtime_file().at("secret"));

  const json rows = json::parse(client.call("detect_launchers").body);
  ASSERT_EQ(rows.size(), 10u) << rows.dump();
  std::map<std::string, json> by_kind;
  std::vector<std::string> kinds;
  for (const json& row : rows) {
    kinds.push_back(row.at("kind"));
    by_kind[row.at("kind")] = row;
  }
  EXPECT_EQ(kinds, (std::vector<std::string>{"prism", "multimc", "polymc", "curseforge", "modrinth",
                                             "mojang", "tlauncher", "legacylauncher", "atlauncher",
                                             "gdlauncher"}));
  EXPECT_EQ(by_kind["prism"].at("root"), prism.string());
  EXPECT_EQ(by_kind["prism"].at("instance_count"), 1);
  EXPECT_EQ(by_kind["multimc"].at("instance_count"), 1);
  EXPECT_EQ(by_kind["curseforge"].at("root"), (home() / "curseforge/minecraft").string());
  EXPECT_EQ(by_kind["curseforge"].at("instance_count"), 1);
  EXPECT_EQ(by_kind["mojang"].at("instance_count"), 4);
  EXPECT_TRUE(by_kind["polymc"].at("root").is_null());

  const auto scan = [&](const std::string& kind) {
    const auto answer = client.call("scan_launcher_instances", json{{"kind", kind}}.dump());
    EXPECT_EQ(answer.status, 200u) << answer.body;
    const json listed = json::parse(answer.body);
    EXPECT_EQ(listed.size(), 1u) << listed.dump();
    return listed.at(0);
  };
  const json stuffy_listed = scan("prism");
  EXPECT_EQ(stuffy_listed.at("name"), "StuffyCraft-SuperEX-1.20.1");
  EXPECT_EQ(stuffy_listed.at("minecraft_version"), "1.20.1");
  // Its Forge component has a version alone, as Prism's import of a pack writes it.
  EXPECT_EQ(stuffy_listed.at("modloader").at("version"), "47.2.32");
  EXPECT_EQ(stuffy_listed.at("icon_path"), "data:image/png;base64,cG5n");
  EXPECT_EQ(stuffy_listed.at("mod_count"), 1);
  EXPECT_EQ(stuffy_listed.at("world_count"), 1);
  const json atm_listed = scan("multimc");
  EXPECT_EQ(atm_listed.at("minecraft_version"), "1.15.1");
  EXPECT_EQ(atm_listed.at("modloader").at("version"), "0.7.3+build.176");
  EXPECT_EQ(atm_listed.at("extra_components").size(), 2u);
  const json nothing_listed = scan("curseforge");
  EXPECT_EQ(nothing_listed.at("minecraft_version"), "1.20.1");
  EXPECT_EQ(nothing_listed.at("modloader").at("version"), "1.20.1-47.1.96");

  for (const auto& [kind, id] : std::vector<std::pair<std::string, std::string>>{
           {"prism", "Stuffy"}, {"multimc", "ATM"}, {"curseforge", "Nothing"}}) {
    const auto answer =
        client.call("import_launcher_instances", json{{"kind", kind}, {"ids", {id}}}.dump());
    ASSERT_EQ(answer.status, 200u) << answer.body;
    EXPECT_EQ(json::parse(answer.body).at("installations").size(), 1u) << answer.body;
    EXPECT_EQ(progress_until_done(events), (std::vector<std::string>{"copying 0/1", "done 1/1"}))
        << kind;
  }

  std::map<std::string, json> made;
  for (const json& installation : json::parse(client.call("get_all_installations").body))
    made[installation.at("name")] = installation;
  ASSERT_EQ(made.size(), 3u);
  const json& forge = made["StuffyCraft-SuperEX-1.20.1"];
  EXPECT_EQ(forge.at("version"), "1.20.1");
  EXPECT_EQ(forge.at("modloader"), (json{{"type", "Forge"}, {"version", "47.2.32"}}));
  EXPECT_EQ(forge.at("icon").at("value"), "data:image/png;base64,cG5n");
  const fs::path forge_dir = installations_dir() / forge.at("id").get<std::string>();
  EXPECT_EQ(read_file(forge_dir / "mods/a.jar"), "mod");
  EXPECT_EQ(read_file(forge_dir / "saves/World/level.dat"), "level");
  EXPECT_EQ(read_file(forge_dir / "options.txt"), "opts");
  const json& fabric = made["ATM Fabric v1.0"];
  EXPECT_EQ(fabric.at("modloader"), (json{{"type", "Fabric"}, {"version", "0.7.3+build.176"}}));
  EXPECT_EQ(fabric.at("played_time"), 3750000);
  EXPECT_EQ(fabric.at("java_settings").at("java_args"), "-Dmixin.debug=true");
  EXPECT_EQ(
      read_file(installations_dir() / fabric.at("id").get<std::string>() / "mods/fabric-api.jar"),
      "fabric");
  const json& neoforge = made["PPD MOD TEST"];
  EXPECT_EQ(neoforge.at("version"), "1.20.1");
  EXPECT_EQ(neoforge.at("modloader").at("type"), "NeoForge");
  const fs::path neoforge_dir = installations_dir() / neoforge.at("id").get<std::string>();
  EXPECT_EQ(read_file(neoforge_dir / "mods/n.jar"), "neo");
  EXPECT_EQ(read_file(neoforge_dir / "saves/N/level.dat"), "n");
  // The other launchers' folders are only read.
  EXPECT_TRUE(fs::exists(stuffy / "minecraft/mods/a.jar"));
  EXPECT_TRUE(fs::exists(nothing / "mods/n.jar"));
}

// A value of another launcher's instance that an installation of ours may not hold (a NUL in the
// Java path, written as Prism's escape or as the byte itself in MultiMC's file, or in the Java
// arguments) is left out of the installation with a warning; the rest of the instance comes over.
TEST_F(ImportE2eTest, AValueAnInstallationRefusesIsLeftOutAndTheRestImports) {
  seed_instance(".local/share/PrismLauncher", "NulPath", "prism-nul-java-path");
  seed_instance(".local/share/multimc", "NulArgs", "multimc-nul-jvm-args");
  LauncherProcess launcher;
  const auto client = launcher.client();
  wait_started(client);
  for (const auto& [kind, id] :
       std::vector<std::pair<std::string, std::string>>{{"prism", "NulPath"}, {"multimc", "NulArgs"}}) {
    const auto answer =
        client.call("import_launcher_instances", json{{"kind", kind}, {"ids", {id}}}.dump());
    ASSERT_EQ(answer.status, 200u) << answer.body;
    const json result = json::parse(answer.body);
    EXPECT_EQ(result.at("installations").size(), 1u) << answer.body;
    EXPECT_EQ(result.at("incomplete"), json::array()) << answer.body;
  }

  auto made = installations_by_name(client);
  ASSERT_EQ(made.size(), 2u);
  const struct {
    std::string name;
    json java_settings;
    json played_time;
    json description;
  } expected[] = {
      {"Nul in the Java path",
       {{"xms", 3072}, {"java_path", nullptr}, {"java_args", "-Xmx2G -Dfernwick.kept=true"},
        {"java_mode", nullptr}},
       0,
       "The rest comes over"},
      {"Nul in the arguments",
       {{"xms", 2048}, {"java_path", "/opt/jdk/bin/java"}, {"java_args", nullptr},
        {"java_mode", nullptr}},
       60000,
       nullptr},
  };
  for (const auto& e : expected) {
    const json& installation = made[e.name];
    ASSERT_TRUE(installation.is_object()) << e.name;
    EXPECT_EQ(installation.at("java_settings"), e.java_settings) << e.name;
    EXPECT_EQ(installation.at("played_time"), e.played_time) << e.name;
    EXPECT_EQ(installation.at("other_settings").at("description"), e.description) << e.name;
    EXPECT_EQ(installation.at("version"), "1.20.1") << e.name;
  }
  // The stored list holds no NUL either.
  EXPECT_EQ(read_file(home() / ".fernwick/installations.json").find("\\u0000"),
            std::string::npos);
  EXPECT_EQ(warnings("installation::import::common"),
            (std::vector<std::string>{
                "Not importing java_path of instance NulPath: path contains a NUL byte",
                "Not importing java_args of instance NulArgs: text contains a NUL byte"}));
}

// Files of an instance that are links are read only when what they lead to lies in the other
// launcher's folders: an instance.cfg or mmc-pack.json, a component's patch or an icon leading to
// a private file of the home is not read, so its instance is not listed, cannot be imported, and
// nothing private reaches the page or the installations.
TEST_F(ImportE2eTest, InstanceFilesThatLinkOutOfTheLauncherAreNotRead) {
  const fs::path prism = home() / ".local/share/PrismLauncher";
  const fs::path secret = home() / "private";
  write_file(secret / "instance.cfg", "[General]\nConfigVersion=1.2\nname=Private name\n");
  write_file(secret / "mmc-pack.json",
             R"({"components":[{"uid":"net.minecraft","cachedVersion":"1.12.2"}]})");
  write_file(secret / "patch.json", R"({"uid":"com.example.extra","mainClass":"private.Main"})");
  write_file(secret / "photo.png", "a private picture");
  const fs::path out_cfg = prism_instance("OutCfg");
  fs::remove(out_cfg / "instance.cfg");
  fs::create_symlink(secret / "instance.cfg", out_cfg / "instance.cfg");
  const fs::path out_pack = prism_instance("OutPack");
  fs::remove(out_pack / "mmc-pack.json");
  fs::create_symlink(secret / "mmc-pack.json", out_pack / "mmc-pack.json");
  // Links that stay in the launcher's folders are read as before.
  const fs::path inside = prism_instance("Inside");
  write_file(prism / "shared/instance.cfg", "[General]\nConfigVersion=1.2\nname=Shared cfg\n");
  write_file(prism / "shared/mmc-pack.json",
             R"({"components":[{"uid":"net.minecraft","cachedVersion":"1.20.1"},)"
             R"({"uid":"com.example.extra","cachedVersion":"1"},)"
             R"({"uid":"com.example.kept","cachedVersion":"2"}]})");
  write_file(prism / "shared/kept.json", R"({"uid":"com.example.kept","mainClass":"kept.Main"})");
  for (const char* file : {"instance.cfg", "mmc-pack.json"}) {
    fs::remove(inside / file);
    fs::create_symlink(fs::path("../../shared") / file, inside / file);
  }
  fs::create_directories(inside / "patches");
  fs::create_symlink(secret / "patch.json", inside / "patches/com.example.extra.json");
  fs::create_symlink(prism / "shared/kept.json", inside / "patches/com.example.kept.json");
  fs::create_directories(inside / ".minecraft");
  fs::create_symlink(secret / "photo.png", inside / ".minecraft/icon.png");

  LauncherProcess launcher;
  const auto client = launcher.client();
  wait_started(client);
  const auto scan = client.call("scan_launcher_instances", json{{"kind", "prism"}}.dump());
  ASSERT_EQ(scan.status, 200u) << scan.body;
  std::vector<std::string> listed;
  for (const json& instance : json::parse(scan.body)) {
    listed.push_back(instance.at("name"));
    EXPECT_TRUE(instance.at("icon_path").is_null()) << instance.dump();
  }
  EXPECT_EQ(listed, (std::vector<std::string>{"Shared cfg"}));

  for (const std::string id : {"OutCfg", "OutPack"}) {
    const auto answer =
        client.call("import_launcher_instances", json{{"kind", "prism"}, {"ids", {id}}}.dump());
    EXPECT_NE(answer.status, 200u) << answer.body;
    EXPECT_EQ(json::parse(answer.body),
              id + ": Failed to parse instance: " + (prism / "instances" / id).string());
  }
  const auto answer =
      client.call("import_launcher_instances", json{{"kind", "prism"}, {"ids", {"Inside"}}}.dump());
  ASSERT_EQ(answer.status, 200u) << answer.body;
  const json installation = json::parse(answer.body).at("installations").at(0);
  EXPECT_EQ(installation.at("name"), "Shared cfg");
  EXPECT_EQ(installation.at("components").size(), 2u);
  const fs::path components = installations_dir() / installation.at("id").get<std::string>() /
                              "components";
  EXPECT_FALSE(fs::exists(components / "com.example.extra/component.json"));
  EXPECT_EQ(json::parse(read_file(components / "com.example.kept/component.json")).at("mainClass"),
            "kept.Main");
  EXPECT_EQ(installations_by_name(client).size(), 1u);
  EXPECT_TRUE(installation.at("icon").is_null());
  EXPECT_TRUE(files_holding(home() / ".fernwick", {"Private name", "private.Main"}).empty());
  const std::string outside = ", outside the launcher's folders";
  const auto warned = warnings("installation::import::common");
  for (const auto& [link, target] : std::vector<std::pair<fs::path, fs::path>>{
           {out_cfg / "instance.cfg", secret / "instance.cfg"},
           {out_pack / "mmc-pack.json", secret / "mmc-pack.json"},
           {inside / "patches/com.example.extra.json", secret / "patch.json"},
           {inside / ".minecraft/icon.png", secret / "photo.png"}}) {
    const std::string text = "Not following the link " + link.string() +
                             " during import: it leads to " + target.string() + outside;
    EXPECT_NE(std::ranges::find(warned, text), warned.end()) << text;
  }
}

// A Prism instance.cfg whose lines end in a carriage return alone is still Prism's, read by
// QSettings' rules: its name (with Prism's escapes) and memory come over.
TEST_F(ImportE2eTest, APrismFileWithCarriageReturnLineEndsKeepsItsNameAndMemory) {
  seed_instance(".local/share/PrismLauncher", "Cr", "prism-cr-line-ends");
  // Prism's real file, its line feeds turned into carriage returns, where the fixtures have it.
  const auto real = shared_fixture("launchers/prism-forge/instance.cfg");
  if (real) {
    std::string text = read_file(*real);
    std::ranges::replace(text, '\n', '\r');
    const fs::path instance = home() / ".local/share/PrismLauncher/instances/RealCr";
    write_file(instance / "instance.cfg", text);
    fs::copy_file(import_fixtures() / "prism-cr-line-ends/mmc-pack.json",
                  instance / "mmc-pack.json");
  }
  LauncherProcess launcher;
  const auto client = launcher.client();
  wait_started(client);
  std::vector<std::string> ids = {"Cr"};
  if (real) ids.push_back("RealCr");
  const auto answer =
      client.call("import_launcher_instances", json{{"kind", "prism"}, {"ids", ids}}.dump());
  ASSERT_EQ(answer.status, 200u) << answer.body;
  const json made = json::parse(answer.body).at("installations");
  ASSERT_EQ(made.size(), ids.size()) << answer.body;
  EXPECT_EQ(made.at(0).at("name"), "Café \"CR\"");
  EXPECT_EQ(made.at(0).at("java_settings").at("xms"), 6144);
  EXPECT_EQ(made.at(0).at("other_settings").at("description"), "first; second");
  if (real) {
    EXPECT_EQ(made.at(1).at("name"), "StuffyCraft-SuperEX-1.20.1");
  }
}

// Prism's files read as Prism reads them: a quoted Java argument line of a file without
// ConfigVersion or of ConfigVersion 1.1 loses its enclosing quotes, one of 1.2 keeps what
// QSettings reads. A component runs at its cachedVersion when that is text, else at its version
// when that is text (Prism's own pack imports write a new loader with a version alone, and packs
// written by hand or by pack tools often hold nothing else); a version of another type is passed
// over and never makes the instance unreadable. Prism's and MultiMC's instances alike, listed,
// imported from their folders and imported from a zip.
TEST_F(ImportE2eTest, PrismsQuotedArgumentsAndComponentsComeOverAsPrismReadsThem) {
  struct Instance {
    std::string kind;
    std::string id;
    std::string cfg;
    std::string pack;
    json java_args;
    std::string game;
    json listed_loader;
    json made_loader;
  };
  const auto fixture = [](const std::string& name, const char* file) {
    return read_file(import_fixtures() / name / file);
  };
  const auto loader = [](const std::string& kind, const std::string& type,
                         const std::string& version) {
    return std::pair{json{{"loader_type", kind}, {"version", version}},
                     json{{"type", type}, {"version", version}}};
  };
  const std::vector<Instance> instances = [&] {
    std::vector<Instance> all;
    const auto add = [&](std::string kind, std::string id, std::string cfg, std::string pack,
                         json java_args, std::string game,
                         std::pair<json, json> loaders = {nullptr, nullptr}) {
      all.push_back({std::move(kind), std::move(id), std::move(cfg), std::move(pack),
                     std::move(java_args), std::move(game), loaders.first, loaders.second});
    };
    for (const auto& [id, name, args] : std::vector<std::tuple<std::string, std::string, json>>{
             {"Unversioned", "prism-quoted-args-unversioned",
              R"("$INST_JAVA" -jar packwiz-installer-bootstrap.jar link =)"},
             {"V11", "prism-quoted-args-1.1", "env mesa=true"},
             {"V12", "prism-quoted-args-1.2", "\"env mesa=true\""}})
      add("prism", id, fixture(name, "instance.cfg"), fixture(name, "mmc-pack.json"), args,
          "1.20.1");
    // Forge with its version alone, an extra component with a number beside its cachedVersion.
    add("prism", "Keys", fixture("prism-component-version-keys", "instance.cfg"),
        fixture("prism-component-version-keys", "mmc-pack.json"), nullptr, "1.20.1",
        loader("forge", "Forge", "47.2.32"));
    const auto cfg = [](const std::string& name) { return "[General]\nname=" + name + "\n"; };
    add("prism", "BothKeys", cfg("Both keys"),
        R"({"components":[{"uid":"net.minecraft","cachedVersion":"1.20.1","version":"1.20"},)"
        R"({"uid":"net.fabricmc.fabric-loader","cachedVersion":"0.15.11","version":"0.15.10"}]})",
        nullptr, "1.20.1", loader("fabric", "Fabric", "0.15.11"));
    add("multimc", "GameAsked", cfg("Game asked"),
        R"({"components":[{"uid":"net.minecraft","version":"1.19.2"},)"
        R"({"uid":"net.minecraftforge","cachedVersion":"43.3.0"}]})",
        nullptr, "1.19.2", loader("forge", "Forge", "43.3.0"));
    add("multimc", "LoaderAsked", cfg("Loader asked"),
        R"({"components":[{"uid":"net.minecraft","cachedVersion":"1.20.4"},)"
        R"({"uid":"org.quiltmc.quilt-loader","version":"0.26.0"}]})",
        nullptr, "1.20.4", loader("quilt", "Quilt", "0.26.0"));
    add("prism", "BothAsked", cfg("Both asked"),
        R"({"components":[{"uid":"net.minecraft","version":"1.20.1"},)"
        R"({"uid":"net.fabricmc.fabric-loader","version":"0.15.11"}]})",
        nullptr, "1.20.1", loader("fabric", "Fabric", "0.15.11"));
    add("multimc", "NumberBeside", cfg("Number beside"),
        R"({"components":[{"uid":"net.minecraft","cachedVersion":"1.20.1","version":1.2},)"
        R"({"uid":"net.neoforged","cachedVersion":"47.1.106","version":47}]})",
        nullptr, "1.20.1", loader("neoforge", "NeoForge", "47.1.106"));
    return all;
  }();
  const std::map<std::string, std::string> roots = {{"prism", ".local/share/PrismLauncher"},
                                                    {"multimc", ".local/share/multimc"}};
  for (const Instance& instance : instances) {
    const fs::path folder = home() / roots.at(instance.kind) / "instances" / instance.id;
    write_file(folder / "instance.cfg", instance.cfg);
    write_file(folder / "mmc-pack.json", instance.pack);
  }
  LauncherProcess launcher;
  const auto client = launcher.client();
  wait_started(client);

  for (const auto& [kind, root] : roots) {
    std::vector<const Instance*> of_kind;
    json ids = json::array();
    for (const Instance& instance : instances) {
      if (instance.kind != kind) continue;
      of_kind.push_back(&instance);
      ids.push_back(instance.id);
    }
    const auto scanned = client.call("scan_launcher_instances", json{{"kind", kind}}.dump());
    ASSERT_EQ(scanned.status, 200u) << scanned.body;
    std::map<std::string, json> listed;
    for (const json& one : json::parse(scanned.body)) listed[one.at("id")] = one;
    EXPECT_EQ(listed.size(), of_kind.size()) << scanned.body;
    const auto answer =
        client.call("import_launcher_instances", json{{"kind", kind}, {"ids", ids}}.dump());
    ASSERT_EQ(answer.status, 200u) << answer.body;
    const json made = json::parse(answer.body).at("installations");
    ASSERT_EQ(made.size(), of_kind.size()) << answer.body;
    for (std::size_t i = 0; i < of_kind.size(); ++i) {
      const Instance& instance = *of_kind[i];
      SCOPED_TRACE(instance.id);
      ASSERT_TRUE(listed.contains(instance.id));
      EXPECT_EQ(listed[instance.id].at("java_args"), instance.java_args);
      EXPECT_EQ(listed[instance.id].at("minecraft_version"), instance.game);
      EXPECT_EQ(listed[instance.id].at("modloader"), instance.listed_loader);
      EXPECT_EQ(made.at(i).at("java_settings").at("java_args"), instance.java_args);
      EXPECT_EQ(made.at(i).at("version"), instance.game);
      EXPECT_EQ(made.at(i).at("modloader"), instance.made_loader);
      if (instance.id == "Keys") {
        EXPECT_EQ(made.at(i).at("name"), "Unresolved Forge");
        EXPECT_EQ(listed[instance.id].at("extra_components"),
                  (json{{{"loader_type", "org.lwjgl3"}, {"version", "3.3.1"}}}));
        EXPECT_EQ(made.at(i).at("components"),
                  (json{{{"meta_url", nullptr}, {"uid", "org.lwjgl3"}, {"version", "3.3.1"}}}));
      }
    }
  }
  // What the list stores is what the import answered.
  const auto stored = installations_by_name(client);
  EXPECT_EQ(stored.at("Packwiz").at("java_settings").at("java_args"),
            instances.at(0).java_args);
  EXPECT_EQ(stored.at("Mesa 1.1").at("java_settings").at("java_args"),
            instances.at(1).java_args);
  EXPECT_EQ(stored.at("Both asked").at("modloader"), instances.at(7).made_loader);

  // The same instances exported as a zip each.
  for (const Instance& instance : instances) {
    SCOPED_TRACE(instance.id + " from a zip");
    const fs::path archive = home() / "Downloads" / (instance.id + ".zip");
    fs::create_directories(archive.parent_path());
    write_zip(archive, {{"instance.cfg", instance.cfg}, {"mmc-pack.json", instance.pack}});
    const auto answer =
        client.call("import_modpack_archive", json{{"path", archive.string()}}.dump());
    ASSERT_EQ(answer.status, 200u) << answer.body;
    const json made = json::parse(answer.body);
    EXPECT_EQ(made.at("java_settings").at("java_args"), instance.java_args);
    EXPECT_EQ(made.at("version"), instance.game);
    EXPECT_EQ(made.at("modloader"), instance.made_loader);
  }
}

// A Prism export with its instance in one top folder, through `import_modpack_archive`: the
// installation holds the files, the progress goes reading, extracting, copying, done, and nothing
// of the unpacking stays in the game folder.
TEST_F(ImportE2eTest, AnExportedInstanceArchiveImports) {
  std::vector<ZipMember> members = {
      {"Packed/instance.cfg", "[General]\nname=Packed\n"},
      {"Packed/mmc-pack.json",
       R"({"components":[{"uid":"net.minecraft","cachedVersion":"1.20.1"},{"uid":"net.fabricmc.fabric-loader","cachedVersion":"0.15.11"}]})"},
      {"Packed/.minecraft/saves/World/level.dat", "level"},
      {"../evil", "x"}};
  for (int i = 0; i < 30; ++i)
    members.push_back({"Packed/.minecraft/mods/m" + std::to_string(i) + ".jar", "mod"});
  const fs::path archive = home() / "Downloads" / "Packed.zip";
  fs::create_directories(archive.parent_path());
  write_zip(archive, members);

  LauncherProcess launcher;
  const auto client = launcher.client();
  wait_started(client);
  EventSocket events(static_cast<std::uint16_t>(std::stoi(
                         launcher.runtime_file().at("url").get<std::string>().substr(17))),
                     launcher.runtime_file().at("secret"));
  const auto answer =
      client.call("import_modpack_archive", json{{"path", archive.string()}}.dump());
  ASSERT_EQ(answer.status, 200u) << answer.body;
  const json made = json::parse(answer.body);
  EXPECT_EQ(made.at("name"), "Packed");
  EXPECT_EQ(made.at("modloader"), (json{{"type", "Fabric"}, {"version", "0.15.11"}}));
  const fs::path folder = installations_dir() / made.at("id").get<std::string>();
  EXPECT_EQ(read_file(folder / "mods/m29.jar"), "mod");
  EXPECT_EQ(read_file(folder / "saves/World/level.dat"), "level");
  EXPECT_FALSE(fs::exists(home() / "evil"));
  EXPECT_FALSE(fs::exists(home() / ".minecraft/evil"));
  const std::vector<std::string> progress = progress_until_done(events);
  ASSERT_GE(progress.size(), 4u);
  EXPECT_EQ(progress[0], "reading 0/0");
  EXPECT_EQ(progress[1], "extracting 0/33");
  EXPECT_EQ(progress[progress.size() - 2], "copying 33/33");
  EXPECT_EQ(progress.back(), "done 0/0");
  for (const auto& entry : fs::directory_iterator(home() / ".minecraft"))
    EXPECT_FALSE(entry.path().filename().string().starts_with(".tmp")) << entry.path();
  EXPECT_TRUE(fs::exists(archive));
}

// What an archive import killed half-way left in the default game folder, and what a pack
// install killed while downloading left in the system's temporary folder, is gone after the next
// start; a ".tmp" folder without the mark stays.
TEST_F(ImportE2eTest, TheFoldersOfKilledImportsAndPackDownloadsGoAtTheNextStart) {
  const fs::path game = home() / ".minecraft";
  write_file(game / ".tmpAb12Cd/.fernwick-archive-import", "");
  write_file(game / ".tmpAb12Cd/.minecraft/mods/a.jar", "half");
  write_file(game / ".tmpOther1/keep.txt", "kept");
  const fs::path temp = home() / "tmp";
  write_file(temp / ".tmpEf34Gh/.fernwick-modpack-install", "");
  write_file(temp / ".tmpEf34Gh/modpack.archive", "half an archive");
  write_file(temp / ".tmpOther2/keep.txt", "kept");
  LauncherProcess launcher({}, {{"TMPDIR", temp.string()}});
  wait_started(launcher.client());
  EXPECT_TRUE(eventually([&] { return !fs::exists(game / ".tmpAb12Cd"); }, "the leftover removed"));
  EXPECT_TRUE(
      eventually([&] { return !fs::exists(temp / ".tmpEf34Gh"); }, "the pack download removed"));
  EXPECT_EQ(read_file(game / ".tmpOther1/keep.txt"), "kept");
  EXPECT_EQ(read_file(temp / ".tmpOther2/keep.txt"), "kept");
}

// Linked game folders and files of another launcher's instance: links inside the launcher's
// folders are brought over, a link to a private file of the home is not, and the instance is
// answered as incomplete.
TEST_F(ImportE2eTest, LinkedFoldersComeOverOnlyFromInsideTheLauncher) {
  const fs::path prism = home() / ".local/share/PrismLauncher";
  const fs::path linked = prism_instance("Linked");
  write_file(prism / "shared/saves/World/level.dat", "level");
  write_file(prism / "shared/options.txt", "opts");
  fs::create_directories(linked / ".minecraft/config");
  fs::create_symlink(prism / "shared/saves", linked / ".minecraft/saves");
  fs::create_symlink(prism / "shared/options.txt", linked / ".minecraft/options.txt");
  write_file(home() / ".ssh/id_ed25519", "private key");
  fs::create_symlink(home() / ".ssh/id_ed25519", linked / ".minecraft/config/x.txt");

  const json result = import_prism_instance("Linked");
  ASSERT_TRUE(result.is_object());
  EXPECT_EQ(result.at("incomplete"), json::array({"Linked"}));
  ASSERT_EQ(result.at("installations").size(), 1u);
  const fs::path folder =
      installations_dir() / result.at("installations").at(0).at("id").get<std::string>();
  EXPECT_EQ(read_file(folder / "saves/World/level.dat"), "level");
  EXPECT_EQ(read_file(folder / "options.txt"), "opts");
  EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "config/x.txt")));
}

// A world of another launcher that the player also reached through a link beside it, the link
// listed first: the import brings the world under its own name, not the link's.
TEST_F(ImportE2eTest, AWorldWithALinkBesideItComesOverUnderItsOwnName) {
  const fs::path instance = prism_instance("Worlds");
  const auto link = world_and_link_listed(instance / ".minecraft/saves", "Мир", "А-ссылка-", true);

  const json result = import_prism_instance("Worlds");
  ASSERT_TRUE(result.is_object());
  ASSERT_EQ(result.at("installations").size(), 1u);
  EXPECT_EQ(result.at("incomplete"), json::array());
  const fs::path saves =
      installations_dir() / result.at("installations").at(0).at("id").get<std::string>() / "saves";
  EXPECT_EQ(read_file(saves / "Мир" / "level.dat"), "level of Мир");
  EXPECT_FALSE(fs::exists(fs::symlink_status(saves / link)));
  EXPECT_EQ(read_file(instance / ".minecraft/saves" / link / "level.dat"), "level of Мир");
}

// An archive holding two entries of one name: the later is imported, whichever is longer.
TEST_F(ImportE2eTest, AnArchiveWithTwoEntriesOfOneNameImportsTheLater) {
  const fs::path archive = home() / "Downloads" / "Twice.zip";
  fs::create_directories(archive.parent_path());
  write_zip(archive, {{"instance.cfg", "[General]\nname=Twice\n"},
                      {"mmc-pack.json",
                       R"({"components":[{"uid":"net.minecraft","cachedVersion":"1.20.1"}]})"},
                      {".minecraft/mods/a.jar", "the earlier and longer one"},
                      {".minecraft/mods/a.jar", "later"},
                      {".minecraft/options.txt", "x"},
                      {".minecraft/options.txt", "the later options"}});
  LauncherProcess launcher;
  const auto client = launcher.client();
  wait_started(client);
  const auto answer =
      client.call("import_modpack_archive", json{{"path", archive.string()}}.dump());
  ASSERT_EQ(answer.status, 200u) << answer.body;
  const fs::path folder =
      installations_dir() / json::parse(answer.body).at("id").get<std::string>();
  EXPECT_EQ(read_file(folder / "mods/a.jar"), "later");
  EXPECT_EQ(read_file(folder / "options.txt"), "the later options");
}


// mmc-pack.json from a folder and from a zip, as another program or a hand may leave it: a key
// repeated in one object, or a version of another type, makes the file unreadable; a version that
// holds a NUL or names a path is no version. Without its game version the instance is not
// imported; a loader's or a component's is left out with its warning and the rest comes over.
TEST_F(ImportE2eTest, AHostilePackIsUnreadableOrLosesTheVersionThatIsNoVersion) {
  struct PackCase {
    std::string id;
    std::string pack;
    json made;             ///< the installation's version, modloader and components; null: none
    std::string refusal;   ///< what the zip's import answers when nothing is made
    std::string warning;   ///< the import's warning for the folder, if any
  };
  const std::string unreadable = "Failed to parse instance";
  const auto game = [](const std::string& version) {
    return R"({"uid":"net.minecraft","cachedVersion":")" + version + R"("})";
  };
  const auto made = [](json modloader, json components = json::array()) {
    return json{{"version", "1.20.1"}, {"modloader", modloader}, {"components", components}};
  };
  const std::vector<PackCase> cases = {
      {"RepeatedGameVersion",
       R"({"components":[{"uid":"net.minecraft","cachedVersion":"1.20.1","cachedVersion":"1.19.4"}]})",
       nullptr, unreadable, ""},
      {"RepeatedUid",
       R"({"components":[{"uid":"org.lwjgl3","uid":"net.minecraft","cachedVersion":"1.20.1"}]})",
       nullptr, unreadable, ""},
      {"RepeatedComponents",
       R"({"components":[)" + game("1.19.4") + R"(],"components":[)" + game("1.20.1") + "]}",
       nullptr, unreadable, ""},
      {"ObjectCachedVersion",
       R"({"components":[{"uid":"net.minecraft","cachedVersion":{"id":"1.20.1"},"version":"1.20.1"}]})",
       nullptr, unreadable, ""},
      {"ArrayLoaderVersion",
       R"({"components":[)" + game("1.20.1") +
           R"(,{"uid":"net.fabricmc.fabric-loader","cachedVersion":["0.15.11"],"version":"0.15.11"}]})",
       nullptr, unreadable, ""},
      {"NullCachedVersion",
       R"({"components":[{"uid":"net.minecraft","cachedVersion":null,"version":"1.20.1"}]})",
       made(nullptr), "", ""},
      {"NulGame", R"({"components":[)" + game(R"(1.20.1\u0000x)") + "]}", nullptr,
       "the game version contains a NUL byte", ""},
      {"DotGame", R"({"components":[)" + game("..") + "]}", nullptr,
       "the game version is a dot segment", ""},
      {"PathLoader",
       R"({"components":[)" + game("1.20.1") +
           R"(,{"uid":"net.fabricmc.fabric-loader","cachedVersion":"../../../../x"}]})",
       made({{"type", "Fabric"}, {"version", nullptr}}), "",
       "Not importing modloader.version of instance PathLoader: version contains a path "
       "separator"},
      {"NulLoader",
       R"({"components":[)" + game("1.20.1") +
           R"(,{"uid":"org.quiltmc.quilt-loader","cachedVersion":"0.26.0\u0000x"}]})",
       made({{"type", "Quilt"}, {"version", nullptr}}), "",
       "Not importing modloader.version of instance NulLoader: version contains a NUL byte"},
      {"BackslashComponent",
       R"({"components":[)" + game("1.20.1") +
           R"(,{"uid":"org.lwjgl3","cachedVersion":"3.3.1\\..\\x"}]})",
       made(nullptr, {{{"meta_url", nullptr}, {"uid", "org.lwjgl3"}, {"version", nullptr}}}), "",
       "Not importing version of component org.lwjgl3 of instance BackslashComponent: version "
       "contains a path separator"},
  };
  json ids = json::array();
  for (const PackCase& c : cases) {
    const fs::path folder = home() / ".local/share/PrismLauncher/instances" / c.id;
    write_file(folder / "instance.cfg", "[General]\nname=" + c.id + "\n");
    write_file(folder / "mmc-pack.json", c.pack);
    ids.push_back(c.id);
  }
  LauncherProcess launcher;
  const auto client = launcher.client();
  wait_started(client);
  const auto scanned = client.call("scan_launcher_instances", json{{"kind", "prism"}}.dump());
  ASSERT_EQ(scanned.status, 200u) << scanned.body;
  std::map<std::string, json> listed;
  for (const json& one : json::parse(scanned.body)) listed[one.at("id")] = one;
  const auto answer =
      client.call("import_launcher_instances", json{{"kind", "prism"}, {"ids", ids}}.dump());
  ASSERT_EQ(answer.status, 200u) << answer.body;
  const auto stored = installations_by_name(client);
  std::vector<std::string> expected_warnings;
  for (const PackCase& c : cases) {
    SCOPED_TRACE(c.id);
    // An unreadable file is no instance; one whose game version is no version is one that
    // cannot be imported.
    EXPECT_EQ(listed.contains(c.id), c.refusal != unreadable) << scanned.body;
    ASSERT_EQ(stored.contains(c.id), !c.made.is_null());
    if (!c.made.is_null()) {
      for (const auto& [key, value] : c.made.items()) EXPECT_EQ(stored.at(c.id).at(key), value);
    }
    if (!c.warning.empty()) expected_warnings.push_back(c.warning);
  }
  EXPECT_EQ(warnings("installation::import::common"), expected_warnings);
  EXPECT_EQ(read_file(home() / ".fernwick/installations.json").find("\\u0000"),
            std::string::npos);

  for (const PackCase& c : cases) {
    SCOPED_TRACE(c.id + " from a zip");
    const fs::path archive = home() / "Downloads" / (c.id + ".zip");
    fs::create_directories(archive.parent_path());
    write_zip(archive,
              {{"instance.cfg", "[General]\nname=" + c.id + " zipped\n"}, {"mmc-pack.json", c.pack}});
    const auto imported =
        client.call("import_modpack_archive", json{{"path", archive.string()}}.dump());
    if (c.made.is_null()) {
      EXPECT_NE(imported.status, 200u) << imported.body;
      EXPECT_NE(imported.body.find(c.refusal), std::string::npos) << imported.body;
      continue;
    }
    ASSERT_EQ(imported.status, 200u) << imported.body;
    const json installation = json::parse(imported.body);
    for (const auto& [key, value] : c.made.items()) EXPECT_EQ(installation.at(key), value);
  }
  EXPECT_EQ(installations_by_name(client).size(), stored.size() * 2);
}

}  // namespace
}  // namespace fernwick::test
