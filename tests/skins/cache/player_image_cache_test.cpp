/*
 * Checks the on-disk cache of player images: how old a file may be, which files are accepted as
 * images, how they are stored and which names are allowed. Reading comes in two strengths, one
 * that wants a fresh file and one that takes any age, and both insist on a regular file with PNG
 * content. Storing reports failures to the log and does not throw.
 */
#include "skins/cache/player_image_cache.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <functional>

#include "support/files.h"
#include "support/log_capture.h"
#include "support/temp_home.h"
#include "util/file/file_name.h"

namespace fernwick::skins::cache {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The eight-byte PNG signature followed by arbitrary text: the readers accept this, so they look
// at the signature and do not decode the image.
const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + "rest";

TEST(IsFresh, CountsWholeSecondsAndRefusesTheFuture) {
  const fs::file_time_type now = fs::file_time_type::clock::now();
  EXPECT_TRUE(is_fresh(now, now));
  EXPECT_TRUE(is_fresh(now - 86'399s, now));
  // An age of 86,399.9 seconds is cut to 86,399 whole seconds and stays under the limit of 86,400,
  // one day; at exactly 86,400 the file is stale.
  EXPECT_TRUE(is_fresh(now - 86'399'900ms, now));
  EXPECT_FALSE(is_fresh(now - 86'400s, now));
  EXPECT_FALSE(is_fresh(now - 1000h, now));
  // A time ahead of the clock is refused, or a file with a wrong date could count as fresh for far
  // too long.
  EXPECT_FALSE(is_fresh(now + 1s, now));
}

class ImageCacheTest : public test::TempHomeTest {
 protected:
  fs::path file(const std::string& name) { return heads_dir() / name; }
};

TEST_F(ImageCacheTest, ServesOnlyReadablePngFilesAndFreshOnesFirst) {
  test::write_file(file("fresh_64.png"), kPng);
  test::write_file(file("old_64.png"), kPng);
  fs::last_write_time(file("old_64.png"), fs::file_time_type::clock::now() - 86'401s);
  test::write_file(file("future_64.png"), kPng);
  fs::last_write_time(file("future_64.png"), fs::file_time_type::clock::now() + 1h);
  test::write_file(file("html_64.png"), "<html>not found</html>");
  fs::create_directories(file("folder_64.png"));
  // Opening a pipe for reading normally blocks until a writer appears, so a reader that did not
  // guard against it would hang this test.
  ASSERT_EQ(::mkfifo(file("pipe_64.png").c_str(), 0600), 0);

  EXPECT_EQ(read_fresh_image(file("fresh_64.png")), kPng);
  // Age alone rules these out: the fresh read gives nothing while the read of any age still
  // returns the image.
  for (const char* stale : {"old_64.png", "future_64.png"}) {
    EXPECT_EQ(read_fresh_image(file(stale)), std::nullopt) << stale;
    EXPECT_EQ(read_any_image(file(stale)), kPng) << stale;
  }
  for (const char* refused : {"html_64.png", "folder_64.png", "pipe_64.png", "missing_64.png"}) {
    EXPECT_EQ(read_fresh_image(file(refused)), std::nullopt) << refused;
    EXPECT_EQ(read_any_image(file(refused)), std::nullopt) << refused;
  }
}

TEST_F(ImageCacheTest, StoresThroughATemporaryFileAndLogsFailures) {
  test::LogCapture log;
  store_image(file("a_64.png"), kPng, {.log_target = "skins", .what = "player head"});
  EXPECT_EQ(test::read_file(file("a_64.png")), kPng);
  // Exactly one entry means that no temporary file stays behind next to the stored image.
  EXPECT_EQ(std::distance(fs::directory_iterator(heads_dir()), fs::directory_iterator()), 1);

  // The cache folder is a file: nothing can be stored, and the image is still answered.
  fs::remove_all(heads_dir());
  test::write_file(heads_dir(), "in the way");
  store_image(file("b_64.png"), kPng, {.log_target = "api::skin", .what = "account head"});
  store_image(file("c_64.png"), kPng,
              {.log_target = "skins", .what = "skin texture", .write_without_folder = true});
  std::vector<std::string> texts;
  for (const auto& record : log.records()) texts.push_back(record.target + " " + record.text);
  // The first store stops when the folder cannot be made and logs once. The second, with
  // write_without_folder, goes on to try the write and logs that failure too: 1 + 2 = 3.
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_TRUE(texts[0].starts_with("Fernwick::api::skin account head: create dir failed: "));
  EXPECT_TRUE(texts[1].starts_with("Fernwick::skins skin texture: create dir failed: "));
  EXPECT_TRUE(texts[2].starts_with("Fernwick::skins skin texture: cache write failed: "));
}

TEST(CheckCacheName, RefusesWhatCouldLeaveTheFolder) {
  for (const std::string& name :
       std::vector<std::string>{".", "..", "a/b", "a\\b", "c:x", std::string("a\0b", 3)}) {
    EXPECT_THROW(check_cache_name(name), util::file::FileNameError) << name;
  }
  // Dots are refused only as the whole names . and .., which mean folders; three dots or dots
  // inside a name are ordinary, and an empty name passes as well.
  for (const char* name : {"", "...", "a..b", "0123456789abcdef", "Steve"}) {
    EXPECT_NO_THROW(check_cache_name(name)) << name;
  }
}

}  // namespace
}  // namespace fernwick::skins::cache
