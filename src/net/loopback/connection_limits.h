#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include <boost/intrusive/list.hpp>
#include <boost/system/error_code.hpp>

namespace fernwick::net::loopback {

/// The caps on one listener's connections and the eviction that keeps them, so that strangers
/// who connect and say nothing (or say it slowly) hold only a few handles and never crowd out a
/// caller whose request arrives at once. Safe to share between connections that run on
/// different threads. Made with std::make_shared: every connection that holds a place in the
/// limits (Open) keeps them alive, so a connection that is destroyed after every other owner has
/// gone (a stop that destroys whatever is still queued) still lets go of its place. A Waiting
/// does not: its connection's Open, or another owner, outlives it.
///
/// Only a connection that has read everything that has arrived, and is not reading, is evicted:
/// one whose bytes wait in its socket is passed over until its own thread has read them, and one
/// that is reading until it has released its place or found it must wait on, so that a request
/// that came is never cut for a newer connection; nor one listed within the grace for its first
/// bytes (kFirstBytesGrace). An eviction looks at the oldest few connections only
/// (kEvictionLook), so that it costs the same whatever the number listed: those passed over
/// are about to be read by their own threads. Nothing is evicted while the places are not
/// pressed: a caller's connection whose head has not come yet waits for it. And a connection
/// that has shown who it is (one waiting for its next head or its body) is evicted only for a
/// newcomer that has shown it too.
class ConnectionLimits : public std::enable_shared_from_this<ConnectionLimits> {
 public:
  /// Connections still waiting for their request head while the places are pressed; one more
  /// evicts the oldest of them.
  static constexpr std::size_t kWaitingLimit = 64;
  /// All open connections; well below the usual open-file limit of 1,024.
  static constexpr std::size_t kOpenLimit = 512;
  /// From this many open connections on, the places count as pressed: below it there is room
  /// for every caller, and no waiting head is evicted to keep kWaitingLimit.
  static constexpr std::size_t kPressedOpen = kOpenLimit / 2;

  /// What a waiting connection waits for. Heads are capped (kWaitingLimit, while the places are
  /// pressed) and evicted first; the next head of a connection kept alive for a caller who has
  /// shown who it is has a cap of its own (so that strangers' heads never push it out) and goes
  /// only at the open cap, after the heads, for a newcomer that has shown who it is too; a body
  /// (of a head that passed its checks) only then, when neither waits.
  enum class Awaits { kHead, kNextHead, kBody };

  /// How long a connection just listed is left be while nothing has arrived for it. A caller
  /// sends its request as soon as it has connected, but on a busy machine those bytes can come a
  /// moment after the connection is listed: without this, a flood whose older connections all
  /// hold unread bytes would evict the caller's in that moment.
  static constexpr std::chrono::milliseconds kFirstBytesGrace{10};

  /// How many of the oldest listed connections an eviction looks at, at most, before it gives
  /// up; each may cost one question to the system (whether bytes wait in its socket).
  static constexpr std::size_t kEvictionLook = 4;

  explicit ConnectionLimits(
      std::chrono::steady_clock::duration first_bytes_grace = kFirstBytesGrace)
      : first_bytes_grace_(first_bytes_grace) {}
  ConnectionLimits(const ConnectionLimits&) = delete;
  ConnectionLimits& operator=(const ConnectionLimits&) = delete;

  /// Counts one open connection while it lives; moved, the count goes with it.
  class Open {
   public:
    explicit Open(std::shared_ptr<ConnectionLimits> limits);
    ~Open();
    Open(Open&& other) noexcept = default;
    Open& operator=(Open&&) = delete;

   private:
    friend class ConnectionLimits;
    struct Counted {};
    // With the limits locked and the connection counted already.
    Open(std::shared_ptr<ConnectionLimits> limits, Counted) : limits_(std::move(limits)) {}

    std::shared_ptr<ConnectionLimits> limits_;  ///< null once moved from
  };

  /// Lists a connection as waiting for its request head (or body) while this lives, or until
  /// release(). `evict` ends the wait early for a newer connection: it must make what the
  /// connection awaits complete (cut_short), never close it; closing stays with the connection's
  /// owner. `unread` tells whether bytes have arrived that the connection has not read yet
  /// (unset: never); while they have, it is not evicted. Both run on the thread that admits the
  /// newer connection, with the limits locked: they must not use the limits, and a connection
  /// served on a thread of its own hands the cut to its own strand or lane (RemoteCut).
  class Waiting : public boost::intrusive::list_base_hook<> {
   public:
    Waiting(ConnectionLimits& limits, std::function<void()> evict,
            std::function<bool()> unread = nullptr, Awaits awaits = Awaits::kHead);
    ~Waiting() { release(); }
    Waiting(const Waiting&) = delete;
    Waiting& operator=(const Waiting&) = delete;

