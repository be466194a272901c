/*
 * Exercises yamux sessions over in-memory transport pipes, in two arrangements. Some tests join
 * two real sessions and let an echo coroutine on one side answer the streams opened by the other.
 * Others put a RawPeer at the far end, which writes and parses frames by hand, so that exact
 * frames, credits and refusals can be checked. Most tests run as one coroutine on a single
 * executor, where the order of awaits decides what has arrived. The last two use ThreadedPair
 * instead, with separate strands for writers, readers and echoes.
 */
#include "net/yamux/session.h"

#include <chrono>
#include <exception>
#include <functional>
#include <future>
#include <map>
#include <ostream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_future.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "core/runtime.h"
#include "memory_pipe.h"
#include "net/yamux/frame.h"
#include "net/yamux/wake_signal.h"
#include "support/run_async.h"

namespace fernwick::net::yamux {
namespace {

namespace asio = boost::asio;
using fernwick::test::run_until_done;
using test::make_memory_pipe;
using test::PipeFaults;
using namespace std::chrono_literals;

// The timer sits on the caller's own executor and suspends the coroutine rather than blocking the
// thread, so sessions on that executor go on working during the pause.
asio::awaitable<void> pause(std::chrono::milliseconds how_long) {
  asio::steady_timer timer(co_await asio::this_coro::executor, how_long);
  co_await timer.async_wait(asio::use_awaitable);
}

// Byte i is i * 31 + seed, cut to eight bits: seed 1 gives 1, 32, 63 and so on, repeating every
// 256 bytes. A different seed below 256 changes every byte, so data that strays between streams
// shows up in the comparison.
std::string pattern(std::size_t size, int seed) {
  std::string out(size, '\0');
  for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<char>((i * 31 + seed) & 0xff);
  return out;
}

/// Everything the stream carries until its end (or its error, appended as "<error>").
asio::awaitable<std::string> read_all(Stream& stream) {
  std::string out;
  // 7000 divides neither the 16 KiB frame limit nor the sizes written by the tests, so reads end
  // in the middle of frames.
  std::vector<char> buffer(7000);
  for (;;) {
    auto n = co_await stream.read_some(buffer);
    // The bytes read so far are kept in front of the marker. A stream that breaks off therefore
    // fails a comparison with the sent text, and the message shows how far it got and why.
    if (!n) co_return out + "<" + n.error() + ">";
    if (*n == 0) co_return out;
    out.append(buffer.data(), *n);
  }
}

/// Echoes every stream the session accepts; each echo closes its side when the peer's ends.
asio::awaitable<void> echo_streams(Session& session, std::optional<SessionEnd>* end = nullptr) {
  // The loop runs until accept fails, which happens when the session ends. After that it touches
  // the session no more and writes only to `end`, so `end` has to outlive the session when a
  // caller passes it.
  for (;;) {
    auto stream = co_await session.accept();
    if (!stream) {
      if (end) *end = stream.error();
      co_return;
    }
    // Each stream gets its own coroutine, so a slow echo doesn't hold up the next accept. The
    // lambda takes the stream as a parameter and captures nothing: the closure is a temporary that
    // dies right after the call, while parameters move into the coroutine frame and live as long
    // as it does.
    asio::co_spawn(
        co_await asio::this_coro::executor,
        [](Stream s) -> asio::awaitable<void> {
          std::vector<char> buffer(5000);
          for (;;) {
            auto n = co_await s.read_some(buffer);
            // A read error leaves the loop just as a clean end does, so close_write is called in
            // both cases.
            if (!n || *n == 0) break;
            // write returns an optional error text, so a true value means failure. There is then
            // nothing left to close.
            if (co_await s.write(std::string_view(buffer.data(), *n))) co_return;
          }
          s.close_write();
        }(std::move(*stream)),
        asio::detached);
  }
}

/// The far end of a session, driven frame by frame.
struct RawPeer {
  std::shared_ptr<Transport> transport;
  // Bytes received but not yet taken as frames. Transport reads don't follow frame borders, so
  // this may hold part of a frame or several.
  std::string in;

  // The header goes out as given, without checking its length against the payload. Tests use this
  // to announce data that doesn't follow. The payload is a view and is read only when the
  // coroutine runs, so it must stay valid until the send has been awaited.
  asio::awaitable<void> send(FrameHeader header, std::string_view payload) {
    std::string out;
    append_header(out, header);
    out.append(payload);
    co_await transport->write(std::move(out));
  }
  asio::awaitable<void> send_raw(std::string bytes) { co_await transport->write(std::move(bytes)); }

