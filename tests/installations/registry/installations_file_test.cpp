#include "installations/registry/installations_file.h"

#include "service_fixture.h"

namespace fernwick::installations::registry {
namespace {

namespace fs = std::filesystem;
using fernwick::test::read_file;
using fernwick::test::write_file;

class InstallationsFileTest : public test::ServiceTest {
 protected:
  fs::path file() const { return root_ / "installations.json"; }
};

TEST_F(InstallationsFileTest, AMissingFileTakesTheDefaultListAndWritesIt) {
  const InstallationConfiguration config = load_installations_config(file(), service_);
  ASSERT_EQ(config.installations.size(), 1u);
  EXPECT_EQ(config.current_installation, "1.21.4");
  EXPECT_EQ(config.installations[0].version_type, "Release");
  EXPECT_TRUE(fs::is_directory(installations() / "1.21.4" / "saves"));
  EXPECT_EQ(read_file(file()), serde::to_json(config));
}

TEST_F(InstallationsFileTest, WithoutAReleaseTheListStartsEmptyAndNothingIsWritten) {
  latest_.reset();
  const InstallationConfiguration config = load_installations_config(file(), service_);
  EXPECT_TRUE(config.installations.empty());
  EXPECT_EQ(config.current_installation, "");
  EXPECT_FALSE(fs::exists(file()));
}

TEST_F(InstallationsFileTest, AnUnreadableFileIsKeptAsItIsUntilTheNextSave) {
  write_file(file(), R"({"installations":[{"id":"x"}]})");
  const InstallationConfiguration config = load_installations_config(file(), service_);
  EXPECT_EQ(config.current_installation, "1.21.4");
  EXPECT_EQ(read_file(file()), R"({"installations":[{"id":"x"}]})");
  save_installations_config(file(), config);
  bool kept = false;
  for (const auto& entry : fs::directory_iterator(root_.path())) {
    if (entry.path().filename().string().starts_with("installations.json.corrupt-")) {
      kept = read_file(entry.path()) == R"({"installations":[{"id":"x"}]})";
    }
  }
  EXPECT_TRUE(kept);
  EXPECT_EQ(read_file(file()), serde::to_json(config));
}

TEST_F(InstallationsFileTest, ALoadedFileIsTakenAsItStands) {
  write_file(file(), R"({"installations":[],"current_installation":"gone"})");
  const InstallationConfiguration config = load_installations_config(file(), service_);
  EXPECT_TRUE(config.installations.empty());
  EXPECT_EQ(config.current_installation, "gone");
  EXPECT_FALSE(fs::exists(installations()));
}

}  // namespace
}  // namespace fernwick::installations::registry
