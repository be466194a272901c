/*
 * Checks how a fast start settles the loader version and the OptiFine build, and which text the
 * page gets when it cannot. `pick_optifine_version` is tested directly on lists of builds.
 * `resolve_fast_start` is a coroutine run to its end over `FakeLists`, whose answers come from the
 * table row. It writes its choice into the installation passed to it, so a success is judged by
 * that object and a refusal by the error's `page_text`.
 */
#include "game/session/fast_start.h"

#include <gtest/gtest.h>

#include "support/run_async.h"

namespace fernwick::game::session {
namespace {

namespace asio = boost::asio;
using settings::ModloaderType;
using versions::OptifineVersion;

/// The version lists answering what the case put in place; OptiFine reads are counted.
class FakeLists final : public FastStartLists {
 public:
  FakeLists(std::expected<std::optional<std::string>, std::string> listed,
            std::optional<std::string> installed,
            std::expected<std::vector<OptifineVersion>, std::string> optifine)
      : listed(std::move(listed)), installed(std::move(installed)), optifine(std::move(optifine)) {}

  // Three answers have to be told apart: an error means the list could not be read, nullopt that
  // it holds no version, and an empty string that Forge has no build for this game version.
  asio::awaitable<std::expected<std::optional<std::string>, std::string>> loader_version(
      ModloaderType, std::string) override {
    co_return listed;
  }
  std::optional<std::string> installed_loader_version(ModloaderType, std::string) override {
    return installed;
  }
  std::expected<std::vector<OptifineVersion>, std::string> optifine_versions(std::string) override {
    ++optifine_reads;
    return optifine;
  }

