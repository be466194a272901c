#include "core/log_file_sink.h"

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <spdlog/logger.h>
#include <spdlog/pattern_formatter.h>

#include "core/error.h"
#include "support/files.h"

namespace fernwick::log {
namespace {

namespace fs = std::filesystem;

class LogFileSinkTest : public ::testing::Test {
 protected:
  fs::path file() const { return folder_ / "Fernwick.log"; }

  void write_existing(std::size_t bytes) const {
    std::ofstream(file(), std::ios::binary) << std::string(bytes, 'o');
  }

  // Each record is exactly its text plus a line feed, so sizes are easy to reason about.
  std::shared_ptr<spdlog::logger> open_logger(std::uint64_t limit) const {
    auto sink = std::make_shared<LogFileSink>(file(), limit);
    sink->set_formatter(std::make_unique<spdlog::pattern_formatter>("%v"));
    return std::make_shared<spdlog::logger>("t", sink);
  }

  std::string contents() const { return test::read_file(file()); }

  test::TempFolder temp_{"fw-logsink"};
  fs::path folder_ = temp_.path();
};

TEST_F(LogFileSinkTest, ReplacesTheFileWhenARecordWouldPassTheLimit) {
  struct Case {
    std::size_t existing;
    std::size_t record;  // including its line feed
    bool replaced;
  };
  const Case cases[] = {
      {39990, 10, false},  // ends exactly at the limit
      {39990, 11, true},   // one byte over
      {40000, 1, true},    // already full
      {0, 50000, false},   // an empty file takes an oversized record whole
  };
  for (const auto& c : cases) {
    write_existing(c.existing);
    const std::string text(c.record - 1, 'r');
    open_logger(40000)->info(text);
    const std::string expected =
        c.replaced ? text + "\n" : std::string(c.existing, 'o') + text + "\n";
    EXPECT_EQ(contents(), expected) << "existing " << c.existing << ", record " << c.record;
  }
}

TEST_F(LogFileSinkTest, LongRunStaysUnderTheLimitInOneFile) {
  auto log = open_logger(40000);
  for (int i = 0; i < 2000; ++i) {
    log->info("record {:04} {}", i, std::string(90, 'x'));
    ASSERT_LE(fs::file_size(file()), 40000u) << "after record " << i;
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
  // The newest record is always kept.
  EXPECT_NE(contents().find("record 1999"), std::string::npos);
}

TEST_F(LogFileSinkTest, LostFolderDropsRecordsUntilItIsBack) {
  auto log = open_logger(100);
  log->info(std::string(59, 'a'));
  fs::remove_all(folder_);
  log->info(std::string(59, 'b'));  // needs a new file, which cannot be made now
  log->info(std::string(59, 'c'));
  fs::create_directories(folder_);
  log->info(std::string(59, 'd'));
  EXPECT_EQ(contents(), std::string(59, 'd') + "\n");
}

TEST_F(LogFileSinkTest, OpeningInAMissingFolderFailsWithTheFileName) {
  try {
    LogFileSink sink(folder_ / "missing" / "Fernwick.log", 40000);
    FAIL() << "expected an error";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find("Failed to open log file"), std::string::npos);
    EXPECT_NE(std::string(e.what()).find("missing/Fernwick.log"), std::string::npos);
  }
}

}  // namespace
}  // namespace fernwick::log
