/*
 * These tests follow the list file through loading, building the default list and saving. The
 * loader takes the service as well as the path, because a default list needs the latest release
 * and real folders. Setting or clearing `latest_` decides whether a default can be built. When it
 * cannot, the loader reports this through a flag that is handed to the service's `load`, and
 * `build_missing_default` finishes the work later.
 */
#include "installations/registry/installations_file.h"

#include "service_fixture.h"

namespace fernwick::installations::registry {
namespace {

namespace fs = std::filesystem;
using fernwick::test::read_file;
using fernwick::test::write_file;

// Adds the path of the list file, which lies beside the installations folder and not in it.
class InstallationsFileTest : public test::ServiceTest {
 protected:
  fs::path file() const { return root_ / "installations.json"; }
};

// Building the default list has effects on disk: the folders of the new installation are made and
// the list is written at once, with the same content as the returned configuration.
TEST_F(InstallationsFileTest, AMissingFileTakesTheDefaultListAndWritesIt) {
  const InstallationConfiguration config = load_installations_config(file(), service_);
  ASSERT_EQ(config.installations.size(), 1u);
  EXPECT_EQ(config.current_installation, "1.21.4");
  EXPECT_EQ(config.installations[0].version_type, "Release");
  EXPECT_TRUE(fs::is_directory(installations() / "1.21.4" / "saves"));
  EXPECT_EQ(read_file(file()), serde::to_json(config));
}

TEST_F(InstallationsFileTest, WithoutAReleaseTheListStartsEmptyAndNothingIsWritten) {
  // With no latest release there is nothing to build a default from.
  latest_.reset();
  const InstallationConfiguration config = load_installations_config(file(), service_);
  EXPECT_TRUE(config.installations.empty());
  EXPECT_EQ(config.current_installation, "");
  EXPECT_FALSE(fs::exists(file()));
}

// A first start without version lists: the default list the load could not build is built once
// the first lists arrive, unless the player made installations meanwhile; a file that stood on
// its own never gets one.
TEST_F(InstallationsFileTest, TheDefaultListMissedAtLoadIsBuiltWhenAReleaseIsKnown) {
  const struct {
    const char* what;
    std::optional<std::string> file;
    bool create_meanwhile;
    std::vector<std::string> ids;
    std::string current;
  } cases[] = {
      {"no file", std::nullopt, false, {"1.21.4"}, "1.21.4"},
      {"an installation made meanwhile", std::nullopt, true, {"Mine"}, ""},
      {"a file with an empty list",
       R"({"installations":[],"current_installation":""})",
       false,
       {},
       ""},
  };
  for (const auto& c : cases) {
    // Each case needs a service that has not been loaded yet. All of them share the fixture's
    // events, saves and installations folder through the context.
    InstallationService service(make_context());
    // Every case has a list file in a folder of its own, so one written for an earlier case cannot
    // be found by a later one.
    const fs::path path = root_ / c.what / "installations.json";
    if (c.file) write_file(path, *c.file);
    latest_.reset();
    bool lacks_default = false;
    InstallationConfiguration loaded = load_installations_config(path, service, &lacks_default);
    service.load(std::move(loaded), lacks_default);
    // The flag depends on the file being absent, not on the list being empty: the third case loads
    // an empty list and still leaves it false.
    EXPECT_EQ(lacks_default, !c.file) << c.what;
    service.build_missing_default();  // still no release: nothing yet
    EXPECT_TRUE(service.list().empty()) << c.what;
    if (c.create_meanwhile) service.create(named("Mine"));
    // Creating "Mine" sends an event and saves, so both records are emptied to leave only what the
    // default list causes.
    events_.clear();
    saves_.clear();

    latest_ = "1.21.4";
    service.build_missing_default();
    service.build_missing_default();  // once at most
    const auto config = service.snapshot();
    std::vector<std::string> ids;
    for (const auto& installation : config->installations) ids.push_back(installation.id);
    EXPECT_EQ(ids, c.ids) << c.what;
    // "Mine" is not made current by being created, and the skipped default does not select it
    // either.
    EXPECT_EQ(config->current_installation, c.current) << c.what;
    using Events = std::vector<std::pair<std::string, std::string>>;
    // Worked out from the expected ids: only the case that ends with "1.21.4" may show one event
    // and one save, even though the build was asked for twice.
    const bool built = c.ids == std::vector<std::string>{"1.21.4"};
    const Events expected = built ? Events{{"installation:created", R"("1.21.4")"}} : Events{};
    EXPECT_EQ(events_, expected) << c.what;
    EXPECT_EQ(saves_.size(), built ? 1u : 0u) << c.what;
    if (built) {
      EXPECT_EQ(service.current().id, "1.21.4");
      EXPECT_TRUE(fs::is_directory(installations() / "1.21.4" / "saves")) << c.what;
    }
    latest_.reset();
  }
}

// A record with only an id lacks required keys, so the file cannot be read and the default list is
// used in memory. Loading leaves the file alone; the next save keeps its old text under another
// name before the new list takes its place.
TEST_F(InstallationsFileTest, AnUnreadableFileIsKeptAsItIsUntilTheNextSave) {
  write_file(file(), R"({"installations":[{"id":"x"}]})");
  const InstallationConfiguration config = load_installations_config(file(), service_);
  EXPECT_EQ(config.current_installation, "1.21.4");
  EXPECT_EQ(read_file(file()), R"({"installations":[{"id":"x"}]})");
  save_installations_config(file(), config);
  bool kept = false;
  // The end of the kept file's name is not fixed here, so it is found by its beginning and
  // recognised by its content.
  for (const auto& entry : fs::directory_iterator(root_.path())) {
    if (entry.path().filename().string().starts_with("installations.json.corrupt-")) {
      kept = read_file(entry.path()) == R"({"installations":[{"id":"x"}]})";
    }
  }
  EXPECT_TRUE(kept);
  EXPECT_EQ(read_file(file()), serde::to_json(config));
}

// A readable file is not corrected: a current id that matches no installation stays, no default is
// added and no folder is made.
TEST_F(InstallationsFileTest, ALoadedFileIsTakenAsItStands) {
  write_file(file(), R"({"installations":[],"current_installation":"gone"})");
  const InstallationConfiguration config = load_installations_config(file(), service_);
  EXPECT_TRUE(config.installations.empty());
  EXPECT_EQ(config.current_installation, "gone");
  EXPECT_FALSE(fs::exists(installations()));
}

}  // namespace
}  // namespace fernwick::installations::registry
