/*
 * Exercises the operations that change the skin library: adding, updating, copying, replacing,
 * capes and deletion. Each one is called as a user would cause it, and the result is then read
 * from two sides, the index for entries and their order and the directory for the image files. The
 * two must agree after a success as well as after a failure. The last tests cover a save of the
 * index that runs out of room and several threads adding at once.
 */
#include "skins/library/skin_library.h"

#include <sys/resource.h>

#include <csignal>

#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <thread>

#include "skins/library/library_error.h"
#include "skins/library/library_paths.h"
#include "skins/library/skin_index.h"
#include "support/files.h"
#include "support/png_pictures.h"
#include "support/temp_home.h"

namespace fernwick::skins::library {
namespace {

namespace fs = std::filesystem;

class SkinLibraryTest : public test::SettingsHomeTest {
 protected:
  fs::path library() const { return game() / "launcher_skins"; }

  // Catches Error rather than LibraryError alone, because some texts expected below come from file
  // operations.
  static std::string failure(const std::function<void()>& change) {
    try {
      change();
    } catch (const Error& error) {
      return error.what();
    }
    return "(no failure)";
  }

  // Stands in for a file the user picked: it lies in the home directory, outside the library, and
  // its path is returned.
  std::string chosen(const std::string& name, const std::string& bytes) {
    test::write_file(home() / name, bytes);
    return (home() / name).string();
  }

  // Goes through the index on disk, so a change that was only made in memory would not show.
  std::vector<std::string> names() const {
    std::vector<std::string> found;
    for (const auto& e : load_skin_index()) found.push_back(e.name + "/" + e.variant);
    return found;
  }

