/*
 * Checks how the library's index is written, read back, rebuilt and located, with a temporary home
 * as its place on disk. Tests put files straight into the library directory, call the index
 * functions and compare a one-line listing of the entries. Saves, and loads meant for a change,
 * are made with the library lock held, while the plain load is called without it. What went wrong
 * on a load shows in the captured log, filtered down to the library's own target.
 */
#include "skins/library/skin_index.h"

#include <gtest/gtest.h>

#include "settings/common_config.h"
#include "skins/library/library_error.h"
#include "skins/library/library_paths.h"
#include "support/files.h"
#include "support/log_capture.h"
#include "support/temp_home.h"

namespace fernwick::skins::library {
namespace {

namespace fs = std::filesystem;

class SkinIndexTest : public test::SettingsHomeTest {
 protected:
  // The library's own records, without those of the settings' first load.
  static std::vector<test::LogRecord> library_log(const test::LogCapture& log) {
    std::vector<test::LogRecord> kept;
    for (const auto& record : log.records()) {
      if (record.target == "Fernwick::profile::skin_library") kept.push_back(record);
    }
    return kept;
  }

  fs::path library() const { return game() / "launcher_skins"; }
  fs::path index() const { return library() / "index.json"; }

  // Each entry ends with a space, so expected listings do too, and an empty library gives an empty
  // string.
  static std::string listed(const std::vector<SavedSkin>& entries) {
    std::string text;
    for (const auto& e : entries)
      text += e.id + "|" + e.name + "|" + e.variant + "|" + (e.has_cape ? "cape" : "-") + " ";
    return text;
  }
};

TEST_F(SkinIndexTest, AMissingIndexIsAnEmptyLibraryAndNothingIsCreated) {
  // The capture has to exist before the load, as it is what shows that a missing index is no cause
  // for a record.
  test::LogCapture log;
  EXPECT_TRUE(load_skin_index().empty());
  EXPECT_FALSE(fs::exists(library()));
  EXPECT_TRUE(library_log(log).empty());
}

TEST_F(SkinIndexTest, WrittenPrettyInOrderAndCapesFollowTheFiles) {
  const auto lock = lock_library();
  // Entry "a" is saved with has_cape true though it has no cape file. The flag is written as
  // given, but the read below reports no cape for it.
  save_skin_index({{"a", "Первый", "slim", true}, {"b", "Second", "classic", false}});
  EXPECT_EQ(test::read_file(index()),
            "[\n  {\n    \"id\": \"a\",\n    \"name\": \"Первый\",\n    \"variant\": \"slim\",\n"
            "    \"has_cape\": true\n  },\n  {\n    \"id\": \"b\",\n    \"name\": \"Second\",\n"
            "    \"variant\": \"classic\",\n    \"has_cape\": false\n  }\n]");
  // has_cape is never taken from the file.
  test::write_file(library() / "b.cape.png", "cape");
  // The new file b.cape.png turns the flag on for "b" although the index says false.
  EXPECT_EQ(listed(read_skin_index().entries), "a|Первый|slim|- b|Second|classic|cape ");
  save_skin_index({});
  EXPECT_EQ(test::read_file(index()), "[]");
  // Keys in any order, unknown keys skipped, has_cape optional.
  test::write_file(index(), R"([{"variant":"x","extra":{},"name":"n","id":"c"}])");
  EXPECT_EQ(listed(read_skin_index().entries), "c|n|x|- ");
}

// An index that does not read is kept under a name no later failure replaces, and the library
// comes back from the skin files that are there.
TEST_F(SkinIndexTest, ACorruptIndexIsKeptAsideAndTheLibraryRebuiltFromItsFiles) {
  test::LogCapture log;
  test::write_file(library() / "one.png", "png");
  test::write_file(library() / "two.png", "png");
  test::write_file(library() / "two.cape.png", "png");
  test::write_file(library() / "x.cape.png", "png");
  test::write_file(library() / "notes.txt", "text");
  // An hour older than one.png, so "two" must come first: rebuilt entries go by the time of their
  // files, oldest first, and not by name. The cape x.cape.png has no x.png beside it and makes no
  // entry, nor does notes.txt.
  fs::last_write_time(library() / "two.png",
                      fs::file_time_type::clock::now() - std::chrono::hours(1));
  // Three ways not to read: an object in place of the list, an entry without its variant, and an
  // entry with the key id twice. Each finds the earlier backup names taken and moves on to the
  // next number.
  const struct {
    std::string content;
    std::string kept_as;
  } corrupt[] = {
      {R"({"not":"a list"})", "index.json.corrupt"},
      {R"([{"id":"a","name":"n"}])", "index.json.corrupt-1"},
      {R"([{"id":"a","name":"n","variant":"slim","id":"b"}])", "index.json.corrupt-2"},
  };
  for (const auto& c : corrupt) {
    test::write_file(index(), c.content);
    // Names and variants are lost with the index, so the id serves as the name and the variant
    // becomes classic.
    EXPECT_EQ(listed(load_skin_index()), "two|two|classic|cape one|one|classic|- ");
    EXPECT_EQ(test::read_file(library() / c.kept_as), c.content);
    // The rebuilt library is saved at once: the next read finds it.
    EXPECT_EQ(listed(load_skin_index()), "two|two|classic|cape one|one|classic|- ");
  }
  const auto records = library_log(log);
  ASSERT_FALSE(records.empty());
  EXPECT_EQ(records[0].text,
            "skin index parse failed: invalid type: map, expected a sequence at line 1 column 0; "
            "backing up corrupt index.json");
}

// An index that is there but cannot be read is never written over by a change.
TEST_F(SkinIndexTest, AnUnreadableIndexRefusesChanges) {
  test::LogCapture log;
  // A directory in the index's place exists but cannot be read as a file, which gives error 21.
  fs::create_directories(index());
  // The plain load turns the read error into an empty list and a log record; only the load for a
  // change throws it. Saving that empty list would drop the real entries.
  EXPECT_TRUE(load_skin_index().empty());
  const auto lock = lock_library();
  try {
    load_index_for_change();
    ADD_FAILURE() << "a change could go ahead";
  } catch (const LibraryError& error) {
    EXPECT_STREQ(error.what(), "Is a directory (os error 21)");
  }
  ASSERT_FALSE(library_log(log).empty());
  EXPECT_EQ(library_log(log)[0].text, "skin index read failed: Is a directory (os error 21)");
}

TEST_F(SkinIndexTest, TheLibraryFollowsTheConfiguredGamePath) {
  const fs::path games = home() / "games";
  settings::COMMON_CONFIG->with([&](settings::CommonConfiguration& c) {
    c.minecraft_settings.default_game_path = games.string();
  });
  EXPECT_EQ(skin_library_dir(), games / "launcher_skins");
  EXPECT_EQ(saved_skin_cape_path("a"), games / "launcher_skins" / "a.cape.png");
  // An id becomes part of a file name, so an empty one, dots alone, either kind of slash and a
  // colon are refused before a path is handed out.
  for (const char* id : {"", ".", "..", "a/b", "a\\b", "c:x"}) {
    EXPECT_THROW(saved_skin_path(id), LibraryError) << id;
  }
}

}  // namespace
}  // namespace fernwick::skins::library
