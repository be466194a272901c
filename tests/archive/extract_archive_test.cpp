#include "archive/extract_archive.h"

#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "support/files.h"
#include "support/zip_builder.h"

namespace fernwick::archive {
namespace {

namespace fs = std::filesystem;
using test::ZipMember;
using Kind = ZipMember::Kind;

// Every path below `root`, relative and generic, so a stray write anywhere shows.
std::set<std::string> relative_paths(const fs::path& root) {
  std::set<std::string> found;
  for (const auto& item : fs::recursive_directory_iterator(root)) {
    found.insert(fs::relative(item.path(), root).generic_string());
  }
  return found;
}

class ExtractArchiveTest : public ::testing::Test {
 protected:
  test::TempFolder sandbox_{"extract"};
  fs::path zip_ = sandbox_ / "in.zip";
  fs::path target_ = sandbox_ / "out";
};

TEST_F(ExtractArchiveTest, HostileEntriesAreRefusedAndReportedWhileGoodOnesLand) {
  const std::string bomb(8u << 20, '\0');  // inflates from a few KiB to 8 MiB
  test::write_zip(zip_, {
                            {"good/a.txt", "alpha"},
                            {"/abs/evil.txt", "x"},
                            {"../up.txt", "x"},
                            {"good/../../up2.txt", "x"},
                            {"link", "/etc", Kind::Symlink},
                            {"nulX../../evil.txt", "x"},
                            {"C:\\evil.txt", "x"},
                            {"bomb.bin", bomb},
                            {"good/b.txt", "beta"},
                        });
  // The ZIP reader ends a stored name at its first NUL, so this entry reaches the guard as "nul":
  // the part after the NUL can never steer where it lands.
  test::patch_bytes(zip_, "nulX", std::string("nul\0", 4));

  auto report = extract_archive(zip_, target_, {.max_entry_size = 1u << 20});

  ASSERT_TRUE(report) << report.error().what();
  std::vector<std::pair<std::string, Refusal>> refused;
  for (const auto& entry : report->refused) refused.emplace_back(entry.name, entry.reason);
  const std::vector<std::pair<std::string, Refusal>> expected = {
      {"/abs/evil.txt", Refusal::AbsolutePath},
      {"../up.txt", Refusal::ParentComponent},
      {"good/../../up2.txt", Refusal::ParentComponent},
      {"link", Refusal::Link},
      {"C:/evil.txt", Refusal::AbsolutePath},  // the reader turns "\\" into "/"
      {"bomb.bin", Refusal::OverLimit},
  };
  EXPECT_EQ(refused, expected);
  EXPECT_EQ(relative_paths(sandbox_.path()),
            (std::set<std::string>{"in.zip", "out", "out/good", "out/good/a.txt", "out/good/b.txt",
                                   "out/nul"}));
  EXPECT_EQ(test::read_file(target_ / "good" / "b.txt"), "beta");
}

TEST_F(ExtractArchiveTest, ALinkAlreadyInTheTargetIsNotWrittenThrough) {
  test::TempFolder outside("outside");
  fs::create_directories(target_);
  fs::create_directory_symlink(outside.path(), target_ / "dir");
  test::write_zip(zip_,
                  {{"dir/x.txt", "x"}, {"dir/sub/", "", Kind::Directory}, {"fine.txt", "ok"}});

  auto report = extract_archive(zip_, target_);

  ASSERT_TRUE(report);
  ASSERT_EQ(report->refused.size(), 2u);
  EXPECT_EQ(report->refused[0].reason, Refusal::EscapesTarget);
  EXPECT_EQ(report->refused[1].reason, Refusal::EscapesTarget);
  EXPECT_TRUE(fs::is_empty(outside.path()));
  EXPECT_EQ(test::read_file(target_ / "fine.txt"), "ok");
}

TEST_F(ExtractArchiveTest, TotalCapStopsManySmallEntries) {
  test::write_zip(zip_, {{"a", std::string(600, 'a')}, {"b", std::string(600, 'b')}, {"c", "c"}});

  auto report = extract_archive(zip_, target_, {.max_total_size = 1000});

  ASSERT_TRUE(report);
  ASSERT_EQ(report->refused.size(), 1u);
  EXPECT_EQ(report->refused[0].name, "b");
  EXPECT_EQ(relative_paths(target_), (std::set<std::string>{"a", "c"}));
}

TEST_F(ExtractArchiveTest, PlacementFlattensAndKeepsExistingFiles) {
  test::write_zip(zip_, {{"linux/x64/liba.so", "new-a"},
                         {"META-INF/MANIFEST.MF", "m"},
                         {"other/libb.so", "b"},
                         {"again/libb.so", "second b"}});
  test::write_file(target_ / "liba.so", "old-a");
  ExtractOptions options;
  options.overwrite = false;
  options.place = [](const fs::path& relative) -> std::optional<fs::path> {
    if (relative.extension() != ".so") return std::nullopt;
    return relative.filename();
  };

  auto report = extract_archive(zip_, target_, options);

  ASSERT_TRUE(report);
  EXPECT_TRUE(report->refused.empty());
  EXPECT_EQ(relative_paths(target_), (std::set<std::string>{"liba.so", "libb.so"}));
  EXPECT_EQ(test::read_file(target_ / "liba.so"), "old-a");
  EXPECT_EQ(test::read_file(target_ / "libb.so"), "b");
}

TEST_F(ExtractArchiveTest, ANonArchiveFailsWithItsName) {
  test::write_file(zip_, "<html>not a jar</html>");

  auto report = extract_archive(zip_, target_);

  ASSERT_FALSE(report);
  EXPECT_NE(std::string(report.error().what()).find("Failed to open " + zip_.string() + ": "),
            std::string::npos)
      << report.error().what();
}

}  // namespace
}  // namespace fernwick::archive
