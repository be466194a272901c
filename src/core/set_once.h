#pragma once

#include <atomic>
#include <mutex>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

#include "core/error.h"

namespace fernwick {

/// Raised by a reader that finds a process-wide slot still empty; the text names the slot,
/// for example "Installations config not initialized".
class SlotEmptyError : public Error {
 public:
  using Error::Error;
};

/// Ends the process after logging `message` at error level under the target "Fernwick".
/// Used where filling a slot a second time would leave two owners of the same state.
[[noreturn]] void fatal(std::string_view message);

/// A process-wide slot filled exactly once and never cleared.
///
/// Each slot carries its own texts: the one a reader gets when the slot is still empty and the
/// fatal one of a second fill. Constructible at compile time, so a slot declared `constinit`
/// at namespace scope is ready before any other static initialiser runs:
///
///     constinit SetOnce<Config> COMMON_CONFIG{"Common config not initialized",
///                                             "COMMON_CONFIG already initialized"};
///
/// Reads are lock-free once the slot is filled. The slot gives out references to its value;
/// a value that is changed after publication brings its own lock.
template <class T>
class SetOnce {
 public:
  constexpr SetOnce(std::string_view empty_text, std::string_view filled_text)
      : empty_text_(empty_text), filled_text_(filled_text) {}
  SetOnce(const SetOnce&) = delete;
  SetOnce& operator=(const SetOnce&) = delete;

  /// Fills the slot. A second fill ends the process with the slot's fatal text.
  T& set(T value) {
    if (!try_set(std::move(value))) fatal(filled_text_);
    return *value_;
  }

  /// Fills the slot unless it is already filled; answers whether this call filled it.
  bool try_set(T value) { return try_emplace(std::move(value)); }

  /// Fills the slot with a value built in place from `args` (for types that cannot be moved)
  /// unless it is already filled; answers whether this call filled it.
  template <class... Args>
  bool try_emplace(Args&&... args) {
    std::lock_guard lock(fill_mutex_);
    if (filled_.load(std::memory_order_relaxed)) return false;
    value_.emplace(std::forward<Args>(args)...);
    filled_.store(true, std::memory_order_release);
    return true;
  }

  /// The value; throws SlotEmptyError with the slot's empty text while the slot is empty.
  T& get() {
    if (!is_set()) throw SlotEmptyError(std::string(empty_text_));
    return *value_;
  }
  const T& get() const {
    if (!is_set()) throw SlotEmptyError(std::string(empty_text_));
    return *value_;
  }

  /// The value, or nullptr while the slot is empty (for readers that poll).
  T* try_get() { return is_set() ? &*value_ : nullptr; }
  const T* try_get() const { return is_set() ? &*value_ : nullptr; }

  bool is_set() const { return filled_.load(std::memory_order_acquire); }

  /// The text a reader of the empty slot reports.
  std::string_view empty_text() const { return empty_text_; }

 private:
  std::string_view empty_text_;
  std::string_view filled_text_;
  std::mutex fill_mutex_;
  std::atomic<bool> filled_{false};
  std::optional<T> value_;
};

/// A process-wide value created on first use, at most once even when first used from several
/// threads at the same moment: by `make` when given, else by T's default constructor (which
/// also serves types that cannot be moved, such as ones holding a mutex).
template <class T>
class Lazy {
 public:
  constexpr Lazy() = default;
  constexpr explicit Lazy(T (*make)()) : make_(make) {}
  Lazy(const Lazy&) = delete;
  Lazy& operator=(const Lazy&) = delete;

  /// The value, created now when this is the first use.
  T& get() {
    std::call_once(once_, [this] {
      if constexpr (std::is_move_constructible_v<T>) {
        if (make_ != nullptr) {
          value_.emplace(make_());
          return;
        }
      }
      if constexpr (std::is_default_constructible_v<T>) value_.emplace();
    });
    return *value_;
  }
  T& operator*() { return get(); }
  T* operator->() { return &get(); }

 private:
  T (*make_)() = nullptr;
  std::once_flag once_;
  std::optional<T> value_;
};

}  // namespace fernwick
