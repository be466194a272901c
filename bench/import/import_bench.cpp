// The import's speed: detection over a home holding every launcher kind with 50 instances each
// (it only lists folders), and the import of an instance archive (parallel extraction, files
// moved into the installation).
// Usage: import_bench detect WORK_FOLDER
//        import_bench archive ARCHIVE WORK_FOLDER [ROUNDS]
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "cancellation/cancel_token.h"
#include "import/import_service.h"
#include "installations/registry/installation_service.h"
#include "support/bench_timing.h"

namespace {

namespace fs = std::filesystem;
using namespace fernwick;

// Creates the parent folders first, since ofstream does not. The stream is a temporary, so the
// file is closed when the statement ends.
void write(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Lays out 500 instances: eight launchers with a folder for each instance, 50 apiece, and two
// profile files that list 50 profiles each. The files hold little more than a name or a game
// version.
void make_home(const fs::path& home) {
  const std::string pack = R"({"components":[{"uid":"net.minecraft","cachedVersion":"1.20.1"}]})";
  for (int i = 0; i < 50; ++i) {
    const std::string id = "instance-" + std::to_string(i);
    for (const char* root : {".local/share/PrismLauncher", "MultiMC", ".local/share/PolyMC"}) {
      write(home / root / "instances" / id / "instance.cfg", "name=" + id + "\n");
      write(home / root / "instances" / id / "mmc-pack.json", pack);
    }
    write(home / "curseforge/minecraft/Instances" / id / "minecraftinstance.json",
          R"({"gameVersion":"1.20.1"})");
    write(home / ".local/share/ModrinthApp/profiles" / id / "profile.json",
          R"({"game_version":"1.20.1"})");
    write(home / ".local/share/atlauncher/instances" / id / "instance.json", R"({"id":"1.20.1"})");
    write(home / ".config/gdlauncher_next/instances" / id / "config.json",
          R"({"loader":{"mcVersion":"1.20.1"}})");
    // The JSON file carries the name of its folder, as in versions/instance-0/instance-0.json.
    write(home / ".tlauncher/legacy/Minecraft/game/versions" / id / (id + ".json"), "{}");
  }
  write(home / ".tlauncher/legacy/Minecraft/game/tlauncher_profiles.json", "{}");
  std::string profiles = R"({"profiles":{)";
  for (int i = 0; i < 50; ++i) {
    // The comma goes before every entry but the first, so the list has none at its end.
    profiles += (i ? "," : "") + std::string("\"p") + std::to_string(i) +
                R"(":{"name":"P","lastVersionId":"1.20.1-forge-47.2.0"})";
  }
  profiles += "}}";
  write(home / ".minecraft/launcher_profiles.json", profiles);
  write(home / ".minecraft/TlauncherProfiles.json", profiles);
}

// The lambdas hold their own copy of the path, so they do not depend on the caller's variable.
installations::registry::InstallationContext context_in(const fs::path& home) {
  installations::registry::InstallationContext c;
  c.installations_dir = [home] { return home / ".fernwick" / "installations"; };
  c.default_game_dir = [home] { return home / ".minecraft"; };
  return c;
}

// Deletes and rebuilds the "home" folder inside the work folder, so nothing of value may be kept
// there. HOME then points at it, and the XDG variables are removed because they could name folders
// outside it.
int detect(const fs::path& work) {
  const fs::path home = work / "home";
  fs::remove_all(home);
  make_home(home);
  ::setenv("HOME", home.c_str(), 1);
  ::unsetenv("XDG_DATA_HOME");
  ::unsetenv("XDG_CONFIG_HOME");
  installations::registry::InstallationService installations(context_in(home));
  import::ImportDependencies dependencies;
  dependencies.context.installations = &installations;
  const import::ImportService service(dependencies);
  std::size_t found = 0;
  const double best = bench::best_seconds(20, [&] {
    // Reset in each run, so the printed count is that of one detection and not a sum over all of
    // them.
    found = 0;
    for (const auto& row : service.detect_launchers()) found += row.instance_count;
  });
  std::printf("detect_launchers: %zu instances of 10 kinds in %.1f ms (best of 20)\n", found,
              best * 1e3);
  return 0;
}

// Each round starts from a new home and new services, because an import leaves its installation
// behind. Only the import_archive call is inside the timed part; deleting the old home and loading
// the empty configuration are not.
int import_archive(const fs::path& zip, const fs::path& work, int rounds) {
  double best = 1e9;
  for (int round = 0; round < rounds; ++round) {
    const fs::path home = work / "home";
    fs::remove_all(home);
    fs::create_directories(home / ".minecraft");
    installations::registry::InstallationService installations(context_in(home));
    installations.load(installations::registry::InstallationConfiguration{});
    import::ImportDependencies dependencies;
    dependencies.context.installations = &installations;
    dependencies.default_game_dir = [home] { return home / ".minecraft"; };
    const import::ImportService service(dependencies);
    cancellation::CancelSender sender;
    // One timed run per round, as a repeat would import into a home already filled; the best is
    // kept across the rounds.
    best = std::min(best, bench::best_seconds(1, [&] {
                      service.import_archive(zip, "bench.zip", sender.token());
                    }));
  }
  std::printf("fernwick import_modpack_archive: %.0f ms (best of %d)\n", best * 1e3, rounds);
  return 0;
}

}  // namespace

// "detect" takes exactly one folder. "archive" needs the archive and a work folder and runs 3
// rounds unless told otherwise. Anything else prints the usage and returns 2.
int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "detect" && argc == 3) return detect(argv[2]);
  if (mode == "archive" && argc >= 4)
    return import_archive(argv[2], argv[3], argc > 4 ? std::atoi(argv[4]) : 3);
  std::fprintf(stderr,
               "usage: import_bench detect WORK | import_bench archive ZIP WORK [ROUNDS]\n");
  return 2;
}