  std::expected<std::optional<std::string>, std::string> listed;
  std::optional<std::string> installed;
  std::expected<std::vector<OptifineVersion>, std::string> optifine;
  int optifine_reads = 0;
};

TEST(PickOptifineVersionTest, ForgeBuildsOnlyAndTheLastThatIsNoPreview) {
  const std::vector<OptifineVersion> builds = {
      {"1.20.1", "HD_U", "I5", "OptiFine_1.20.1_HD_U_I5.jar", "Forge 47.1.0"},
      {"1.20.1", "HD_U", "I6", "OptiFine_1.20.1_HD_U_I6.jar", "N/A"},
      {"1.20.1", "HD_U", "I7", "preview_OptiFine_1.20.1_HD_U_I7.jar", "Forge 47.2.0"},
  };
  // I7 comes last but is a preview, so I6 is taken; with Forge, I6 drops out too because of its
  // `N/A`, which leaves I5.
  EXPECT_EQ(pick_optifine_version(builds, false)->patch, "I6");
  EXPECT_EQ(pick_optifine_version(builds, true)->patch, "I5");
  EXPECT_EQ(pick_optifine_version({builds[2]}, false)->patch, "I7");  // only previews: the last
  // An `N/A` build does not serve as a fallback for Forge: the pick is empty and the caller has to
  // refuse.
  EXPECT_FALSE(pick_optifine_version({builds[1]}, true));
  EXPECT_FALSE(pick_optifine_version({}, false));
}

TEST(ResolveFastStartTest, LoaderVersionsAndOptifineOrTheRefusalText) {
  // It names a Forge version, so it fits both a start with Forge and one without a loader.
  const OptifineVersion forge_build{"1.20.1", "HD_U", "I6", "OptiFine.jar", "Forge 47.2.0"};
  struct Case {
    const char* label;
    std::optional<settings::ModloaderType> loader;
    bool with_optifine;
    std::expected<std::optional<std::string>, std::string> listed;
    std::optional<std::string> installed;
    std::optional<std::string> version;  // the loader version handed to the run
    const char* page_text;               // the refusal's text for the page
  };
  // An installed build rescues a start when the list fails or Forge's answer is an empty string.
  // It does not when Fabric's list was read and is empty: the row with 0.15.0 installed expects no
  // version.
  const Case cases[] = {
      {"vanilla", std::nullopt, false, std::nullopt, std::nullopt, std::nullopt, nullptr},
      {"Forge from its list", ModloaderType::kForge, false, "47.2.0", std::nullopt, "47.2.0",
       nullptr},
      {"Forge without a build for the version", ModloaderType::kForge, false, std::string(),
       std::nullopt, std::nullopt,
       "Не удалось получить список версий Forge для 1.20.1: no Forge build is listed for 1.20.1"},
      {"Forge without a build but one installed", ModloaderType::kForge, false, std::string(),
       "47.1.0", "47.1.0", nullptr},
      {"an empty Fabric list: no version", ModloaderType::kFabric, false, std::nullopt, "0.15.0",
       std::nullopt, nullptr},
      {"Fabric list unreachable, one installed", ModloaderType::kFabric, false,
       std::unexpected(std::string("Fabric versions: request failed")), "0.15.11", "0.15.11",
       nullptr},
      {"Quilt list unreachable, none installed", ModloaderType::kQuilt, false,
       std::unexpected(std::string("Quilt versions: request failed")), std::nullopt, std::nullopt,
       "Не удалось получить список версий Quilt для 1.20.1: Quilt versions: request failed"},
      {"OptiFine with Fabric", ModloaderType::kFabric, true, "0.15.11", std::nullopt, "0.15.11",
       "OptiFine несовместим с Fabric: он работает только с Forge или без загрузчика модов"},
      {"OptiFine with Forge", ModloaderType::kForge, true, "47.2.0", std::nullopt, "47.2.0",
       nullptr},
  };
  for (const auto& c : cases) {
    FakeLists fake{c.listed, c.installed, std::vector<OptifineVersion>{forge_build}};
    launch::steps::LaunchInstallation installation;
    installation.version = "1.20.1";
    installation.modloader_type = c.loader;
    // A value that no row expects, so a success shows that the version was replaced; for the empty
    // Fabric list it must be cleared to nullopt.
    installation.modloader_version = "from the page";
    if (!c.loader) installation.modloader_version.reset();
    const auto resolved = test::run_async(resolve_fast_start(installation, c.with_optifine, fake));
    // A refused row ends here, so its `version` is not compared, as with the 0.15.11 of OptiFine
    // with Fabric.
    if (c.page_text) {
      ASSERT_FALSE(resolved) << c.label;
      EXPECT_EQ(resolved.error().page_text, std::string(c.page_text)) << c.label;
      continue;
    }
    ASSERT_TRUE(resolved) << c.label << ": " << resolved.error().log_text;
    EXPECT_EQ(installation.modloader_version, c.version) << c.label;
    EXPECT_EQ(installation.optifine.has_value(), c.with_optifine) << c.label;
  }
}

TEST(ResolveFastStartTest, OptifineListsAndPicksFailWithTheirTexts) {
  struct Case {
    std::optional<settings::ModloaderType> loader;
    std::expected<std::vector<OptifineVersion>, std::string> builds;
    const char* page_text;
  };
  // Three separate failures: the list gives an error, whose text is appended; the list is empty;
  // or it has builds but none that names a Forge version.
  const Case cases[] = {
      {std::nullopt, std::unexpected(std::string("Version repository not initialized")),
       "Не удалось получить список версий OptiFine для 1.20.1: Version repository not initialized"},
      {std::nullopt, std::vector<OptifineVersion>{}, "OptiFine недоступен для версии 1.20.1"},
      {ModloaderType::kForge,
       std::vector<OptifineVersion>{{"1.20.1", "HD_U", "I6", "O.jar", "N/A"}},
       "OptiFine для 1.20.1 пока не поддерживает Forge — можно запустить OptiFine без загрузчика "
       "модов"},
  };
  for (const auto& c : cases) {
    // The loader list answers 47.2.0 in each row, so the failure can come from the OptiFine builds
    // alone.
    FakeLists fake{std::optional<std::string>("47.2.0"), std::nullopt, c.builds};
    launch::steps::LaunchInstallation installation;
    installation.version = "1.20.1";
    installation.modloader_type = c.loader;
    const auto resolved = test::run_async(resolve_fast_start(installation, true, fake));
    ASSERT_FALSE(resolved) << c.page_text;
    EXPECT_EQ(resolved.error().page_text, std::string(c.page_text));
  }
}

}  // namespace
}  // namespace fernwick::game::session
