#include "archive/archive_contents.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "support/files.h"
#include "support/zip_builder.h"

namespace fernwick::archive {
namespace {

namespace fs = std::filesystem;
using Kind = test::ZipMember::Kind;

class ArchiveContentsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::write_zip(zip_, {{"META-INF/", "", Kind::Directory},
                           {"META-INF/MANIFEST.MF", "Manifest-Version: 1.0\n"},
                           {"install_profile.json", R"({"x":1})"},
                           {"zeros.bin", std::string(4u << 20, '\0')},
                           {"lnk", "install_profile.json", Kind::Symlink}});
  }

  test::TempFolder sandbox_{"contents"};
  fs::path zip_ = sandbox_ / "in.jar";
};

TEST_F(ArchiveContentsTest, ListsEntriesInArchiveOrderWithTheirKinds) {
  auto entries = list_entries(zip_);

  ASSERT_TRUE(entries) << entries.error().what();
  ASSERT_EQ(entries->size(), 5u);
  EXPECT_EQ((*entries)[0].name, "META-INF/");
  EXPECT_EQ((*entries)[0].kind, EntryKind::Directory);
  EXPECT_EQ((*entries)[1].name, "META-INF/MANIFEST.MF");
  EXPECT_EQ((*entries)[1].kind, EntryKind::File);
  EXPECT_EQ((*entries)[3].size, std::optional<std::uint64_t>(4u << 20));
  EXPECT_EQ((*entries)[4].kind, EntryKind::Link);
}

TEST_F(ArchiveContentsTest, ReadsOneEntryByExactNameWithinTheCap) {
  auto found = read_entry(zip_, "install_profile.json", 1024);
  auto missing = read_entry(zip_, "INSTALL_PROFILE.JSON", 1024);
  auto link = read_entry(zip_, "lnk", 1024);

  ASSERT_TRUE(found && missing && link);
  EXPECT_EQ(*found, std::optional<std::string>(R"({"x":1})"));
  EXPECT_EQ(*missing, std::nullopt);
  EXPECT_EQ(*link, std::nullopt);  // a link is no file to read
}

TEST_F(ArchiveContentsTest, AnEntryInflatingPastTheCapFails) {
  auto read = read_entry(zip_, "zeros.bin", 1u << 20);

  ASSERT_FALSE(read);
  EXPECT_EQ(std::string(read.error().what()),
            "Entry zeros.bin of " + zip_.string() + " is larger than 1048576 bytes");
}

}  // namespace
}  // namespace fernwick::archive
