/*
 * Reads two pipes through readiness waits on one strand. After start(), await_bytes() and read()
 * alternate for each pipe, passing bytes through its splitter to the line handler, until an error,
 * end of file or close() leads to end(). The pending handlers share ownership of the reader, so it
 * lives on while a wait is outstanding. Both pipes use the same buffer_, which works because the
 * strand runs one read at a time.
 */
#include "game/process/output_reader.h"

#include <boost/asio/bind_executor.hpp>
#include <boost/asio/post.hpp>

#include "core/log.h"

namespace fernwick::game::process {

namespace asio = boost::asio;

std::shared_ptr<OutputReader> OutputReader::start(Strand strand, asio::posix::stream_descriptor out,
                                                  asio::posix::stream_descriptor err,
                                                  LineHandler on_line,
                                                  std::function<void()> on_end) {
  auto reader = std::make_shared<OutputReader>(std::move(strand), std::move(out), std::move(err),
                                               std::move(on_line), std::move(on_end));
  // The first waits cannot begin in the constructor: await_bytes() calls shared_from_this(), which
  // needs a shared_ptr that already owns the reader.
  asio::post(reader->strand_, [reader] {
    for (auto& pipe : reader->pipes_) reader->await_bytes(pipe);
  });
  return reader;
}

OutputReader::OutputReader(Strand strand, asio::posix::stream_descriptor out,
                           asio::posix::stream_descriptor err, LineHandler on_line,
                           std::function<void()> on_end)
    : strand_(std::move(strand)),
      pipes_{Pipe{OutputStream::kStdout, std::move(out), LineSplitter()},
             Pipe{OutputStream::kStderr, std::move(err), LineSplitter()}},
      on_line_(std::move(on_line)),
      on_end_(std::move(on_end)) {
  // Read only when a pipe has bytes; a wake-up that finds none waits again instead of blocking.
  for (auto& pipe : pipes_) {
    boost::system::error_code ignored;
    pipe.descriptor.non_blocking(true, ignored);
  }
}

void OutputReader::close() {
  // Posted, because a descriptor must not be closed on one thread while the strand is using it on
  // another.
  asio::post(strand_, [self = shared_from_this()] {
    for (auto& pipe : self->pipes_) {
      boost::system::error_code ignored;
      // A pending wait ends as aborted and ends its stream.
      if (pipe.open) pipe.descriptor.close(ignored);
    }
  });
}

void OutputReader::await_bytes(Pipe& pipe) {
  pipe.descriptor.async_wait(
      asio::posix::stream_descriptor::wait_read,
      asio::bind_executor(
          strand_, [self = shared_from_this(), &pipe](const boost::system::error_code& error) {
            // The captured reference stays valid as long as self does, since the pipe is an
            // element of its pipes_ array.
            self->read(pipe, error);
          }));
}

void OutputReader::read(Pipe& pipe, const boost::system::error_code& waited) {
  // Closed by close(), or the descriptor is gone.
  if (waited) {
    end(pipe);
    return;
  }
  boost::system::error_code error;
  // One bufferful per wake-up, so a busy pipe cannot keep the other from its turn; bytes left over
  // complete the next wait.
  const auto count = pipe.descriptor.read_some(asio::buffer(buffer_), error);
  try {
    if (count > 0) {
      pipe.splitter.feed(std::string_view(buffer_.data(), count),
                         [&](std::string line) { on_line_(pipe.stream, std::move(line)); });
    }
  } catch (const std::exception& e) {
    // The stream ends here rather than stay open with nobody reading it.
    log::logger("game::bootstrap::launch").warn("Failed to read game output: {}", e.what());
    // The splitter clears its pending bytes only after the sink returns. When the handler throws,
    // the old splitter still holds that line, and end() would hand it over a second time, outside
    // this try block.
    pipe.splitter = LineSplitter();
    end(pipe);
    return;
  }
  if (!error || error == asio::error::would_block || error == asio::error::try_again) {
    await_bytes(pipe);
    return;
  }
  // End of file is the normal finish of a pipe, so it ends the stream without a warning.
  if (error != asio::error::eof) {
    log::logger("game::bootstrap::launch").warn("Failed to read game output: {}", error.message());
  }
  end(pipe);
}

void OutputReader::end(Pipe& pipe) {
  if (!pipe.open) return;
  pipe.open = false;
  pipe.splitter.finish([&](std::string line) { on_line_(pipe.stream, std::move(line)); });
  boost::system::error_code ignored;
  pipe.descriptor.close(ignored);
  // The first pipe to end returns here while the other is open; the second goes on to release the
  // handlers.
  for (const auto& other : pipes_) {
    if (other.open) return;
  }
  // Released here: what they hold (the game's state) must not wait for this reader to go.
  auto on_end = std::move(on_end_);
  on_line_ = nullptr;
  on_end_ = nullptr;
  if (on_end) on_end();
}

}  // namespace fernwick::game::process
