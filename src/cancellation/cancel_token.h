#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <shared_mutex>
#include <utility>
#include <vector>

#include <boost/asio/awaitable.hpp>
#include <boost/system/error_code.hpp>

namespace fernwick::cancellation {

namespace detail {

/// The shared state of one registered operation: a cancelled flag, a version that each cancel
/// advances, whether the sending side is gone, and the coroutines waiting for a change.
class CancelChannel {
 public:
  /// Completes one wait: (no error, true) for a cancel, (no error, false) for a closed channel,
  /// (operation_aborted, false) when the waiter itself was cancelled.
  using Completion = std::move_only_function<void(boost::system::error_code, bool)>;

  bool value() const;
  std::uint64_t version() const;
  bool closed() const;

  /// Sets the flag, advances the version and wakes every waiter.
  void trip();
  /// Marks the channel closed and wakes every waiter; the flag keeps its value.
  void close();
  /// Completes at once when the version is past `seen` or the channel is closed; otherwise
  /// keeps `complete` until then. Answers an id for abort_wait(), 0 when completed at once.
  std::uint64_t wait(std::uint64_t seen, Completion complete);
  /// Completes a kept waiter with operation_aborted; does nothing when it already completed.
  void abort_wait(std::uint64_t id);

 private:
  std::vector<Completion> take_waiters();

  mutable std::shared_mutex mutex_;
  bool value_ = false;
  std::uint64_t version_ = 0;
  bool closed_ = false;
  std::uint64_t next_waiter_ = 1;
  std::vector<std::pair<std::uint64_t, Completion>> waiters_;
};

}  // namespace detail

/// The receiving side of one operation's cancel channel. A long task reads it between its steps
/// and can await it alongside other work. Copies share the channel; each copy tracks which
/// cancels it has already seen through changed().
class CancelToken {
 public:
  /// True once the operation was cancelled; keeps its last value after the registration ends.
  bool is_cancelled() const { return channel_->value(); }

  /// True once the sending side is gone: the registration was removed or replaced, so no
  /// further cancel can arrive.
  bool is_closed() const { return channel_->closed(); }

  /// Suspends until a cancel this token has not seen yet (answers true) or until the channel
  /// closes (answers false). Supports per-operation cancellation, so it can race other work,
  /// for example `co_await (token.changed() || timer.async_wait(use_awaitable))`. The token
  /// must outlive the wait.
  boost::asio::awaitable<bool> changed();

  /// Tokens of the same channel compare equal.
  bool operator==(const CancelToken& other) const { return channel_ == other.channel_; }

 private:
  friend class CancelSender;
  explicit CancelToken(std::shared_ptr<detail::CancelChannel> channel)
      : channel_(std::move(channel)) {}

  std::shared_ptr<detail::CancelChannel> channel_;
  std::uint64_t seen_version_ = 0;
};

/// The one sending side of a channel. Destroying it closes the channel.
class CancelSender {
 public:
  /// A new channel: not cancelled, version 0.
  CancelSender();
  ~CancelSender();
  CancelSender(CancelSender&& other) noexcept = default;
  CancelSender& operator=(CancelSender&& other) noexcept;
  CancelSender(const CancelSender&) = delete;
  CancelSender& operator=(const CancelSender&) = delete;

  /// A new receiving handle of this channel.
  CancelToken token() const { return CancelToken(channel_); }
  /// Cancels: the flag becomes true, the version advances, waiters wake. Repeatable.
  void trip() const { channel_->trip(); }

 private:
  std::shared_ptr<detail::CancelChannel> channel_;
};

}  // namespace fernwick::cancellation