  // `count` is the total that `in` must hold, not the number of bytes to add. Anything read beyond
  // it stays for the next frame.
  asio::awaitable<bool> fill(std::size_t count) {
    while (in.size() < count) {
      auto chunk = co_await transport->read();
      if (!chunk) co_return false;
      in += *chunk;
    }
    co_return true;
  }
  /// The next frame the session sent, or none at the end of the transport.
  asio::awaitable<std::optional<std::pair<FrameHeader, std::string>>> next() {
    if (!co_await fill(kHeaderSize)) co_return std::nullopt;
    auto header = parse_header(in).value();
    // In a data frame the length field counts the bytes that follow. In the other frames it is
    // itself the value, such as credit, a ping value or a go-away code. A ping with length 77 has
    // no payload, and waiting for 77 more bytes would hang the test.
    const std::size_t length = header.type == FrameType::kData ? header.length : 0;
    if (!co_await fill(kHeaderSize + length)) co_return std::nullopt;
    auto payload = in.substr(kHeaderSize, length);
    // Only now is the frame dropped from `in`, once it is complete; the start of a following frame
    // moves to the front.
    in.erase(0, kHeaderSize + length);
    co_return std::pair{header, payload};
  }
};

SessionConfig server_config() {
  SessionConfig config;
  config.role = Role::kServer;
  // One test opens 513 streams from this side. With the limit here far above that, the refusal it
  // looks for comes from the client's own limit.
  config.max_streams = 2000;
  return config;
}

TEST(YamuxSessionTest, EchoesThroughStreamsWhateverSizesTheTransportReadsIn) {
  // The chunks are chosen around the 12-byte header: 1 and 5 split it, 12 ends right after it, 13
  // brings one byte beyond it, and the large ones can deliver several frames in one read.
  for (std::size_t chunk : {std::size_t{1}, std::size_t{5}, std::size_t{12}, std::size_t{13},
                            std::size_t{4096}, std::size_t{1} << 20}) {
    SCOPED_TRACE(chunk);
    run_until_done([chunk](asio::any_io_executor ex) -> asio::awaitable<void> {
      auto pipe = make_memory_pipe(ex, {.read_chunk = chunk}, {.read_chunk = chunk});
      Session client(ex, pipe.a);
      Session server(ex, pipe.b, server_config());
      asio::co_spawn(ex, echo_streams(client), asio::detached);
      for (int i = 0; i < 3; ++i) {
        auto stream = co_await server.open();
        // The server side numbers its streams with even ids, so the three rounds expect 2, 4 and
        // 6.
        EXPECT_EQ(stream->id(), 2u + 2 * i);
        // One byte per transport read makes a large body costly, so that round sends 3000 bytes.
        // The other rounds send 70000, which needs at least five frames of 16 KiB.
        const auto sent = pattern(chunk == 1 ? 3000 : 70000, i);
        EXPECT_EQ(co_await stream->write(sent), std::nullopt);
        EXPECT_EQ(stream->close_write(), std::nullopt);
        EXPECT_EQ(co_await read_all(*stream), sent);
      }
      // Both sides have closed and read to the end, so a stream still counted here would be one
      // that a session failed to forget.
      EXPECT_EQ(server.stream_count(), 0u);
      EXPECT_EQ(client.stream_count(), 0u);
    });
  }
}

TEST(YamuxSessionTest, DataFramesCarryAtMost16KiB) {
  run_until_done([](asio::any_io_executor ex) -> asio::awaitable<void> {
    auto pipe = make_memory_pipe(ex);
    Session client(ex, pipe.a);
    asio::co_spawn(ex, echo_streams(client), asio::detached);
    RawPeer peer{pipe.b};
    const FrameHeader open{FrameType::kWindowUpdate, flag::kSyn, 2, 0};
    co_await peer.send(open, "");
    // This single frame carries 40000 bytes, well above 16 KiB: the limit under test applies to
    // what the session sends, not to what it accepts. The FIN ends the echo's reading, and its
    // closing FIN in turn ends the loop below.
    const FrameHeader data{FrameType::kData, flag::kFin, 2, 40000};
    co_await peer.send(data, pattern(40000, 1));
    std::string echoed;
    std::vector<std::uint32_t> sizes;
    for (;;) {
      auto frame = co_await peer.next();
      if (!frame) break;
      // Window updates and empty data frames carry no echoed bytes and would spoil the size list.
      if (frame->first.type == FrameType::kData && frame->first.length > 0) {
        sizes.push_back(frame->first.length);
        echoed += frame->second;
      }
      if (frame->first.flags & flag::kFin) break;
    }
    EXPECT_EQ(echoed, pattern(40000, 1));
    for (auto size : sizes) EXPECT_LE(size, 16384u);
    // 40000 / 16384 is about 2.4, so no fewer than three frames can carry the echo within the
    // limit.
    EXPECT_GE(sizes.size(), 3u);
  });
}

/// A frame as the peer saw it.
struct Sent {
  std::uint32_t stream;
  FrameType type;
  std::uint16_t flags;
  std::uint32_t length;
  // Lets the expected and the received frames be compared as whole vectors, order included.
  friend bool operator==(const Sent&, const Sent&) = default;
};
// GoogleTest finds this through the argument's namespace and uses it in failure messages in place
// of a raw byte dump. The type is cast because a scoped enum has no stream output of its own.
void PrintTo(const Sent& frame, std::ostream* out) {
  *out << "{stream " << frame.stream << ", type " << static_cast<int>(frame.type) << ", flags "
       << frame.flags << ", length " << frame.length << "}";
}

// Writes of one stream that queue up behind each other go out in shared frames of at most
// 16 KiB; another stream's frame, a FIN or the writer taking the queue starts a new frame.
TEST(YamuxSessionTest, QueuedWritesOfAStreamShareItsLastFrame) {
  run_until_done([](asio::any_io_executor ex) -> asio::awaitable<void> {
    auto pipe = make_memory_pipe(ex);
    Session client(ex, pipe.a);
    RawPeer peer{pipe.b};
    for (std::uint32_t id : {2u, 4u}) {
      const FrameHeader open{FrameType::kWindowUpdate, flag::kSyn, id, 0};
      co_await peer.send(open, "");
      // Taking each ACK here keeps it out of the frames recorded later, and shows that the session
      // has handled the SYN before the next one is sent.
      EXPECT_EQ((co_await peer.next())->first.flags, flag::kAck);
    }
    auto a = (co_await client.accept()).value();
    auto b = (co_await client.accept()).value();
    // 24683 bytes for a and 16 for b, which is exactly what the writes below use up.
    const auto a_bytes = pattern(3 * 8192 + 100 + 7, 1);
    const auto b_bytes = pattern(5 + 5 + 6, 2);
    // None of these writes waits, so all of them queue up before the writer takes any.
    std::string_view a_left = a_bytes;
    std::string_view b_left = b_bytes;
    // Not a coroutine: `left` moves on as soon as this is called, and the returned write holds a
    // view into a_bytes or b_bytes, which outlive it.
    auto write = [](Stream& stream, std::string_view& left, std::size_t n) {
      auto piece = left.substr(0, n);
      left.remove_prefix(n);
      return stream.write(piece);
    };
    // The first two pieces fill one frame of 16384. The third starts a new one, which the next 100
    // bytes extend to 8292. Then b's 5 bytes come in between, so a's last 7 can't join that frame
    // and need their own.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(co_await write(a, a_left, 8192), std::nullopt);
    EXPECT_EQ(co_await write(a, a_left, 100), std::nullopt);
    EXPECT_EQ(co_await write(b, b_left, 5), std::nullopt);
    EXPECT_EQ(co_await write(a, a_left, 7), std::nullopt);
    EXPECT_EQ(a.close_write(), std::nullopt);
    EXPECT_EQ(co_await write(b, b_left, 5), std::nullopt);

    std::vector<Sent> sent;
    std::map<std::uint32_t, std::string> carried;
    auto take = [&](std::size_t frames) -> asio::awaitable<void> {
      for (std::size_t i = 0; i < frames; ++i) {
        auto frame = co_await peer.next();
        // If the transport ends early the list stays short, and the comparison at the end reports
        // which frames are missing.
        if (!frame) co_return;
        const auto& [header, payload] = *frame;
        sent.push_back({header.stream_id, header.type, header.flags, header.length});
        carried[header.stream_id] += payload;
      }
    };
    // The six queued frames are a's 16384 and 8292, b's 5, a's 7, a's FIN and b's second 5. Taking
    // them all makes sure that the writer has emptied the queue.
    co_await take(6);
    // The batch has gone: b's last frame is no longer in the queue to grow.
    EXPECT_EQ(co_await write(b, b_left, 6), std::nullopt);
    EXPECT_EQ(b.close_write(), std::nullopt);
    co_await take(2);

    EXPECT_EQ(sent, (std::vector<Sent>{{2, FrameType::kData, 0, 16384},
                                       {2, FrameType::kData, 0, 8192 + 100},
                                       {4, FrameType::kData, 0, 5},
                                       {2, FrameType::kData, 0, 7},
                                       {2, FrameType::kWindowUpdate, flag::kFin, 0},
                                       {4, FrameType::kData, 0, 5},
                                       {4, FrameType::kData, 0, 6},
                                       {4, FrameType::kWindowUpdate, flag::kFin, 0}}));
    EXPECT_EQ(carried[2], a_bytes);
    EXPECT_EQ(carried[4], b_bytes);
  });
}

TEST(YamuxSessionTest, UnreadCountsWhatArrivedUntilItIsRead) {
  run_until_done([](asio::any_io_executor ex) -> asio::awaitable<void> {
    auto pipe = make_memory_pipe(ex);
    Session client(ex, pipe.a);
    RawPeer peer{pipe.b};
    // One transport write: the session takes all three frames before the stream reads.
    std::string frames;
    append_header(frames, {FrameType::kWindowUpdate, flag::kSyn, 2, 0});
    append_header(frames, {FrameType::kData, 0, 2, 10});
    frames += "0123456789";
    append_header(frames, {FrameType::kData, flag::kFin, 2, 3});
    frames += "abc";
    co_await peer.send_raw(frames);
    auto stream = (co_await client.accept()).value();
    std::vector<char> buffer(4);
    // Of the 13 bytes that arrived, 4 are taken and 9 remain. The next read gets those 9 in one go
    // although they come from two frames: "456789" from the first and "abc" from the second.
    EXPECT_EQ(co_await stream.read_some(buffer), 4u);
    EXPECT_EQ(stream.unread(), 9u);
    buffer.resize(9);
    EXPECT_EQ(co_await stream.read_some(buffer), 9u);
    EXPECT_EQ(stream.unread(), 0u);
    // Zero bytes without an error is the end of the stream, and it comes only after the data that
    // arrived along with the FIN has been read.
    EXPECT_EQ(co_await stream.read_some(buffer), 0u);
  });
}

TEST(YamuxSessionTest, WriterWaitsForTheWindowAndGoesOnWhenTheReaderReads) {
  run_until_done([](asio::any_io_executor ex) -> asio::awaitable<void> {
    auto pipe = make_memory_pipe(ex);
    SessionConfig config;
    // With the receive window held at the protocol's initial size, the 1 MiB below can't be sent
    // until the reader gives credit back.
    config.stream_receive_window = kInitialStreamWindow;
    Session client(ex, pipe.a, config);
    Session server(ex, pipe.b, server_config());
    auto stream = co_await server.open();
    const auto sent = pattern(1 << 20, 3);
    bool written = false;
    // The lambda is handed over uncalled, so co_spawn keeps it alive along with its captures. The
    // captured locals belong to the outer coroutine, which stays until read_all has seen the
    // stream end.
    asio::co_spawn(
        ex,
        [&]() -> asio::awaitable<void> {
          EXPECT_EQ(co_await stream->write(sent), std::nullopt);
          // Set before close_write. The reader sees the end only after the FIN, so the flag is
          // certain to be true once read_all returns.
          written = true;
          stream->close_write();
        },
        asio::detached);
    auto accepted = co_await client.accept();
    // Gives the writer ample time to use up its credit, so a writer that ignores the window would
    // have finished by the check below.
    co_await pause(100ms);
    EXPECT_FALSE(written) << "the writer went past the receiver's window";
    EXPECT_EQ(co_await read_all(*accepted), sent);
    EXPECT_TRUE(written);
  });
}

TEST(YamuxSessionTest, ConnectionWindowCapsWhatStreamsAreGranted) {
  run_until_done([](asio::any_io_executor ex) -> asio::awaitable<void> {
    auto pipe = make_memory_pipe(ex);
    SessionConfig config;
    config.max_streams = 4;
    config.stream_receive_window = 1 << 20;
    // Room for the initial windows of all four allowed streams, plus 512 KiB to share out on top
    // of them.
    config.connection_receive_window = 4 * kInitialStreamWindow + 512 * 1024;
    Session client(ex, pipe.a, config);
    RawPeer peer{pipe.b};
    std::vector<std::uint32_t> granted;
    for (std::uint32_t id : {2u, 4u, 6u}) {
      const FrameHeader header{FrameType::kWindowUpdate, flag::kSyn, id, 0};
      co_await peer.send(header, "");
      auto ack = co_await peer.next();
      EXPECT_EQ(ack->first.flags, flag::kAck);
      granted.push_back(ack->first.length);
    }
    // The length of an ACK is the credit granted beyond the initial window. The first stream takes
    // the whole spare 512 KiB, though its own limit would allow more in total, and the later two
    // get nothing extra but are still accepted.
    EXPECT_EQ(granted, (std::vector<std::uint32_t>{512 * 1024, 0, 0}));
  });
}

TEST(YamuxSessionTest, HalfClosedStreamKeepsCarryingTheOtherWay) {
  run_until_done([](asio::any_io_executor ex) -> asio::awaitable<void> {
    auto pipe = make_memory_pipe(ex);
    Session client(ex, pipe.a);
    Session server(ex, pipe.b, server_config());
    auto opened = co_await server.open();
    co_await opened->write("hello");
    opened->close_write();
    // Closing is final for the side that closed: the write is refused with an error text, while
    // reading from the same stream still works further down.
    EXPECT_EQ(co_await opened->write("more"), "stream closed for writing");

    auto accepted = co_await client.accept();
    EXPECT_EQ(co_await read_all(*accepted), "hello");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(co_await accepted->write("world"), std::nullopt);
    accepted->close_write();
    EXPECT_EQ(co_await read_all(*opened), "worldworldworld");
    // The client has now both received and sent a FIN on the stream, so it no longer counts as
    // open.
    EXPECT_EQ(client.stream_count(), 0u);
  });
}

TEST(YamuxSessionTest, StreamBeyond512IsResetAndRoomComesBackWhenOneCloses) {
  run_until_done([](asio::any_io_executor ex) -> asio::awaitable<void> {
    auto pipe = make_memory_pipe(ex);
    Session client(ex, pipe.a);
    Session server(ex, pipe.b, server_config());
    std::vector<Stream> opened;
    // The handles stay in vectors because single streams are needed again: index 512 is the 513th
    // stream, the one expected to be refused, and the front one is reset later.
    for (int i = 0; i < 513; ++i) opened.push_back((co_await server.open()).value());
    std::vector<Stream> accepted;
    for (int i = 0; i < 512; ++i) accepted.push_back((co_await client.accept()).value());
    std::vector<char> buffer(16);
    auto refused = co_await opened[512].read_some(buffer);
    // The ASSERT_ macros of GoogleTest use a plain return, which a coroutine may not contain, so
    // coroutine bodies here use CO_ASSERT.
    CO_ASSERT(!(refused.has_value()));
    EXPECT_EQ(refused.error(), "stream reset");
    EXPECT_EQ(client.stream_count(), 512u);

    accepted.front().reset();
    // Waiting for this read to fail makes sure that the reset has reached the server before
    // another stream is opened in the freed place.
    auto ended = co_await opened.front().read_some(buffer);
    EXPECT_FALSE(ended.has_value());
    auto again = co_await server.open();
    co_await again->write("x");
    auto taken = co_await client.accept();
    // The refused stream was never handed to accept, so the next one to come out is the new
    // stream, which shows that the client has room again.
    EXPECT_EQ(taken->id(), again->id());
  });
}

TEST(YamuxSessionTest, HostileFramesEndTheSessionWithAProtocolGoAway) {
  struct Case {
    std::string name;
    std::function<asio::awaitable<void>(RawPeer&)> send;
    std::string error;
  };
  // Builds headers byte by byte for values the normal path has no use for. The order is version,
  // type, two bytes of flags, four of stream id and four of length, high byte first: 2, 1, 0, 1,
  // 0, 0, 0, 2 means version 2, type 1, flags 1, stream 2.
  auto raw = [](std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out.push_back(static_cast<char>(v));
    return out;
  };
  const std::vector<Case> cases = {
      {"bad version",
       [&](RawPeer& p) {
         return p.send_raw(raw({2, 1, 0, 1, 0, 0, 0, 2, 0, 0, 0, 0}));
       },
       "unsupported protocol version 2"},
      {"unknown type",
       [&](RawPeer& p) {
         return p.send_raw(raw({0, 9, 0, 1, 0, 0, 0, 2, 0, 0, 0, 0}));
       },
       "unknown frame type 9"},
      {"length over any window",
       [](RawPeer& p) {
         // Announces 2147483647 bytes and sends none, so the session has to refuse on the header
         // alone instead of waiting for the payload.
         return p.send({FrameType::kData, flag::kSyn, 2, 0x7fffffff}, "");
       },
       "data frame of 2147483647 bytes is larger than the receive window of 4194304"},
      {"data beyond the stream's credit",
       [](RawPeer& p) -> asio::awaitable<void> {
         // 3 MiB fit in the 4 MiB window and leave 1048576 bytes. The 2 MiB that follow would fit
         // in a fresh window too, so what refuses them is the credit left to this stream, not the
         // general size check.
         const FrameHeader first{FrameType::kData, flag::kSyn, 2, 3 << 20};
         co_await p.send(first, pattern(3 << 20, 0));
         const FrameHeader second{FrameType::kData, 0, 2, 2 << 20};
         co_await p.send(second, pattern(2 << 20, 0));
       },
       "stream 2 sent 2097152 bytes beyond its receive window (1048576 left)"},
      {"stream frame on stream 0",
       [](RawPeer& p) {
         // Stream id 0 stands for the session itself, as in pings and go-aways, so a window update
         // for it has no stream to apply to.
         return p.send({FrameType::kWindowUpdate, 0, 0, 5}, "");
       },
       "stream frame on stream 0"},
      {"peer opens a stream of this side's numbering",
       [](RawPeer& p) {
         // The session under test is the client, which uses odd ids itself. A peer may open even
         // ones only.
         return p.send({FrameType::kWindowUpdate, flag::kSyn, 3, 0}, "");
       },
       "the peer opened stream 3 with this side's numbering"},
      {"stream opened twice",
       [](RawPeer& p) -> asio::awaitable<void> {
         const FrameHeader open{FrameType::kWindowUpdate, flag::kSyn, 2, 0};
         co_await p.send(open, "");
         co_await p.send(open, "");
       },
       "stream 2 opened twice"},
      {"window update past 4 GiB",
       [](RawPeer& p) -> asio::awaitable<void> {
         // 0xffff0000 is 65536 short of 2^32. Added to the credit that a stream starts with, it no
         // longer fits in 32 bits.
         const FrameHeader header{FrameType::kWindowUpdate, flag::kSyn, 2, 0xffff0000};
         co_await p.send(header, "");
       },
       "window update overflows the window of stream 2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    run_until_done([&c](asio::any_io_executor ex) -> asio::awaitable<void> {
      auto pipe = make_memory_pipe(ex);
      Session client(ex, pipe.a);
      RawPeer peer{pipe.b};
      co_await c.send(peer);
      // Some cases open a valid stream before the bad frame, so accept may succeed first. The loop
      // below goes on until it returns the session's end.
      std::expected<Stream, SessionEnd> accepted = co_await client.accept();
      while (accepted) accepted = co_await client.accept();
      EXPECT_TRUE(accepted.error().failed);
      EXPECT_EQ(accepted.error().message, c.error);
      std::optional<FrameHeader> go_away;
      // Reads everything the session sent, up to the end of the transport. Acknowledgements may
      // come before the go-away, and the loop finishes only if the session also closes the
      // connection.
      while (auto frame = co_await peer.next()) {
        if (frame->first.type == FrameType::kGoAway) go_away = frame->first;
      }
      CO_ASSERT(go_away.has_value());
      // A go-away carries its reason in the length field.
      EXPECT_EQ(go_away->length, static_cast<std::uint32_t>(GoAwayCode::kProtocolError));
    });
  }
}

TEST(YamuxSessionTest, TransportFailingAtAnyReadOrWriteEndsEveryWaiter) {
  // Moves the injected fault through sixteen positions for writes and for reads, so that it
  // strikes while opening, sending, echoing or closing.
  for (std::size_t fail_at = 0; fail_at < 16; ++fail_at) {
    for (bool fail_write : {true, false}) {
      SCOPED_TRACE(::testing::Message() << (fail_write ? "write " : "read ") << fail_at);
      run_until_done([=](asio::any_io_executor ex) -> asio::awaitable<void> {
        PipeFaults faults{.read_chunk = 3000};
        (fail_write ? faults.fail_write_after : faults.fail_read_after) = fail_at;
        auto pipe = make_memory_pipe(ex, faults);
        // Declared outside the inner block because the echo loop may write to it after the
        // sessions are gone.
        std::optional<SessionEnd> client_end;
        {
          Session client(ex, pipe.a);
          Session server(ex, pipe.b, server_config());
          asio::co_spawn(ex, echo_streams(client, &client_end), asio::detached);
          for (int i = 0; i < 2; ++i) {
            auto stream = co_await server.open();
            // Any step may fail once the fault has struck, so each failure just leaves the loop.
            // What the test insists on is that no call waits for good.
            if (!stream) break;
            const auto sent = pattern(100000, i);
            if (co_await stream->write(sent)) break;
            stream->close_write();
            if (co_await read_all(*stream) != sent) break;
          }
          co_await pause(20ms);
        }
        // The sessions are destroyed by now. This lets the echo loop resume and record its end,
        // also in runs where the fault was never reached.
        co_await pause(20ms);
        CO_ASSERT(client_end.has_value());
        // An end that isn't marked as failed is accepted, since the sessions may have closed
        // normally. A failed one has to name the injected cause.
        if (client_end->failed) {
          EXPECT_EQ(client_end->message,
                    fail_write ? "write: injected write failure" : "injected read failure");
        }
      });
    }
  }
}

// The tunnel's accept loop runs on an executor of its own; the sessions may go first.
TEST(YamuxSessionTest, AnAcceptWaitingElsewhereWhenTheSessionGoesEndsWithTheSessionsEnd) {
  // Two contexts, run by hand on this one thread, fix the order in which the sessions' work and
  // the waiting accept go on.
  asio::io_context sessions_context;
  asio::io_context accepts_context;
  auto pipe = make_memory_pipe(sessions_context.get_executor());
  auto client = std::make_unique<Session>(sessions_context.get_executor(), pipe.a);
  auto server =
      std::make_unique<Session>(sessions_context.get_executor(), pipe.b, server_config());
  std::optional<std::expected<Stream, SessionEnd>> accepted;
  asio::co_spawn(
      accepts_context,
      [&accepted, &client]() -> asio::awaitable<void> { accepted = co_await client->accept(); },
      asio::detached);
  // Runs the accept up to the point where it waits for a stream. The next check confirms that it
  // really is waiting.
  accepts_context.poll();
  ASSERT_FALSE(accepted.has_value());
  client.reset();
  server.reset();
  // Everything of the sessions ends before the waiting accept runs again.
  sessions_context.run();
  accepts_context.run();
  ASSERT_TRUE(accepted.has_value());
  ASSERT_FALSE(accepted->has_value());
  EXPECT_EQ(accepted->error().message, "session closed");
}

TEST(YamuxSessionTest, PingIsAnsweredWithItsValue) {
  run_until_done([](asio::any_io_executor ex) -> asio::awaitable<void> {
    auto pipe = make_memory_pipe(ex);
    Session client(ex, pipe.a);
    RawPeer peer{pipe.b};
    const FrameHeader header{FrameType::kPing, flag::kSyn, 0, 77};
    co_await peer.send(header, "");
    auto pong = co_await peer.next();
    // The answer swaps SYN for ACK and returns 77 unchanged, which lets the sender match it to its
    // ping.
    EXPECT_EQ(pong->first, (FrameHeader{FrameType::kPing, flag::kAck, 0, 77}));
  });
}

// A transport whose peer takes nothing: every write waits until the transport closes.
class UnreadTransport final : public Transport {
 public:
  UnreadTransport(std::shared_ptr<Transport> inner, const asio::any_io_executor& executor)
      : inner_(std::move(inner)), closed_signal_(executor) {}
  asio::awaitable<std::expected<std::string, TransportEnd>> read() override {
    // Reading still works, so the session goes on receiving pings while its answers are stuck.
    return inner_->read();
  }
  asio::awaitable<std::optional<std::string>> write(std::string) override {
    while (!closed) co_await closed_signal_.wait();
    co_return "closed";
  }
  void close() override {
    // Set before the signal, so that a woken write finds the flag and returns. A write that starts
    // after closing sees it too and doesn't wait at all.
    closed = true;
    closed_signal_.notify();
    // Closing the inner transport as well ends a read that is still waiting there.
    inner_->close();
  }
  bool closed = false;

