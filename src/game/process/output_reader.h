#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/strand.hpp>

#include "game/process/line_splitter.h"
#include "game/process/output_watch.h"

namespace fernwick::game::process {

/// The one reader of a game's two output pipes. Whichever pipe has bytes is read as they come
/// (8 KiB at a time) and the lines they complete are handed over at once, each with its stream,
/// one after the other on the strand given to start(): the lines keep the order they arrived in,
/// and no line is handed over while the one before is still being handled.
class OutputReader : public std::enable_shared_from_this<OutputReader> {
 public:
  using LineHandler = std::function<void(OutputStream stream, std::string line)>;
  using Strand = boost::asio::strand<boost::asio::any_io_executor>;

  /// Takes over both pipes. `on_line` gets every line; `on_end` is called once, after the last
  /// line of both streams. Both are called on `strand` and released after the end.
  static std::shared_ptr<OutputReader> start(Strand strand,
                                             boost::asio::posix::stream_descriptor out,
                                             boost::asio::posix::stream_descriptor err,
                                             LineHandler on_line, std::function<void()> on_end);

  /// Stops reading (safe from any thread): the lines of what was read so far are handed over,
  /// the rest stays unread.
  void close();

  /// Use start().
  OutputReader(Strand strand, boost::asio::posix::stream_descriptor out,
               boost::asio::posix::stream_descriptor err, LineHandler on_line,
               std::function<void()> on_end);

 private:
  struct Pipe {
    OutputStream stream;
    boost::asio::posix::stream_descriptor descriptor;
    LineSplitter splitter;
    bool open = true;
  };

  void await_bytes(Pipe& pipe);
  void read(Pipe& pipe, const boost::system::error_code& waited);
  void end(Pipe& pipe);

  Strand strand_;
  std::array<Pipe, 2> pipes_;
  LineHandler on_line_;
  std::function<void()> on_end_;
  std::array<char, 8192> buffer_{};
};

}  // namespace fernwick::game::process