  const std::string skin_ = test::png_file(test::skin_picture(64, 64));
  const std::string legacy_ = test::png_file(test::skin_picture(64, 32));
  const std::string cape_ = test::png_file(test::cape_picture(64, 32));
};

TEST_F(SkinLibraryTest, NewEntriesGetAnIdANameAndAVariant) {
  const SavedSkin first = save_skin_to_library("  Alex  ", "slim", skin_);
  EXPECT_TRUE(std::regex_match(
      first.id, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")));
  EXPECT_EQ(test::read_file(library() / (first.id + ".png")), skin_);
  // Only the exact text "slim" gives the slim variant; "Slim", "SLIM" and an empty text all become
  // classic.
  save_skin_to_library("", "Slim", legacy_);
  save_skin_to_library("Bob", "", skin_);
  // Space, tab and the ideographic space U+3000 are all trimmed, which leaves no name. The default
  // takes the entry's position: with three entries present this one is number 4.
  save_skin_to_library(" \t\u3000", "SLIM", skin_);
  EXPECT_EQ(names(), (std::vector<std::string>{"Alex/slim", "Скин 2/classic", "Bob/classic",
                                               "Скин 4/classic"}));
  // The picture is refused before an entry is made, so the count stays at four.
  EXPECT_EQ(failure([&] { save_skin_to_library("x", "slim", "GIF89a"); }), "Файл не является PNG");
  EXPECT_EQ(load_skin_index().size(), 4u);
}

TEST_F(SkinLibraryTest, ChangesKeepTheirPlaceAndTheirFiles) {
  const SavedSkin a = save_skin_to_library("A", "slim", skin_);
  const SavedSkin b = save_skin_to_library("B", "classic", skin_);
  // A name that is blank after trimming keeps the old one, while the variant is still changed.
  EXPECT_EQ(update_skin(a.id, "  ", "classic").name, "A");
  const SavedSkin renamed = update_skin(a.id, " Renamed ", "slim");
  EXPECT_EQ(renamed.name, "Renamed");
  EXPECT_EQ(failure([&] { update_skin("nobody", "x", "slim"); }), "Скин не найден");
  EXPECT_EQ(names(), (std::vector<std::string>{"Renamed/slim", "B/classic"}));

  set_skin_cape(b.id, chosen("cape.png", cape_));
  EXPECT_TRUE(load_skin_index()[1].has_cape);
  // Replaces the image only; the cape set just before is still there for the copy to take along.
  replace_skin_image(b.id, chosen("legacy.png", legacy_));
  EXPECT_EQ(test::read_file(saved_skin_path(b.id)), legacy_);
  const SavedSkin copy = duplicate_skin(b.id);
  EXPECT_EQ(copy.name, "B (копия)");
  EXPECT_TRUE(copy.has_cape);
  EXPECT_EQ(test::read_file(saved_skin_cape_path(copy.id)), cape_);
  // The suffix is added again for a copy of a copy, with no attempt to number them.
  EXPECT_EQ(duplicate_skin(copy.id).name, "B (копия) (копия)");
  EXPECT_FALSE(duplicate_skin(a.id).has_cape);

  clear_skin_cape(b.id);
  // Clearing or deleting by an unknown id does nothing, whereas an update of one fails.
  clear_skin_cape("nobody");
  EXPECT_FALSE(load_skin_index()[1].has_cape);
  delete_skin(copy.id);
  delete_skin("nobody");
  EXPECT_FALSE(fs::exists(saved_skin_path(copy.id)));
  EXPECT_FALSE(fs::exists(saved_skin_cape_path(copy.id)));
  // Copies go to the end of the list, so after the first copy is deleted its own copy stands
  // third, followed by the copy of "a".
  EXPECT_EQ(names(),
            (std::vector<std::string>{"Renamed/slim", "B/classic", "B (копия) (копия)/classic",
                                      "Renamed (копия)/slim"}));
}

TEST_F(SkinLibraryTest, ReplacementsAreCheckedBeforeAnythingIsWritten) {
  const SavedSkin a = save_skin_to_library("A", "slim", skin_);
  // The unknown id is reported even though its file is missing too, so the entry is looked up
  // before the file is read. /dev/zero is no regular file and would never end. The big file is one
  // byte over 4 MiB, 4194305 bytes, and fails on its size before its content is looked at.
  const struct {
    std::string id;
    std::string path;
    bool cape;
    std::string error;
  } cases[] = {
      {"nobody", (home() / "missing.png").string(), false, "Скин не найден"},
      {a.id, (home() / "missing.png").string(), false, "No such file or directory (os error 2)"},
      {a.id, "/dev/zero", true, "Invalid argument (os error 22)"},
      {a.id, chosen("big.png", std::string((4u << 20) + 1, 'x')), false,
       "File too large (os error 27)"},
      {a.id, chosen("wide.png", test::png_file(test::skin_picture(64, 48))), false,
       "Скин должен быть 64×64 или 64×32 пикселя (получено 64×48)"},
      {a.id, chosen("square.png", skin_), true, "skins.error.capeShape"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(
        failure([&] { c.cape ? set_skin_cape(c.id, c.path) : replace_skin_image(c.id, c.path); }),
        c.error)
        << c.path;
  }
  // After all six refusals the first image is unchanged and no cape file has appeared.
  EXPECT_EQ(test::read_file(saved_skin_path(a.id)), skin_);
  EXPECT_FALSE(fs::exists(saved_skin_cape_path(a.id)));
}

// A failed save of the index takes back the image written for the new entry. The save fails
// for want of room: the process may write no file larger than the index it reads.
TEST_F(SkinLibraryTest, AFailedIndexSaveLeavesNoImageBehind) {
  std::vector<SavedSkin> many;
  for (int i = 0; i < 2000; ++i) many.push_back({"entry-" + std::to_string(i), "n", "classic"});
  {
    // The lock is held for this block only, since save_skin_to_library further down takes it
    // itself.
    const auto lock = lock_library();
    save_skin_index(many);
  }
  const auto index_size = fs::file_size(library() / "index.json");
  // Half the index must leave room for the image. With the index over eight images long, the limit
  // is over four, so the image is written and only the index fails.
  ASSERT_GT(index_size, 8 * skin_.size());
  ::signal(SIGXFSZ, SIG_IGN);
  rlimit before{};
  ::getrlimit(RLIMIT_FSIZE, &before);
  // A write past the soft limit raises SIGXFSZ, which by default ends the process; with the signal
  // ignored the write fails with an error instead. The hard limit is left alone, so the old soft
  // limit can be set again.
  rlimit small = before;
  small.rlim_cur = index_size / 2;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // The limit holds for the whole process, so it covers this one call and is lifted before the
  // expectations run.
  const std::string text = failure([&] { save_skin_to_library("B", "slim", skin_); });
  ::setrlimit(RLIMIT_FSIZE, &before);
  EXPECT_TRUE(text.starts_with("Failed to write ")) << text;
  EXPECT_TRUE(text.ends_with("File too large")) << text;
  // The 2000 entries were saved without images, so a single PNG here could only be the one written
  // for the failed entry.
  std::size_t pngs = 0;
  for (const auto& e : fs::directory_iterator(library())) pngs += e.path().extension() == ".png";
  EXPECT_EQ(pngs, 0u);
  EXPECT_EQ(load_skin_index().size(), 2000u);
}

// Every change holds the library's lock from load to save: none is lost.
TEST_F(SkinLibraryTest, ConcurrentAddsKeepEveryEntry) {
  std::vector<std::thread> adders;
  for (int i = 0; i < 8; ++i) {
    // The number i is captured by value because the loop goes on changing it while the threads
    // run. Names run from 0 to 4, 10 to 14 and so on up to 74, so no two adds share one.
    adders.emplace_back([&, i] {
      for (int n = 0; n < 5; ++n)
        save_skin_to_library(std::to_string(i * 10 + n), "classic", skin_);
    });
  }
  for (auto& adder : adders) adder.join();
  EXPECT_EQ(load_skin_index().size(), 40u);
}

}  // namespace
}  // namespace fernwick::skins::library