 private:
  std::shared_ptr<Transport> inner_;
  WakeSignal closed_signal_;
};

// A peer that pings on while reading nothing would make the answers pile up without end: past
// what writers may queue plus the answers' allowance, the session ends and flushes nothing.
TEST(YamuxSessionTest, PeerThatPingsWithoutReadingEndsTheSessionOnceAnswersPileUp) {
  run_until_done([](asio::any_io_executor ex) -> asio::awaitable<void> {
    using namespace asio::experimental::awaitable_operators;
    auto pipe = make_memory_pipe(ex);
    auto unread = std::make_shared<UnreadTransport>(pipe.a, ex);
    SessionConfig config;
    config.max_streams = 1;
    // The two limits come to 2048 bytes together. Answers to 5000 pings at 12 bytes each would
    // take 60000, far past that.
    config.write_queue_limit = 1024;
    config.reply_queue_limit = 1024;
    Session client(ex, unread, config);
    RawPeer peer{pipe.b};
    std::string pings;
    for (int i = 0; i < 5000; ++i) {
      append_header(pings, {FrameType::kPing, flag::kSyn, 0, static_cast<std::uint32_t>(i)});
    }
    co_await peer.send_raw(std::move(pings));
    asio::steady_timer limit(ex, 20s);
    // Whichever finishes first cancels the other. Index 0 means that accept returned; index 1
    // would mean that the session was still alive after 20 seconds, which fails the test instead
    // of hanging it.
    auto ended = co_await (client.accept() || limit.async_wait(asio::use_awaitable));
    CO_ASSERT(ended.index() == 0);
    const auto& accepted = std::get<0>(ended);
    CO_ASSERT(!accepted);
    EXPECT_TRUE(accepted.error().failed);
    EXPECT_TRUE(accepted.error().message.starts_with("the peer takes nothing while "))
        << accepted.error().message;
    // The blocked write returns only once the transport is closed, so the session must have closed
    // it without waiting for the queue to drain.
    EXPECT_TRUE(unread->closed);
  });
}

TEST(YamuxSessionTest, GoAwayEndsAcceptingWhileOpenStreamsGoOn) {
  run_until_done([](asio::any_io_executor ex) -> asio::awaitable<void> {
    auto pipe = make_memory_pipe(ex);
    Session client(ex, pipe.a);
    Session server(ex, pipe.b, server_config());
    auto opened = co_await server.open();
    co_await opened->write("ping");
    server.go_away();
    // The stream was opened before the go-away, so accept still hands it out. Only the accept
    // after it reports the end, and as an orderly one.
    auto accepted = co_await client.accept();
    CO_ASSERT(accepted.has_value());
    auto next = co_await client.accept();
    CO_ASSERT(!(next.has_value()));
    EXPECT_FALSE(next.error().failed);
    // Both directions are used after the go-away, to show that it stops new streams and leaves
    // open ones alone.
    co_await accepted->write("pong");
    accepted->close_write();
    opened->close_write();
    EXPECT_EQ(co_await read_all(*opened), "pong");
    EXPECT_EQ(co_await read_all(*accepted), "ping");
  });
}

TEST(YamuxSessionTest, StreamsReadWhatArrivedBeforeTheSessionWentAway) {
  run_until_done([](asio::any_io_executor ex) -> asio::awaitable<void> {
    auto pipe = make_memory_pipe(ex);
    Session client(ex, pipe.a);
    std::optional<Stream> accepted;
    {
      Session server(ex, pipe.b, server_config());
      auto opened = co_await server.open();
      co_await opened->write("last words");
      accepted.emplace((co_await client.accept()).value());
      // Leaves time for the data to cross before the server is destroyed at the end of this block.
      co_await pause(20ms);
    }
    // The bytes are still delivered and followed by a clean end: an error would have added its
    // text in angle brackets. Writing, by contrast, fails from here on.
    EXPECT_EQ(co_await read_all(*accepted), "last words");
    EXPECT_NE(co_await accepted->write("late"), std::nullopt);
    auto end = co_await client.accept();
    CO_ASSERT(!(end.has_value()));
    EXPECT_FALSE(end.error().failed);
  });
}


// The sessions run on one strand of a runtime with several threads; every stream's writer,
// reader and echo runs on a strand of its own, so reads, writes, credit and window updates of
// several streams cross threads all the time.
struct ThreadedPair {
  explicit ThreadedPair(SessionConfig client_config = {})
      : sessions(asio::make_strand(runtime.executor())),
        pipe(make_memory_pipe(sessions)),
        client(std::make_shared<Session>(sessions, pipe.a, client_config)),
        server(std::make_shared<Session>(sessions, pipe.b, server_config())) {}

