#include "game/launch/client_jar.h"

#include <gtest/gtest.h>

#include "support/files.h"
#include "support/log_capture.h"

namespace fernwick::game::launch {
namespace {

namespace fs = std::filesystem;

LaunchInstallation installation(std::string version, std::optional<settings::ModloaderType> loader,
                                std::optional<std::string> loader_version) {
  LaunchInstallation one;
  one.version = std::move(version);
  one.modloader_type = loader;
  one.modloader_version = std::move(loader_version);
  return one;
}

// Old Forge lives in a jar of its own; newer Forge, other loaders and plain versions run the
// game's jar. A missing own jar of an old version falls back to the game's, said in the log.
TEST(ClientJarTest, OldForgeRunsItsOwnJarAndFallsBackToTheGamesWhenItIsMissing) {
  constexpr auto kForge = settings::ModloaderType::kForge;
  struct Case {
    std::string name;
    LaunchInstallation installation;
    std::vector<std::string> present;  ///< jars below versions/
    std::optional<std::string> chosen;
    bool fell_back = false;
  };
  const std::vector<Case> cases = {
      {"Forge on 1.5.2",
       installation("1.5.2", kForge, "7.8.1.738"),
       {"1.5.2/1.5.2.jar", "1.5.2-forge-7.8.1.738/1.5.2-forge-7.8.1.738.jar"},
       "1.5.2-forge-7.8.1.738/1.5.2-forge-7.8.1.738.jar"},
      {"Forge on a snapshot",
       installation("13w16a", kForge, "1"),
       {"13w16a/13w16a.jar", "13w16a-forge-1/13w16a-forge-1.jar"},
       "13w16a-forge-1/13w16a-forge-1.jar"},
      {"Forge on 1.6.4",
       installation("1.6.4", kForge, "9.11.1.965"),
       {"1.6.4/1.6.4.jar", "1.6.4-forge-9.11.1.965/1.6.4-forge-9.11.1.965.jar"},
       "1.6.4/1.6.4.jar"},
      {"Fabric on 1.5.2",
       installation("1.5.2", settings::ModloaderType::kFabric, "0.16.9"),
       {"1.5.2/1.5.2.jar"},
       "1.5.2/1.5.2.jar"},
      {"Forge on 1.5.2 without its jar",
       installation("1.5.2", kForge, "7.8.1.738"),
       {"1.5.2/1.5.2.jar"},
       "1.5.2/1.5.2.jar",
       true},
      {"Forge on 1.6.4 without the game's jar",
       installation("1.6.4", kForge, "9.11.1.965"),
       {"1.6.4-forge-9.11.1.965/1.6.4-forge-9.11.1.965.jar"},
       std::nullopt},
      {"Forge on 1.5.2 without any jar",
       installation("1.5.2", kForge, "7.8.1.738"),
       {},
       std::nullopt},
      {"a version that does not read",
       installation("Beta 1.7", kForge, "1"),
       {"Beta 1.7/Beta 1.7.jar", "Beta 1.7-forge-1/Beta 1.7-forge-1.jar"},
       "Beta 1.7/Beta 1.7.jar"},
  };
  for (const auto& one : cases) {
    SCOPED_TRACE(one.name);
    const test::TempFolder versions;
    for (const auto& jar : one.present) test::write_file(versions.path() / jar, "jar");
    const test::LogCapture log;
    const auto chosen = client_jar_of(one.installation, versions.path());
    if (one.chosen) {
      EXPECT_EQ(chosen, versions.path() / *one.chosen);
    } else {
      EXPECT_EQ(chosen, std::nullopt);
    }
    bool logged = false;
    for (const auto& record : log.records())
      logged = logged || record.text == "Forge own-jar not found, falling back to vanilla jar";
    EXPECT_EQ(logged, one.fell_back);
  }
}

}  // namespace
}  // namespace fernwick::game::launch
