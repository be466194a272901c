#pragma once

// The shared core of a session: its streams, the frame reader and the frame writer. Held by
// the session, by its streams and by its two running coroutines. The reader, the writer and
// the transport run on the session's executor; streams may be used from any executor, so every
// piece of state below is guarded by the one mutex, and a waiter sleeps on a signal that any
// thread may ring.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <expected>
#include <map>
#include <mutex>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "net/yamux/frame.h"
#include "net/yamux/session.h"
#include "net/yamux/transport.h"
#include "net/yamux/wake_signal.h"

namespace fernwick::net::yamux::detail {

struct StreamState {
  StreamState(std::uint32_t stream_id, const boost::asio::any_io_executor& executor)
      : id(stream_id), readable(executor), writable(executor) {}

  std::uint32_t id;
  std::string received;  ///< arrived, not yet read (from received_pos on)
  std::size_t received_pos = 0;
  std::uint32_t receive_credit = kInitialStreamWindow;  ///< what the peer may still send
  std::uint32_t receive_window = kInitialStreamWindow;  ///< the window this side grants
  std::uint32_t consumed = 0;                           ///< read since the last window update
  std::uint64_t reserved = 0;  ///< connection window beyond the initial one held by this stream
  std::uint32_t send_credit = kInitialStreamWindow;
  bool remote_closed = false;  ///< FIN received (or the session ended)
  bool local_closed = false;   ///< FIN sent
  bool reset = false;
  bool removed = false;
  bool waits_for_queue = false;  ///< its writer waits for the outgoing queue to drain
  CrossThreadSignal readable;    ///< data, FIN, RST or the session's end
  CrossThreadSignal writable;    ///< credit, a drained queue, RST or the session's end
};

class Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(boost::asio::any_io_executor executor, std::shared_ptr<Transport> transport,
             SessionConfig config);

  /// Starts the reader and the writer.
  void start();
  /// Ends the session: every stream is marked closed and woken, the transport closed.
  void shut_down(SessionEnd end);

  boost::asio::awaitable<std::expected<Stream, SessionEnd>> accept();
  boost::asio::awaitable<std::expected<Stream, std::string>> open();
  void go_away(GoAwayCode code);
  [[nodiscard]] std::size_t stream_count() const;

  boost::asio::awaitable<std::expected<std::size_t, std::string>> read(StreamState& stream,
                                                                       std::span<char> into);
  std::size_t unread(const StreamState& stream) const;
  boost::asio::awaitable<std::optional<std::string>> write(StreamState& stream,
                                                           std::string_view bytes);
  std::optional<std::string> close_write(StreamState& stream);
  void reset(StreamState& stream);
  /// A stream's handle went away.
  void release(StreamState& stream);

 private:
  boost::asio::awaitable<void> read_frames();
  boost::asio::awaitable<void> write_frames();
  /// Makes at least `count` unread bytes available in `in_`; false at the transport's end.
  boost::asio::awaitable<bool> fill(std::size_t count);
  // The rest run with the mutex held.
  void end_locked(SessionEnd end);
  void fail_locked(std::string message);
  void go_away_locked(GoAwayCode code);
  /// The read's answer, or none when it has to wait.
  std::optional<std::expected<std::size_t, std::string>> try_read(StreamState& stream,
                                                                  std::span<char> into);
  /// Queues what the stream's credit and the queue allow of `bytes` from `offset` on; a
  /// failure text, or none (the offset tells how far it got).
  std::optional<std::string> try_write(StreamState& stream, std::string_view bytes,
                                       std::size_t& offset);
  std::optional<std::string> close_write_locked(StreamState& stream);
  void reset_locked(StreamState& stream);
  std::optional<std::string> handle(const FrameHeader& header, std::string_view payload);
  std::optional<std::string> handle_stream_frame(const FrameHeader& header,
                                                 std::string_view payload);
  std::optional<std::string> check_data_length(const FrameHeader& header) const;
  std::shared_ptr<StreamState> make_stream(std::uint32_t id);
  void remove(StreamState& stream);
  void remove_if_done(StreamState& stream);
  void send(const FrameHeader& header, std::string_view payload = {});
  void wake_queue_waiters();

  mutable std::mutex mutex_;
  boost::asio::any_io_executor executor_;
  std::shared_ptr<Transport> transport_;
  SessionConfig config_;
  std::map<std::uint32_t, std::shared_ptr<StreamState>> streams_;
  std::deque<std::shared_ptr<StreamState>> accepted_;
  CrossThreadSignal accept_changed_;
  std::uint32_t next_id_;
  std::uint64_t reserved_total_ = 0;
  std::uint64_t extra_budget_;
  bool local_go_away_ = false;
  bool remote_go_away_ = false;
  std::optional<SessionEnd> ended_;

  // Only the reader touches these: no lock.
  std::string in_;
  std::size_t in_pos_ = 0;
  std::string out_;
  /// The most `out_` may hold: writers wait below their limit, each adding at most one frame,
  /// and the peer's answers come on top.
  std::size_t out_cap_;
  /// Where in `out_` the last frame starts when it is a data frame without flags that later
  /// data of its stream may join (up to the frame size), else kNoOpenFrame.
  static constexpr std::size_t kNoOpenFrame = static_cast<std::size_t>(-1);
  std::size_t open_data_frame_ = kNoOpenFrame;
  std::uint32_t open_data_stream_ = 0;
  std::uint32_t open_data_length_ = 0;
  bool close_after_flush_ = false;
  CrossThreadSignal out_ready_;
};

}  // namespace fernwick::net::yamux::detail
