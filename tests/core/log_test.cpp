/*
 * Exercises logging in three layers. The first tests build a record by hand with a fixed time and
 * run it through the formatter alone, so whole lines can be compared. The next ones attach a
 * string stream to the log and look at what the loggers send it. The last ones call init on a
 * temporary folder and compare the log file with captured standard output. Sinks belong to the log
 * as a whole rather than to one logger, so the string stream's sink must come off before the
 * stream is destroyed.
 */
#include "core/log.h"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

#include <gtest/gtest.h>
#include <spdlog/details/log_msg.h>
#include <spdlog/sinks/ostream_sink.h>

#include "support/files.h"

namespace fernwick::log {
namespace {

using namespace std::chrono_literals;

// Formats one record without a logger or sink. The message is built directly and its time
// overwritten, so the result is the same on every run and depends only on make_formatter().
std::string format_at(std::string_view target, spdlog::level::level_enum level,
                      std::string_view text) {
  spdlog::details::log_msg msg(target, level, text);
  // 2025-01-31 08:05:09 UTC
  msg.time = std::chrono::system_clock::time_point(1738310709s);
  spdlog::memory_buf_t out;
  make_formatter()->format(msg, out);
  return fmt::to_string(out);
}

TEST(LogFormatTest, RecordLayoutIsUtcWithTargetAndLevelInCapitals) {
  // A zone far from UTC makes a local-time layout visible.
  setenv("TZ", "Asia/Tokyo", 1);
  // The C library is only sure to pick up a changed TZ through tzset(). Tokyo is nine hours ahead
  // of UTC, so a local-time layout would print 17:05:09 here instead of 08:05:09.
  tzset();
  struct Case {
    spdlog::level::level_enum level;
    const char* expected;
  };
  // critical shares the name ERROR with err; the other levels each keep their own. Names are not
  // padded, so the text starts at a different column for WARN than for ERROR.
  const Case cases[] = {
      {spdlog::level::err, "[2025-01-31][08:05:09][Fernwick][ERROR] Start load launcher!\n"},
      {spdlog::level::critical, "[2025-01-31][08:05:09][Fernwick][ERROR] Start load launcher!\n"},
      {spdlog::level::warn, "[2025-01-31][08:05:09][Fernwick][WARN] Start load launcher!\n"},
      {spdlog::level::info, "[2025-01-31][08:05:09][Fernwick][INFO] Start load launcher!\n"},
      {spdlog::level::debug, "[2025-01-31][08:05:09][Fernwick][DEBUG] Start load launcher!\n"},
      {spdlog::level::trace, "[2025-01-31][08:05:09][Fernwick][TRACE] Start load launcher!\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(format_at("Fernwick", c.level, "Start load launcher!"), c.expected);
  }
  // The environment is shared by the whole process, so the zone is dropped and read again before
  // other tests run.
  unsetenv("TZ");
  tzset();
}

// A message from outside (a folder's name, a service's answer) stays on its record's one line
// and cannot steer a terminal; other text, non-ASCII included, is written as it is.
TEST(LogFormatTest, ControlCharactersOfTheMessageAreEscapedOntoItsOneLine) {
  struct Case {
    std::string_view message;
    const char* written;
  };
  const Case cases[] = {
      {"0.1\x1b[31m\nFAKE [error] forged", R"(0.1\u{1b}[31m\nFAKE [error] forged)"},
      {"a\r\tb", R"(a\r\tb)"},
      {std::string_view("nul\0here", 8), R"(nul\0here)"},
      {"\x7f\x01\x1f", R"(\u{7f}\u{1}\u{1f})"},
      {"csi \xc2\x9b" "31m, nel \xc2\x85", R"(csi \u{9b}31m, nel \u{85})"},
      {"caf\xc3\xa9 \xc2\xa0 \xe2\x80\xa8 C:\\x \"q\"", "caf\xc3\xa9 \xc2\xa0 \xe2\x80\xa8 C:\\x \"q\""},
      {"torn \xc2", "torn \xc2"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(format_at("Fernwick", spdlog::level::warn, c.message),
              std::string("[2025-01-31][08:05:09][Fernwick][WARN] ") + c.written + "\n");
  }
}

// Attaches a string stream to the log for the length of one test. The sink keeps a reference to
// out_, so out_ is declared first and outlives sink_, and TearDown must detach the sink, or the
// log would go on writing to a stream that is gone.
class CapturedLog : public ::testing::Test {
 protected:
  void SetUp() override { add_sink(sink_); }
  void TearDown() override { remove_sink(sink_); }
  std::ostringstream out_;
  std::shared_ptr<spdlog::sinks::ostream_sink_mt> sink_ =
      std::make_shared<spdlog::sinks::ostream_sink_mt>(out_);
};

TEST_F(CapturedLog, TargetIsProductNameAndModulePath) {
  // An empty module path gives the product name alone, with no trailing "::". The searches below
  // begin at "][" to skip the date and time, which vary.
  logger("").info("bare");
  logger("util::http").info("nested");
  const std::string text = out_.str();
  EXPECT_NE(text.find("][Fernwick][INFO] bare\n"), std::string::npos) << text;
  EXPECT_NE(text.find("][Fernwick::util::http][INFO] nested\n"), std::string::npos) << text;
}

TEST_F(CapturedLog, RecordsBelowInfoAreDropped) {
  auto& log = logger("core::log_test");
  log.trace("trace record");
  log.debug("debug record");
  log.info("info record");
  log.warn("warn record");
  log.error("error record");
  // Dropped records are searched for by text alone, so they would be found in any layout; kept
  // ones must also carry their level.
  const std::string text = out_.str();
  EXPECT_EQ(text.find("trace record"), std::string::npos);
  EXPECT_EQ(text.find("debug record"), std::string::npos);
  EXPECT_NE(text.find("[INFO] info record"), std::string::npos);
  EXPECT_NE(text.find("[WARN] warn record"), std::string::npos);
  EXPECT_NE(text.find("[ERROR] error record"), std::string::npos);
}

TEST(LogInitTest, RecordsGoToTheFileAndToStandardOutputAlsoFromEarlierLoggers) {
  test::TempFolder temp;
  // Taken before init and used again after it: the reference must stay valid, and the outputs init
  // adds must reach loggers already handed out.
  auto& early = logger("core::early");
  early.info("before init goes nowhere");
  init(temp / "logs");
  ::testing::internal::CaptureStdout();
  early.info("after init");
  logger("").warn("bare target");
  const std::string printed = ::testing::internal::GetCapturedStdout();
  const std::string text = test::read_file(temp / "logs" / "Fernwick.log");
  // The folder is new, so the file holds just the two records above and can be compared whole. It
  // is read while the loggers are still in use, so records must reach it without waiting for a
  // shutdown.
  EXPECT_EQ(text, printed);
  EXPECT_EQ(text.find("before init"), std::string::npos);
  EXPECT_NE(text.find("][Fernwick::core::early][INFO] after init\n"), std::string::npos) << text;
  EXPECT_NE(text.find("][Fernwick][WARN] bare target\n"), std::string::npos) << text;
}

TEST(LogInitTest, FileKeepsEarlierRecordsUntilTheNextOneWouldPass40000Bytes) {
  test::TempFolder temp;
  const auto file = temp / "logs" / "Fernwick.log";
  std::filesystem::create_directories(file.parent_path());
  // "[2025-01-31][08:05:09][Fernwick][INFO] first\n" is 45 bytes: it fills the file exactly.
  const std::string earlier(40000 - 45, 'o');
  // 39955 bytes are there already; "first" adds 45 and makes exactly 40000, which is still
  // allowed.
  std::ofstream(file, std::ios::binary) << earlier;
  init(file.parent_path());

  logger("").info("first");
  const std::string full = test::read_file(file);
  EXPECT_EQ(full.size(), 40000u);
  EXPECT_TRUE(full.starts_with(earlier));
  EXPECT_TRUE(full.ends_with("][Fernwick][INFO] first\n")) << full.substr(earlier.size());

  logger("").info("second");
  // "second" takes 46 bytes, one more than "first", and would bring the file to 40046. The file
  // therefore starts over and holds this record alone.
  const std::string fresh = test::read_file(file);
  EXPECT_EQ(fresh.size(), 46u) << fresh;
  EXPECT_TRUE(fresh.ends_with("][Fernwick][INFO] second\n")) << fresh;
  // A single entry in the folder shows that the full file was replaced, not kept under another
  // name.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(file.parent_path()),
                          std::filesystem::directory_iterator()),
            1);
}

// Something of the user's in the way of the log file leaves it untouched; the records still go
// to standard output, the first of them saying why the file is missing.
TEST(LogInitTest, AFileOrFolderInTheWayLeavesStandardOutputAsTheOnlyOutput) {
  struct Case {
    const char* what;
    // Puts the obstacle in place and returns the folder to pass to init. The lambdas capture
    // nothing, so they convert to this plain function pointer.
    std::filesystem::path (*block)(const test::TempFolder& temp);
    const char* reason;
  };
  const Case cases[] = {
      {"a folder named like the file",
       [](const test::TempFolder& temp) {
         std::filesystem::create_directories(temp / "logs" / "Fernwick.log");
         return temp / "logs";
       },
       "Failed to open log file "},
      {"a file named like the folder",
       [](const test::TempFolder& temp) {
         test::write_file(temp / "logs", "mine");
         return temp / "logs";
       },
       "Failed to create log folder "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempFolder temp;
    const auto folder = c.block(temp);
    // Takes the types of both paths without following links, so an obstacle that was removed,
    // replaced or turned into a link shows up. In the second case the inner path lies under a
    // regular file and its type is not_found.
    const auto kept = [&] {
      return std::pair(std::filesystem::symlink_status(folder).type(),
                       std::filesystem::symlink_status(folder / "Fernwick.log").type());
    };
    const auto before = kept();
    ::testing::internal::CaptureStdout();
    // Capturing has begun before this call, so a record written during init is caught as well.
    EXPECT_NO_THROW(init(folder));
    logger("").info("still logging");
    const std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find(std::string("][Fernwick][ERROR] ") + c.reason), std::string::npos)
        << printed;
    EXPECT_NE(printed.find("; logging to the standard output only\n"), std::string::npos)
        << printed;
    EXPECT_NE(printed.find("][Fernwick][INFO] still logging\n"), std::string::npos) << printed;
    EXPECT_EQ(kept(), before);
  }
}

}  // namespace
}  // namespace fernwick::log
