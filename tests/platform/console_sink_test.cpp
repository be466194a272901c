/*
 * Checks that a held ConsoleSink keeps records back until release, then writes them in order and
 * reports any it had to drop. Each test logs through an spdlog logger while standard output is
 * redirected into a pipe, copies what arrived into strings, and compares them after the
 * redirection has ended.
 */
#include "platform/console_sink.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <string>

#include <spdlog/logger.h>
#include <spdlog/pattern_formatter.h>

namespace fernwick::platform {
namespace {

// While alive, the standard output of this process is a pipe the test reads.
class CapturedStdout {
 public:
  CapturedStdout() {
    // Empties the stdio buffer first; text still waiting there would otherwise be flushed into the
    // pipe later.
    std::fflush(stdout);
    EXPECT_EQ(::pipe2(pipe_, O_NONBLOCK), 0);
    // Room for everything a test writes, so only the sink under test drops records.
    ::fcntl(pipe_[1], F_SETPIPE_SZ, 1 << 20);
    saved_ = ::dup(STDOUT_FILENO);
    ::dup2(pipe_[1], STDOUT_FILENO);
  }
  ~CapturedStdout() {
    ::dup2(saved_, STDOUT_FILENO);
    ::close(saved_);
    ::close(pipe_[0]);
    ::close(pipe_[1]);
  }
  std::string take() {
    std::string text;
    char buffer[4096];
    // The pipe is non-blocking, so once it is empty read returns -1 and the loop ends; a blocking
    // read would hang, because the write end stays open.
    for (ssize_t n; (n = ::read(pipe_[0], buffer, sizeof buffer)) > 0;) text.append(buffer, n);
    return text;
  }

 private:
  int pipe_[2] = {-1, -1};
  int saved_ = -1;
};

std::shared_ptr<spdlog::logger> logger_to(std::shared_ptr<ConsoleSink> sink) {
  sink->set_formatter(std::make_unique<spdlog::pattern_formatter>("%v"));
  return std::make_shared<spdlog::logger>("test", std::move(sink));
}

// Test failures are reported on the standard output, so every check comes after the capture.

TEST(ConsoleSink, AHeldSinkWritesNothingUntilReleasedThenAllInOrder) {
  const auto sink = std::make_shared<ConsoleSink>(/*held=*/true);
  const auto logger = logger_to(sink);
  std::string while_held;
  std::string written;
  {
    CapturedStdout out;
    logger->info("first");
    logger->info("second");
    while_held = out.take();
    const std::string_view line = "the line that comes first\n";
    (void)!::write(STDOUT_FILENO, line.data(), line.size());
    sink->release();
    logger->info("third");
    sink->release();  // a second release changes nothing
    written = out.take();
  }
  EXPECT_EQ(while_held, "");
  EXPECT_EQ(written, "the line that comes first\nfirst\nsecond\nthird\n");
  EXPECT_EQ(sink->dropped(), 0u);
}

TEST(ConsoleSink, WhatIsHeldIsBoundedAndTheLossIsReported) {
  const auto sink = std::make_shared<ConsoleSink>(/*held=*/true);
  const auto logger = logger_to(sink);
  const std::string record(1000, 'x');
  // Each record takes 1001 bytes, 1000 characters and the newline. Logging three more than fit
  // must therefore drop exactly three.
  const std::size_t fitting = ConsoleSink::kHeldLimit / (record.size() + 1);
  std::size_t dropped_while_held = 0;
  std::string written;
  {
    CapturedStdout out;
    for (std::size_t i = 0; i < fitting + 3; ++i) logger->info(record);
    dropped_while_held = sink->dropped();
    sink->release();
    logger->info("after");
    written = out.take();
  }
  EXPECT_EQ(dropped_while_held, 3u);
  std::string expected;
  for (std::size_t i = 0; i < fitting; ++i) expected += record + "\n";
  expected += "[3 log records dropped]\nafter\n";
  EXPECT_EQ(written.size(), expected.size());
  // Compares with EXPECT_TRUE so that a failure prints at most the last 200 characters, not the
  // whole output. The min keeps the start at 0 for shorter text.
  EXPECT_TRUE(written == expected)
      << written.substr(written.size() - std::min<std::size_t>(200, written.size()));
}

}  // namespace
}  // namespace fernwick::platform