    /// What it waited for arrived: the connection is no longer a candidate for eviction. False
    /// when it was evicted already: its cut may still be on its way (a connection on a thread of
    /// its own gets it posted), and the connection must end rather than be served, as the newer
    /// one already took its place.
    bool release();

    /// The connection is about to read what has arrived: it is not evicted until end_read() or
    /// release(), so that what it reads is never cut between the read and the release. False
    /// when it was evicted already: it must end, as when release() says so. Lock-free; on the
    /// connection's own thread.
    bool begin_read();
    /// What it read did not finish what it waits for: it may be evicted again.
    void end_read();
    /// As end_read(), and from now on it may be evicted whatever waits in its socket: what comes
    /// after what it has read is not to be read (a stranger's pipelined requests).
    void end_read_ignoring_unread();

   private:
    friend class ConnectionLimits;
    enum class State : unsigned char { kWaiting, kReading, kEvicted };
    // With the limits locked: false, and nothing done, when it is reading.
    bool try_evict();
    [[nodiscard]] bool has_unread() const { return unread_ && unread_(); }

    ConnectionLimits* limits_;  ///< not owned: counting it from every lane costs a shared count
    std::function<void()> evict_;
    std::function<bool()> unread_;
    boost::intrusive::list<Waiting>& list_;  ///< listed in without an allocation of its own
    std::chrono::steady_clock::time_point listed_at_;
    bool listed_ = true;     ///< with the limits locked
    bool released_ = false;  ///< by the owner; its own, so no lock
    std::atomic<State> state_{State::kWaiting};
  };

  /// Whether a connection just accepted may be served: its count, taken at once, so that
  /// connections accepted faster than the threads that serve them start are counted all the
  /// same. At the open limit, nothing: the new one waits for a place (admit() again, once
  /// `room` has been called or a little later) or is closed unserved. To make that place, the
  /// oldest waiting connection is evicted, and it keeps its place until it has ended, so that
  /// the open connections, evicted ones included, never pass the limit; while one evicted so is
  /// still ending, no other is. Only a connection waiting for its first head goes, unless what
  /// has arrived of the new one shows who it is (`shown`: the secret or a session); then, after
  /// those, one waiting for its next head, then one waiting for its body.
  std::optional<Open> admit(bool shown = false);

  /// Whether strangers press the places: every one of them is taken, or half are and the
  /// connections waiting for their first head are at their cap (kWaitingLimit). A burst of
  /// callers that fits the places never is.
  [[nodiscard]] bool crowded() const;

  /// Called, with the limits locked, whenever a connection evicted for a place of admit() has
  /// ended: it must only hand the news on (post it). Unset: nobody is told.
  void on_room(std::function<void()> room);

  /// After a failed accept: when the process or system is out of handles, evicts the oldest
  /// connection waiting for its first head, so that the next accept can succeed.
  void relieve(const boost::system::error_code& accept_error);

  [[nodiscard]] std::size_t open() const;
  /// Connections evicted to make room for admit() that have not ended yet.
  [[nodiscard]] std::size_t leaving() const;
  /// How long a connection just listed is left be while nothing has arrived for it.
  [[nodiscard]] std::chrono::steady_clock::duration first_bytes_grace() const {
    return first_bytes_grace_;
  }
  /// Connections waiting for their head.
  [[nodiscard]] std::size_t waiting() const;

 private:
  // With mutex_ held. The oldest of `list` that may be evicted, `spared` never; false when
  // there is none.
  bool evict_oldest(boost::intrusive::list<Waiting>& list, const Waiting* spared = nullptr);
  // With mutex_ held: a head; for a newcomer that has shown who it is, then a kept-alive
  // connection's next head, then a body.
  bool make_room(bool shown);
  boost::intrusive::list<Waiting>& list_of(Awaits awaits);

  const std::chrono::steady_clock::duration first_bytes_grace_;
  mutable std::mutex mutex_;

  boost::intrusive::list<Waiting> heads_;       ///< oldest first
  boost::intrusive::list<Waiting> next_heads_;  ///< oldest first
  boost::intrusive::list<Waiting> bodies_;      ///< oldest first
  std::size_t open_ = 0;
  /// Connections evicted to make room for admit() that have not ended yet.
  std::size_t leaving_ = 0;
  std::function<void()> room_;
};

}  // namespace fernwick::net::loopback
