#include "content/search/install_journal.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "content/providers/content_install.h"
#include "core/error.h"
#include "installations/content/content_cache.h"
#include "installations/content/content_kind.h"
#include "platform/known_folders.h"
#include "serde/json.h"
#include "support/fakes/content_world.h"
#include "support/files.h"

namespace fernwick::content::search {
namespace {

namespace fs = std::filesystem;

class InstallJournalTest : public test::ContentWorldTest {
 protected:
  // The project's files by name, with the version their records name ("-" for none).
  std::map<std::string, std::string> project_files() const {
    std::map<std::string, std::string> found;
    const auto cache = installations::content::load_cache(mods(), installations::content::kMods);
    for (const auto& entry : fs::directory_iterator(mods())) {
      const auto name = entry.path().filename().string();
      if (name.starts_with(".")) continue;
      const auto record = cache.find(name);
      found[name] =
          record != cache.end() && record->second.version_id ? *record->second.version_id : "-";
    }
    return found;
  }

  // The mods folder holding only lithium-1.jar, installed from Modrinth at v1.
  void seed_lithium_1() const {
    fs::remove_all(mods());
    test::write_file(mods() / "lithium-1.jar", "jar of lithium 1");
    providers::record_content_origin(
        mods(), {.file_name = "lithium-1.jar",
                 .origin = {.project_id = "lith", .source = "modrinth", .version_id = "v1"}});
  }

  InstallJournal journal(std::uint64_t size) const {
    return {.installation_id = "inst",
            .content_type = "mods",
            .folder = mods().string(),
            .source = "modrinth",
            .project_id = "lith",
            .file_name = "lithium-2.jar",
            .size = size,
            .version_id = "v2",
            .version = "0.2.0"};
  }
};

// What a killed launcher left, as the next start finds it: the journal of an update from
// lithium-1.jar to lithium-2.jar, and the new file in one state or another.
TEST_F(InstallJournalTest, TheStartFinishesAnInstallWhoseFileIsWholeAndForgetsTheRest) {
  const auto old_only = std::map<std::string, std::string>{{"lithium-1.jar", "v1"}};
  const auto both =
      std::map<std::string, std::string>{{"lithium-1.jar", "v1"}, {"lithium-2.jar", "-"}};
  const auto finished = std::map<std::string, std::string>{{"lithium-2.jar", "v2"}};
  auto elsewhere = journal(5);
  elsewhere.folder = (game_dir() / "other" / "mods").string();
  auto unknown = journal(5);
  unknown.installation_id = "gone";
  auto climbing = journal(5);
  climbing.file_name = "../options.txt";
  const struct {
    const char* what;
    std::string journal_text;
    std::optional<std::string> new_bytes;
    std::map<std::string, std::string> after;
  } cases[] = {
      {"the new file whole", serde::to_json(journal(5)), "12345", finished},
      {"no size published, a file there", serde::to_json(journal(0)), "1", finished},
      {"the new file not placed", serde::to_json(journal(5)), std::nullopt, old_only},
      {"the new file cut short", serde::to_json(journal(10)), "12345", both},
      {"an empty file, no size published", serde::to_json(journal(0)), "", both},
      {"another folder than the installation's", serde::to_json(elsewhere), "12345", both},
      {"an installation no longer listed", serde::to_json(unknown), "12345", both},
      {"a name that leaves the folder", serde::to_json(climbing), "12345", both},
      {"a journal that does not read", R"({"installation_id":)", "12345", both},
  };
  const fs::path file = install_journal_path(mods(), "lith");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    seed_lithium_1();
    test::write_file(game_dir() / "options.txt", "fov:70");
    if (c.new_bytes) test::write_file(mods() / "lithium-2.jar", *c.new_bytes);
    test::write_file(file, c.journal_text);

    finish_installs_cut_short();
    EXPECT_EQ(project_files(), c.after);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(test::read_file(game_dir() / "options.txt"), "fov:70");
  }
  EXPECT_TRUE(fs::is_empty(file.parent_path()));
}

// A journal is written only as one the start reads whole: what merely describes the file is left
// out, the longest first, until it fits; one that still would not is refused before the install
// places anything.
TEST_F(InstallJournalTest, EveryJournalWrittenIsOneTheStartSettles) {
  const std::string two_mib(2u << 20, 'a');
  const std::string most_of_a_mib(700u << 10, 'w');
  const struct {
    const char* what;
    InstallJournal journal;
    std::optional<std::string> authors;  ///< as the record has them once settled
    std::optional<std::string> website_url;
  } cases[] = {
      {"a short author", [&] {
         auto j = journal(5);
         j.author = "CaffeineMC";
         j.website_url = "https://example.org";
         return j;
       }(),
       "CaffeineMC", "https://example.org"},
      {"an author of 2 MiB", [&] {
         auto j = journal(5);
         j.author = two_mib;
         j.website_url = "https://example.org";
         return j;
       }(),
       std::nullopt, "https://example.org"},
      {"two long values that fit only one at a time", [&] {
         auto j = journal(5);
         j.author = most_of_a_mib + "longer";
         j.website_url = most_of_a_mib;
         return j;
       }(),
       std::nullopt, most_of_a_mib},
  };
  const fs::path file = install_journal_path(mods(), "lith");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    seed_lithium_1();
    write_install_journal(file, c.journal);
    test::write_file(mods() / "lithium-2.jar", "12345");

    finish_installs_cut_short();
    EXPECT_EQ(project_files(), (std::map<std::string, std::string>{{"lithium-2.jar", "v2"}}));
    EXPECT_FALSE(fs::exists(file));
    const auto cache = installations::content::load_cache(mods(), installations::content::kMods);
    ASSERT_TRUE(cache.contains("lithium-2.jar"));
    EXPECT_EQ(cache.at("lithium-2.jar").authors, c.authors);
    EXPECT_EQ(cache.at("lithium-2.jar").website_url, c.website_url);
  }

  // What the start needs cannot be left out: such a journal is refused and none is written.
  auto unsettled = journal(5);
  unsettled.version_id = two_mib;
  EXPECT_THROW(write_install_journal(file, unsettled), Error);
  EXPECT_FALSE(fs::exists(file));
}

}  // namespace
}  // namespace fernwick::content::search
