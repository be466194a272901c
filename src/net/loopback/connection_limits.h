#pragma once

#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include <boost/system/error_code.hpp>

namespace fernwick::net::loopback {

/// The caps on one listener's connections and the eviction that keeps them, so that strangers
/// who connect and say nothing (or say it slowly) hold only a few handles and never crowd out a
/// caller whose request arrives at once. Safe to share between connections that run on
/// different threads. Made with std::make_shared: every connection that holds a place in the
/// limits (Open, Waiting) keeps them alive, so a connection that is destroyed after every other
/// owner has gone (a stop that destroys whatever is still queued) still lets go of its place.
class ConnectionLimits : public std::enable_shared_from_this<ConnectionLimits> {
 public:
  /// Connections still waiting for their request head; one more evicts the oldest of them.
  static constexpr std::size_t kWaitingLimit = 64;
  /// All open connections; well below the usual open-file limit of 1,024.
  static constexpr std::size_t kOpenLimit = 512;

  ConnectionLimits() = default;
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

  /// Lists a connection as waiting for its request head while this lives, or until release().
  /// `evict` ends the wait early for a newer connection: it must make what the connection
  /// awaits complete (cut_short), never close it; closing stays with the connection's owner.
  /// It runs on the thread that admits the newer connection, with the limits locked: it must
  /// not use the limits, and a connection served on a thread of its own hands the cut to its
  /// own strand or lane (RemoteCut).
  class Waiting {
   public:
    Waiting(std::shared_ptr<ConnectionLimits> limits, std::function<void()> evict);
    ~Waiting() { release(); }
    Waiting(const Waiting&) = delete;
    Waiting& operator=(const Waiting&) = delete;

    /// The head arrived: the connection is no longer a candidate for eviction. False when it
    /// was evicted already: its cut may still be on its way (a connection on a thread of its
    /// own gets it posted), and the connection must end rather than be served, as the newer
    /// one already took its place.
    bool release();

   private:
    friend class ConnectionLimits;
    void evict();

    std::shared_ptr<ConnectionLimits> limits_;
    std::function<void()> evict_;
    std::list<Waiting*>::iterator slot_;
    bool listed_ = true;
    bool evicted_ = false;
  };

  /// Whether a connection just accepted may be served: its count, taken at once, so that
  /// connections accepted faster than the threads that serve them start are counted all the
  /// same. At the open limit the oldest waiting connection is evicted to make room; with none
  /// waiting, nothing: the new one is to be closed unserved.
  std::optional<Open> admit();

  /// After a failed accept: when the process or system is out of handles, evicts the oldest
  /// waiting connection, so that the next accept can succeed.
  void relieve(const boost::system::error_code& accept_error);

  [[nodiscard]] std::size_t open() const;
  [[nodiscard]] std::size_t waiting() const;

 private:
  // With mutex_ held.
  void evict_oldest();

  mutable std::mutex mutex_;

  std::list<Waiting*> waiting_;  ///< oldest first
  std::size_t open_ = 0;
};

}  // namespace fernwick::net::loopback
