/*
 * Probes files for a readable ZIP directory and expects a plain yes or no, even for a folder or a
 * missing path. SetUp writes a good two-entry jar and keeps its bytes, from which the tests derive
 * a damaged and a shortened copy.
 */
#include "archive/probe_archive.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "support/files.h"
#include "support/run_async.h"
#include "support/zip_builder.h"

namespace fernwick::archive {
namespace {

namespace fs = std::filesystem;

class ProbeArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::write_zip(jar_, {{"META-INF/MANIFEST.MF", "Manifest-Version: 1.0\n"},
                           {"Config.class", std::string(3000, 'c')}});
    bytes_ = test::read_file(jar_);
  }

  test::TempFolder sandbox_{"probe"};
  fs::path jar_ = sandbox_ / "optifine.jar";
  std::string bytes_;
};

TEST_F(ProbeArchiveTest, AcceptsEveryArchiveWhoseDirectoryReads) {
  EXPECT_TRUE(probe_archive(jar_));

  const fs::path renamed = sandbox_ / "download.tmp";
  fs::copy_file(jar_, renamed);
  EXPECT_TRUE(probe_archive(renamed));

  // Damaged entry data with an intact directory: the probe reads no data and checks no CRC.
  std::string damaged = bytes_;
  // find returns the first match, the name in the entry's local header, because the directory with
  // its second copy comes at the end of a ZIP. The name has 12 bytes, so adding 40 lands 28 bytes
  // behind it.
  const std::size_t data = damaged.find("Config.class") + 40;
  for (std::size_t i = data; i < data + 16; ++i) damaged[i] = static_cast<char>(~damaged[i]);
  test::write_file(sandbox_ / "damaged.jar", damaged);
  EXPECT_TRUE(probe_archive(sandbox_ / "damaged.jar"));
}

TEST_F(ProbeArchiveTest, RefusesEverythingElseWithoutTouchingTheDisk) {
  // A ZIP closes with an end record of at least 22 bytes, so losing 10 leaves it incomplete.
  test::write_file(sandbox_ / "cut.jar", bytes_.substr(0, bytes_.size() - 10));
  test::write_file(sandbox_ / "empty.jar", "");
  test::write_file(sandbox_ / "page.jar", "<!DOCTYPE html><html><body>Download</body></html>");
  test::write_file(sandbox_ / "text.jar", "just some text\n");
  fs::create_directory(sandbox_ / "folder.jar");

  for (const char* name :
       {"cut.jar", "empty.jar", "page.jar", "text.jar", "folder.jar", "missing.jar"}) {
    EXPECT_FALSE(probe_archive(sandbox_ / name)) << name;
  }
  // Probing a missing path must not create it.
  EXPECT_FALSE(fs::exists(sandbox_ / "missing.jar"));
}

TEST_F(ProbeArchiveTest, LeavesTheFileFreeToReplace) {
  ASSERT_TRUE(test::run_async(is_valid_jar(jar_)));
  // Where the platform refuses to delete open files, this fails if the check still holds the jar.
  ASSERT_TRUE(fs::remove(jar_));
  test::write_file(jar_, "replaced");
  EXPECT_FALSE(test::run_async(is_valid_jar(jar_)));
}

}  // namespace
}  // namespace fernwick::archive
