/*
 * Carries many flow-controlled byte streams over one transport, with two coroutines and the stream
 * calls sharing state under one mutex. The read loop cuts incoming bytes into frames and applies
 * each one, filling a stream's receive buffer or raising its send credit, then wakes whoever
 * waits. Stream calls and replies append frames to a single output queue, which the write loop
 * drains in batches. Calls that may block try under the lock, wait on a signal outside it and try
 * again. The first recorded end wins: it detaches the streams, wakes the waiters and lets both
 * loops finish.
 */
#include "net/yamux/session.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

#include <fmt/format.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/dispatch.hpp>

#include "net/yamux/connection.h"

namespace fernwick::net::yamux {

namespace asio = boost::asio;

Session::Session(asio::any_io_executor executor, std::shared_ptr<Transport> transport,
                 SessionConfig config)
    : connection_(
          std::make_shared<detail::Connection>(std::move(executor), std::move(transport), config)) {
  // Starting is a step of its own because the loops take shared_from_this(), which needs the
  // owning shared pointer to exist already.
  connection_->start();
}

// The loops hold their own references to the connection, so dropping the pointer alone would not
// stop them.
Session::~Session() { connection_->shut_down({false, "session closed"}); }

asio::awaitable<std::expected<Stream, SessionEnd>> Session::accept() {
  return connection_->accept();
}

asio::awaitable<std::expected<Stream, std::string>> Session::open() { return connection_->open(); }

void Session::go_away() { connection_->go_away(GoAwayCode::kNormal); }

std::size_t Session::stream_count() const { return connection_->stream_count(); }

namespace detail {
namespace {

// Adds up the writers' limit, one full frame for every allowed stream and the allowance for
// replies. With the defaults: 1,048,576 + 512 * (16,384 + 12) + 1,048,576 = 10,491,904 bytes.
std::size_t outgoing_cap(const SessionConfig& config) {
  const std::size_t one_frame_each =
      std::size_t{config.max_streams} * (std::size_t{config.max_frame_data} + kHeaderSize);
  return config.write_queue_limit + one_frame_each + config.reply_queue_limit;
}

// The initial window is set aside for every allowed stream, so only the rest can be lent out as
// extra. With the defaults: 1 GiB - 512 * 256 KiB = 896 MiB. A connection window at or below the
// base gives 0 instead of wrapping around.
std::uint64_t extra_window_budget(const SessionConfig& config) {
  const std::uint64_t base = std::uint64_t{config.max_streams} * kInitialStreamWindow;
  return config.connection_receive_window > base ? config.connection_receive_window - base : 0;
}

}  // namespace

Connection::Connection(asio::any_io_executor executor, std::shared_ptr<Transport> transport,
                       SessionConfig config)
    : executor_(std::move(executor)),
      transport_(std::move(transport)),
      config_(config),
      accept_changed_(executor_),
      next_id_(config.role == Role::kClient ? 1 : 2),
      extra_budget_(extra_window_budget(config)),
      out_cap_(outgoing_cap(config)),
      out_ready_(executor_) {
  // With a limit of 0, try_write would queue empty frames without ever advancing its offset.
  config_.max_frame_data = std::max<std::uint32_t>(config_.max_frame_data, 1);
  // make_stream subtracts the initial window from this value, which would wrap around if it were
  // smaller.
  config_.stream_receive_window = std::max(config_.stream_receive_window, kInitialStreamWindow);
}

void Connection::start() {
  asio::co_spawn(
      executor_, [self = shared_from_this()] { return self->read_frames(); }, asio::detached);
  asio::co_spawn(
      executor_, [self = shared_from_this()] { return self->write_frames(); }, asio::detached);
}

void Connection::shut_down(SessionEnd end) {
  std::lock_guard lock(mutex_);
  end_locked(std::move(end));
}

// Expects mutex_ held. Streams are marked closed by the peer but not reset, so a reader still
// drains what had arrived and then gets 0, while a writer gets the end message. With a flush
// pending, the queue and the transport are left to write_frames, which closes after the last byte.
void Connection::end_locked(SessionEnd end) {
  if (ended_) return;
  ended_ = std::move(end);
  for (auto& [id, stream] : streams_) {
    stream->remote_closed = true;
    stream->removed = true;
    stream->readable.notify();
    stream->writable.notify();
  }
  streams_.clear();
  accepted_.clear();
  // The streams are marked removed by now, so remove() will not give back their shares one by one.
  reserved_total_ = 0;
  accept_changed_.notify();
  out_ready_.notify();
  if (!close_after_flush_) {
    out_.clear();
    open_data_frame_ = kNoOpenFrame;
    // The transport belongs to the session's executor; closing it only posts its waiters.
    asio::dispatch(executor_, [transport = transport_] { transport->close(); });
  }
}

// The order matters: send() drops everything once ended_ is set, so the go-away is queued first,
// and the flag must be up before end_locked, which would otherwise clear the queue and close the
// transport.
void Connection::fail_locked(std::string message) {
  go_away_locked(GoAwayCode::kProtocolError);
  close_after_flush_ = true;
  end_locked({true, std::move(message)});
}

std::size_t Connection::stream_count() const {
  std::lock_guard lock(mutex_);
  return streams_.size();
}

// Waits until at least `count` unread bytes lie at in_pos_; false means the session has ended. A
// transport read may bring part of a frame or several: with 5 bytes left and 12 wanted, the 5 move
// to the front and chunks are appended until 12 are there. Earlier views into in_ do not survive
// this call.
asio::awaitable<bool> Connection::fill(std::size_t count) {
  while (in_.size() - in_pos_ < count) {
    if (in_pos_ > 0) {
      in_.erase(0, in_pos_);
      in_pos_ = 0;
    }
    auto chunk = co_await transport_->read();
    {
      std::lock_guard lock(mutex_);
      // The session may have ended during the read; its reason stands and the chunk is dropped.
      if (ended_) co_return false;
      if (!chunk) {
        if (chunk.error().failed) {
          end_locked({true, chunk.error().message});
        } else if (in_.size() > in_pos_) {
          end_locked({true, "the connection ended inside a frame"});
        } else {
          end_locked({false, "the peer closed the connection"});
        }
        co_return false;
      }
    }
    if (in_pos_ == in_.size()) {
      in_ = std::move(*chunk);
      in_pos_ = 0;
    } else {
      in_.append(*chunk);
    }
  }
  co_return true;
}

asio::awaitable<void> Connection::read_frames() {
  for (;;) {
    if (!co_await fill(kHeaderSize)) co_return;
    auto header = parse_header(std::string_view(in_).substr(in_pos_, kHeaderSize));
    if (!header) {
      std::lock_guard lock(mutex_);
      fail_locked(header.error());
      co_return;
    }
    // Only data frames have bytes behind the header; for the other types the length field is
    // itself the value.
    std::size_t payload_size = 0;
    if (header->type == FrameType::kData) {
      if (auto error = check_data_length(*header)) {
        std::lock_guard lock(mutex_);
        fail_locked(*error);
        co_return;
      }
      payload_size = header->length;
    }
    // The header goes first: a payload that comes in a read of its own (a peer that writes
    // header and body apart) then becomes the buffer as it is, without being appended.
    in_pos_ += kHeaderSize;
    if (payload_size > 0 && !co_await fill(payload_size)) co_return;
    auto payload = std::string_view(in_).substr(in_pos_, payload_size);
    std::lock_guard lock(mutex_);
    if (ended_) co_return;
    // The payload is a view into in_, so handle() has to copy what it keeps before the next fill()
    // moves the buffer.
    auto error = handle(*header, payload);
    in_pos_ += payload_size;
    if (error) {
      fail_locked(*error);
      co_return;
    }
    // Replies such as ping answers are queued without regard to write_queue_limit, so the total is
    // checked after each frame handled.
    if (out_.size() > out_cap_) {
      // Nothing more is flushed to a peer that takes nothing: the transport closes at once.
      const std::size_t waiting = out_.size();
      close_after_flush_ = false;
      end_locked({true, fmt::format("the peer takes nothing while {} bytes wait to be sent "
                                    "(at most {})",
                                    waiting, out_cap_)});
      co_return;
    }
  }
}

// The flag is cleared before the wake-up; a writer that finds the queue too full again sets it
// anew in try_write.
void Connection::wake_queue_waiters() {
  for (auto& [id, stream] : streams_) {
    if (stream->waits_for_queue) {
      stream->waits_for_queue = false;
      stream->writable.notify();
    }
  }
}

// Takes a batch under the lock and writes it without the lock, so streams can queue more
// meanwhile. Waiting for each write before the next keeps the bytes in order. Batches are cut by
// size, not at frame ends: with the default limit, a queue of 300,000 bytes gives a batch of
// 262,144 and leaves 37,856.
asio::awaitable<void> Connection::write_frames() {
  for (;;) {
    std::string chunk;
    bool close = false;
    {
      std::lock_guard lock(mutex_);
      if (ended_ && !close_after_flush_) co_return;
      if (out_.empty()) {
        // After the end, an empty queue means the flush is complete, go-away included.
        close = ended_.has_value();
      } else if (out_.size() <= config_.transport_write_limit) {
        chunk.swap(out_);
        // The next batch is likely as large: grown once, not doubling from empty.
        out_.reserve(chunk.size());
      } else {
        chunk = out_.substr(0, config_.transport_write_limit);
        out_.erase(0, config_.transport_write_limit);
      }
      if (!chunk.empty()) {
        // What the writer took is on its way: later data starts a frame of its own.
        open_data_frame_ = kNoOpenFrame;
        wake_queue_waiters();
      }
    }
    if (close) {
      transport_->close();
      co_return;
    }
    if (chunk.empty()) {
      co_await out_ready_.wait();
      continue;
    }
    auto error = co_await transport_->write(std::move(chunk));
    if (error) {
      std::lock_guard lock(mutex_);
      // A failed write rules out a later flush, so the flag is dropped before the end is recorded.
      close_after_flush_ = false;
      end_locked({true, fmt::format("write: {}", *error)});
      co_return;
    }
  }
}

// Runs before the payload is read, so a huge claimed length is refused without buffering it. The
// limit is the largest window a stream can be given; the stream's actual credit is checked once
// the payload is handled.
std::optional<std::string> Connection::check_data_length(const FrameHeader& header) const {
  if (header.length > config_.stream_receive_window) {
    return fmt::format("data frame of {} bytes is larger than the receive window of {}",
                       header.length, config_.stream_receive_window);
  }
  return std::nullopt;
}

// A returned text is a protocol error, which the read loop answers with a go-away; nullopt means
// the frame was dealt with, even if that ended the session.
std::optional<std::string> Connection::handle(const FrameHeader& header, std::string_view payload) {
  switch (header.type) {
    case FrameType::kPing:
      // Only a request is answered, with its value echoed; answering answers too could go on
      // forever.
      if (header.flags & flag::kSyn) {
        send({FrameType::kPing, flag::kAck, 0, header.length});
      }
      return std::nullopt;
    case FrameType::kGoAway:
      // Open streams go on after a clean go-away, but open() now fails and accept() ends once its
      // queue is empty.
      remote_go_away_ = true;
      accept_changed_.notify();
      if (header.length != static_cast<std::uint32_t>(GoAwayCode::kNormal)) {
        end_locked({true, fmt::format("the peer went away with error code {}", header.length)});
      }
      return std::nullopt;
    case FrameType::kData:
    case FrameType::kWindowUpdate: return handle_stream_frame(header, payload);
  }
  return std::nullopt;
}

// Expects mutex_ held. One frame may carry several things, so they are applied in the order
// opening, payload or credit, FIN, RST: a data frame with SYN and FIN opens a stream, fills its
// buffer and closes the peer's side.
std::optional<std::string> Connection::handle_stream_frame(const FrameHeader& header,
                                                           std::string_view payload) {
  if (header.stream_id == 0) return "stream frame on stream 0";
  std::shared_ptr<StreamState> stream;
  if (header.flags & flag::kSyn) {
    if (streams_.contains(header.stream_id)) {
      return fmt::format("stream {} opened twice", header.stream_id);
    }
    // The peer of a client must use even ids. For a client, id 4 gives true == true and passes,
    // while id 3 gives false == true and is refused.
    const bool peer_numbering = (header.stream_id % 2 == 0) == (config_.role == Role::kClient);
    if (!peer_numbering) {
      return fmt::format("the peer opened stream {} with this side's numbering", header.stream_id);
    }
    // A refusal costs only this stream: it gets no map entry, so later frames for it without SYN
    // are dropped.
    if (local_go_away_ || streams_.size() >= config_.max_streams) {
      send({FrameType::kWindowUpdate, flag::kRst, header.stream_id, 0});
      return std::nullopt;
    }
    stream = make_stream(header.stream_id);
    // The peer already counts on the initial window, so the ACK grants only the difference: for 4
    // MiB, 4,194,304 - 262,144 = 3,932,160.
    send({FrameType::kWindowUpdate, flag::kAck, header.stream_id,
          stream->receive_window - kInitialStreamWindow});
    accepted_.push_back(stream);
    accept_changed_.notify();
  } else {
    auto it = streams_.find(header.stream_id);
    if (it == streams_.end()) return std::nullopt;  // a stream already gone: dropped
    stream = it->second;
  }

  bool readable = false;
  bool writable = false;
  if (header.type == FrameType::kData && !payload.empty()) {
    // Credit, unread bytes and consumed bytes not yet granted back add up to receive_window, which
    // bounds what a stream can buffer.
    if (payload.size() > stream->receive_credit) {
      return fmt::format("stream {} sent {} bytes beyond its receive window ({} left)", stream->id,
                         payload.size(), stream->receive_credit);
    }
    stream->receive_credit -= static_cast<std::uint32_t>(payload.size());
    // The read part goes only when the buffer would otherwise grow: the buffer keeps its
    // capacity, and the unread rest (at most a window) moves once per buffer's worth.
    auto& received = stream->received;
    if (stream->received_pos > 0 && received.size() + payload.size() > received.capacity()) {
      received.erase(0, stream->received_pos);
      stream->received_pos = 0;
    }
    received.append(payload);
    readable = true;
  } else if (header.type == FrameType::kWindowUpdate) {
    // Added in 64 bits so that an overflow shows: 4,294,967,000 + 1,000 is above the 32-bit
    // maximum of 4,294,967,295.
    const std::uint64_t credit = std::uint64_t{stream->send_credit} + header.length;
    if (credit > std::numeric_limits<std::uint32_t>::max()) {
      return fmt::format("window update overflows the window of stream {}", stream->id);
    }
    stream->send_credit = static_cast<std::uint32_t>(credit);
    // An update that only carries a flag has length 0 and gives a writer nothing to go on with.
    writable = header.length > 0;
  }
  if (header.flags & flag::kFin) {
    stream->remote_closed = true;
    readable = true;
  }
  if (header.flags & flag::kRst) {
    stream->reset = true;
    // The local shared pointer keeps the stream alive for the steps below after the map entry is
    // erased.
    remove(*stream);
    readable = writable = true;
  }
  if (readable) stream->readable.notify();
  if (writable) stream->writable.notify();
  remove_if_done(*stream);
  return std::nullopt;
}

// Lends extra window first come, first served; remove() returns it. With the defaults each stream
// wants 3.75 MiB of the 896 MiB: 238 open streams get it in full, the next gets the last 3.5 MiB
// and further ones just the initial window.
std::shared_ptr<StreamState> Connection::make_stream(std::uint32_t id) {
  auto stream = std::make_shared<StreamState>(id, executor_);
  const std::uint64_t wanted = config_.stream_receive_window - kInitialStreamWindow;
  const std::uint64_t left = extra_budget_ > reserved_total_ ? extra_budget_ - reserved_total_ : 0;
  stream->reserved = std::min(wanted, left);
  reserved_total_ += stream->reserved;
  stream->receive_window = kInitialStreamWindow + static_cast<std::uint32_t>(stream->reserved);
  stream->receive_credit = stream->receive_window;
  streams_.emplace(id, stream);
  return stream;
}

// The `removed` mark makes a second call harmless, so a share is returned once. The caller needs a
// reference of its own to the stream, as the erase drops the map's.
void Connection::remove(StreamState& stream) {
  if (stream.removed) return;
  stream.removed = true;
  reserved_total_ -= stream.reserved;
  streams_.erase(stream.id);
  // A writer waiting for the queue is no longer found by the drain; it sees the removal.
  stream.writable.notify();
}

// A stream closed on one side only stays in the map, so the other direction goes on.
void Connection::remove_if_done(StreamState& stream) {
  if (stream.local_closed && stream.remote_closed) remove(stream);
}

// Expects mutex_ held. The mark of the open data frame is dropped because bytes appended after
// another frame would no longer belong to that payload; try_write sets it again after queuing
// data.
void Connection::send(const FrameHeader& header, std::string_view payload) {
  if (ended_) return;
  const bool was_empty = out_.empty();
  open_data_frame_ = kNoOpenFrame;
  append_header(out_, header);
  out_.append(payload);
  // The writer waits only on an empty queue; later frames join the batch it takes next.
  if (was_empty) out_ready_.notify();
}

void Connection::go_away(GoAwayCode code) {
  std::lock_guard lock(mutex_);
  go_away_locked(code);
}

// The first go-away is the only one sent; later codes are not.
void Connection::go_away_locked(GoAwayCode code) {
  if (local_go_away_ || ended_) return;
  local_go_away_ = true;
  send({FrameType::kGoAway, 0, 0, static_cast<std::uint32_t>(code)});
}

asio::awaitable<std::expected<Stream, SessionEnd>> Connection::accept() {
  // The session may go while this waits on another executor, and its loops end soon after: the
  // wait keeps the connection until it has seen the end.
  const auto self = shared_from_this();
  for (;;) {
    std::shared_ptr<StreamState> stream;
    {
      std::lock_guard lock(mutex_);
      // Streams already queued are handed out before a go-away is reported; a session end has
      // emptied the queue.
      if (!accepted_.empty()) {
        stream = std::move(accepted_.front());
        accepted_.pop_front();
      } else if (ended_) {
        co_return std::unexpected(*ended_);
      } else if (remote_go_away_) {
        co_return std::unexpected(SessionEnd{false, "the peer went away"});
      }
    }
    if (stream) co_return Stream(shared_from_this(), std::move(stream));
    co_await accept_changed_.wait();
  }
}

// Returns without waiting for the peer's ACK, so a refusal shows up later as a reset stream.
asio::awaitable<std::expected<Stream, std::string>> Connection::open() {
  std::shared_ptr<StreamState> stream;
  {
    std::lock_guard lock(mutex_);
    if (ended_) co_return std::unexpected(ended_->message);
    if (remote_go_away_) co_return std::unexpected(std::string("the peer went away"));
    if (streams_.size() >= config_.max_streams) {
      co_return std::unexpected(fmt::format("{} streams are open already", streams_.size()));
    }
    // Keeps the step of 2 from wrapping: a client's last id is 4,294,967,293, and the next value,
    // 4,294,967,295, fails here.
    if (next_id_ > std::numeric_limits<std::uint32_t>::max() - 2) {
      co_return std::unexpected(std::string("stream ids are used up"));
    }
    stream = make_stream(next_id_);
    next_id_ += 2;
    send({FrameType::kWindowUpdate, flag::kSyn, stream->id,
          stream->receive_window - kInitialStreamWindow});
  }
  co_return Stream(shared_from_this(), std::move(stream));
}

// Makes one attempt with mutex_ held; nullopt tells read() to wait. A reset hides even bytes that
// had arrived, whereas after a close by the peer the buffer is drained before 0 is answered.
std::optional<std::expected<std::size_t, std::string>> Connection::try_read(
    StreamState& stream, std::span<char> into) {
  if (stream.reset) return std::unexpected(std::string("stream reset"));
  const std::size_t available = stream.received.size() - stream.received_pos;
  if (available > 0 && !into.empty()) {
    const std::size_t n = std::min(available, into.size());
    std::memcpy(into.data(), stream.received.data() + stream.received_pos, n);
    stream.received_pos += n;
    if (stream.received_pos == stream.received.size()) {
      stream.received.clear();
      stream.received_pos = 0;
    }
    stream.consumed += static_cast<std::uint32_t>(n);
    // Credit is returned in lumps of at least half a window, not at each read. With a window of
    // 262,144, reads of 100,000 and 40,000 bytes reach 140,000, past 131,072, and one update
    // grants all of it. A peer that has closed its side needs none.
    if (!stream.remote_closed && !stream.removed &&
        stream.consumed >= stream.receive_window / 2) {
      send({FrameType::kWindowUpdate, 0, stream.id, stream.consumed});
      stream.receive_credit += stream.consumed;
      stream.consumed = 0;
    }
    return n;
  }
  if (stream.remote_closed || into.empty()) return std::size_t{0};
  return std::nullopt;
}

asio::awaitable<std::expected<std::size_t, std::string>> Connection::read(StreamState& stream,
                                                                          std::span<char> into) {
  for (;;) {
    std::optional<std::expected<std::size_t, std::string>> answer;
    {
      std::lock_guard lock(mutex_);
      answer = try_read(stream, into);
    }
    if (answer) co_return std::move(*answer);
    co_await stream.readable.wait();
  }
}

std::size_t Connection::unread(const StreamState& stream) const {
  std::lock_guard lock(mutex_);
  return stream.received.size() - stream.received_pos;
}

// Queues what credit and queue space allow, with mutex_ held. The caller keeps `offset`, so a
// retry resumes there; nullopt with bytes left over means wait. From an empty queue with default
// limits, 50,000 bytes against a credit of 40,000 go as frames of 16,384, 16,384 and 7,232, and
// 10,000 wait.
std::optional<std::string> Connection::try_write(StreamState& stream, std::string_view bytes,
                                                 std::size_t& offset) {
  while (offset < bytes.size()) {
    if (stream.reset) return "stream reset";
    if (stream.local_closed) return "stream closed for writing";
    if (ended_) return fmt::format("session ended: {}", ended_->message);
    if (stream.removed) return "stream closed";
    if (stream.send_credit == 0) return std::nullopt;
    if (out_.size() > config_.write_queue_limit) {
      // Without this mark, the write loop would drain the queue and leave this writer asleep.
      stream.waits_for_queue = true;
      return std::nullopt;
    }
    const std::size_t wanted = std::min<std::size_t>(bytes.size() - offset, stream.send_credit);
    std::size_t n = 0;
    // An open frame holding 10,000 of 16,384 bytes takes up to 6,384 more. Appending at the
    // queue's end is right only while this frame is the last one in it.
    if (open_data_frame_ != kNoOpenFrame && open_data_stream_ == stream.id &&
        open_data_length_ < config_.max_frame_data) {
      // The stream's last frame still waits in the queue: it carries these bytes too, so the
      // peer reads one frame where a relay wrote twice.
      n = std::min<std::size_t>(wanted, config_.max_frame_data - open_data_length_);
      open_data_length_ += static_cast<std::uint32_t>(n);
      set_length(out_, open_data_frame_, open_data_length_);
      out_.append(bytes.substr(offset, n));
    } else {
      n = std::min<std::size_t>(wanted, config_.max_frame_data);
      // Noted before send(), which puts the header at this offset and clears the mark set again
      // below.
      const std::size_t at = out_.size();
      send({FrameType::kData, 0, stream.id, static_cast<std::uint32_t>(n)},
           bytes.substr(offset, n));
      open_data_frame_ = at;
      open_data_stream_ = stream.id;
      open_data_length_ = static_cast<std::uint32_t>(n);
    }
    stream.send_credit -= static_cast<std::uint32_t>(n);
    offset += n;
  }
  return std::nullopt;
}

// `bytes` must stay valid until the task completes, since each retry reads from it again. Empty
// input succeeds at once, whatever the stream's state.
asio::awaitable<std::optional<std::string>> Connection::write(StreamState& stream,
                                                              std::string_view bytes) {
  std::size_t offset = 0;
  for (;;) {
    std::optional<std::string> failure;
    {
      std::lock_guard lock(mutex_);
      failure = try_write(stream, bytes, offset);
    }
    if (failure) co_return failure;
    if (offset == bytes.size()) co_return std::nullopt;
    co_await stream.writable.wait();
  }
}

std::optional<std::string> Connection::close_write(StreamState& stream) {
  std::lock_guard lock(mutex_);
  return close_write_locked(stream);
}

// Closing twice succeeds. The FIN travels in an empty window update queued behind the stream's
// data, so the peer gets all of it first.
std::optional<std::string> Connection::close_write_locked(StreamState& stream) {
  if (stream.reset) return "stream reset";
  if (stream.local_closed) return std::nullopt;
  if (ended_) return fmt::format("session ended: {}", ended_->message);
  stream.local_closed = true;
  if (!stream.removed) send({FrameType::kWindowUpdate, flag::kFin, stream.id, 0});
  remove_if_done(stream);
  return std::nullopt;
}

void Connection::reset(StreamState& stream) {
  std::lock_guard lock(mutex_);
  reset_locked(stream);
}

// The RST is queued before remove() sets the mark that would suppress it. Both signals fire so
// that a waiting read and a waiting write see the reset.
void Connection::reset_locked(StreamState& stream) {
  if (stream.reset) return;
  if (!stream.removed) send({FrameType::kWindowUpdate, flag::kRst, stream.id, 0});
  stream.reset = true;
  remove(stream);
  stream.readable.notify();
  stream.writable.notify();
}

// A stream closed both ways, or detached by the session's end, is already removed and sends no RST
// when its handle goes.
void Connection::release(StreamState& stream) {
  std::lock_guard lock(mutex_);
  if (!stream.removed) reset_locked(stream);
}

}  // namespace detail
}  // namespace fernwick::net::yamux