  // Each call makes a new strand. Coroutines spawned through separate calls can run at the same
  // moment on different threads, while each one stays serial in itself.
  asio::any_io_executor own_strand() { return asio::make_strand(runtime.executor()); }

  // Declared first because the members below use its executor while they are built. It is also
  // destroyed last, after both sessions.
  Runtime runtime{4};
  asio::any_io_executor sessions;
  test::MemoryPipe pipe;
  std::shared_ptr<Session> client;
  std::shared_ptr<Session> server;
};

/// Sends `bytes` and closes the sending side, on the caller's executor.
asio::awaitable<std::optional<std::string>> send_all(std::shared_ptr<Stream> stream,
                                                     std::string bytes) {
  // The stream is shared with a reader on another strand, so the coroutine holds its own pointer.
  // It owns `bytes` as well, since the write may wait for credit long after the caller has moved
  // on.
  auto failure = co_await stream->write(bytes);
  if (!failure) failure = stream->close_write();
  co_return failure;
}

asio::awaitable<std::string> read_all_of(std::shared_ptr<Stream> stream) {
  // read_all takes a plain reference; this frame holds the pointer that keeps the stream alive
  // until it returns.
  co_return co_await read_all(*stream);
}

asio::awaitable<void> echo_until_end(Stream stream) {
  std::vector<char> buffer(8192);
  for (;;) {
    auto n = co_await stream.read_some(buffer);
    if (!n || *n == 0) break;
    // While this waits for credit nothing more is read from the stream, so a peer that sends
    // without reading the echo comes to a stop in the end.
    if (co_await stream.write(std::string_view(buffer.data(), *n))) co_return;
  }
  stream.close_write();
}

TEST(YamuxSessionTest, StreamsUsedFromSeveralThreadsAtOnceCarryEveryByteBothWays) {
  // The protocol's smallest window, so that every writer runs out of credit again and again
  // and goes on only with the window updates that readers on other threads send. A writer
  // that went past its credit would end the session with a protocol error.
  SessionConfig client_config;
  client_config.stream_receive_window = kInitialStreamWindow;
  ThreadedPair pair(client_config);
  constexpr int kStreams = 6;
  const std::size_t size = 3u << 20;
  std::vector<std::future<std::optional<std::string>>> sent;
  std::vector<std::future<std::string>> echoed;
  // The lambda is called right here, and its closure lasts until block_on returns. The coroutines
  // spawned inside run on past that, which is why the futures live in the test body.
  pair.runtime.block_on([&]() -> asio::awaitable<void> {
    asio::co_spawn(
        pair.own_strand(),
        [&]() -> asio::awaitable<void> {
          for (;;) {
            auto stream = co_await pair.client->accept();
            if (!stream) co_return;
            asio::co_spawn(pair.own_strand(), echo_until_end(std::move(*stream)), asio::detached);
          }
        },
        asio::detached);
    for (int i = 0; i < kStreams; ++i) {
      auto opened = co_await pair.server->open();
      CO_ASSERT(opened.has_value());
      auto stream = std::make_shared<Stream>(std::move(*opened));
      // Sending and reading need to overlap. If the 3 MiB were sent first, the echo would run out
      // of credit, stop reading, and leave the sender waiting as well.
      sent.push_back(
          asio::co_spawn(pair.own_strand(), send_all(stream, pattern(size, i)), asio::use_future));
      echoed.push_back(asio::co_spawn(pair.own_strand(), read_all_of(stream), asio::use_future));
    }
  }());
  for (int i = 0; i < kStreams; ++i) {
    EXPECT_EQ(sent[i].get(), std::nullopt) << "stream " << i;
    // Compared with == inside EXPECT_TRUE so that a mismatch doesn't print two strings of 3 MiB
    // each.
    EXPECT_TRUE(echoed[i].get() == pattern(size, i)) << "stream " << i;
  }
}

TEST(YamuxSessionTest, StreamResetFromAnotherThreadWhileItsPeerSendsLeavesTheOtherStreamWhole) {
  ThreadedPair pair;
  const std::size_t size = 4u << 20;
  std::future<std::optional<std::string>> whole_sent;
  std::future<std::string> whole_echoed;
  std::future<std::optional<std::string>> cut_sent;
  pair.runtime.block_on([&]() -> asio::awaitable<void> {
    auto whole = std::make_shared<Stream>((co_await pair.server->open()).value());
    auto cut = std::make_shared<Stream>((co_await pair.server->open()).value());
    whole_sent = asio::co_spawn(pair.own_strand(), send_all(whole, pattern(size, 1)),
                                asio::use_future);
    whole_echoed = asio::co_spawn(pair.own_strand(), read_all_of(whole), asio::use_future);
    // Far more than a window: the writer is still sending when the other side gives up.
    cut_sent = asio::co_spawn(pair.own_strand(), send_all(cut, pattern(size * 4, 2)),
                              asio::use_future);

    // Streams come out of accept in the order they were opened, so this is `whole` and the next is
    // `cut`.
    auto first = (co_await pair.client->accept()).value();
    asio::co_spawn(pair.own_strand(), echo_until_end(std::move(first)), asio::detached);
    auto second = std::make_shared<Stream>((co_await pair.client->accept()).value());
    // Captures the pointer by value, because the reader goes on after the enclosing coroutine has
    // returned.
    auto reader = [second]() -> asio::awaitable<void> {
      std::vector<char> buffer(8192);
      // Stops after about 300000 of the 16 MiB. The default window is 4 MiB, so the sender can't
      // have finished and is sure to meet the reset.
      for (std::size_t got = 0; got < 300000;) {
        auto n = co_await second->read_some(buffer);
        if (!n || *n == 0) co_return;
        got += *n;
      }
      second->reset();
    };
    asio::co_spawn(pair.own_strand(), reader, asio::detached);
  }());
  // The reset has to surface as an error in the sender on its own strand, while the other stream,
  // on the same two sessions, completes in full.
  EXPECT_EQ(cut_sent.get(), "stream reset");
  EXPECT_EQ(whole_sent.get(), std::nullopt);
  EXPECT_TRUE(whole_echoed.get() == pattern(size, 1));
}

}  // namespace
}  // namespace fernwick::net::yamux
