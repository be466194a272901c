#pragma once

#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "cancellation/cancel_token.h"
#include "core/set_once.h"

namespace fernwick::cancellation {

/// Long operations started from the page, by operation id (compared byte for byte), each with
/// the sending side of its cancel channel. Every call holds the registry's lock only for one map
/// change (and, for a cancel, the write to one channel) and never suspends, so it can be called
/// from coroutines and plain threads alike.
class CancellationRegistry {
 public:
  /// Registers `id` and answers a token of its new channel. An earlier registration under the
  /// same id is replaced: its channel closes and its token keeps its last value.
  CancelToken register_operation(std::string id);
  /// Removes the entry of `id` only when it still belongs to `token`'s channel, so an operation
  /// whose id was registered again by a newer one cannot remove the newer entry.
  void unregister_operation(std::string_view id, const CancelToken& token);
  /// Whether any operation is registered.
  bool has_active_operations() const;
  /// Trips the channel registered under `id`, if any; the entry stays registered.
  void cancel(std::string_view id);

 private:
  struct Entry {
    CancelSender sender;
    CancelToken token;
  };

  mutable std::mutex mutex_;
  std::map<std::string, Entry, std::less<>> entries_;
};

/// The process's registry, created empty on first use.
inline constinit Lazy<CancellationRegistry> CANCELLATION_REGISTRY;

/// CANCELLATION_REGISTRY.register_operation(id).
CancelToken register_cancellation(std::string id);

/// CANCELLATION_REGISTRY.unregister_operation(id, token).
void unregister_cancellation(std::string_view id, const CancelToken& token);

/// CANCELLATION_REGISTRY.has_active_operations().
bool has_active_operations();

/// CANCELLATION_REGISTRY.cancel(id): the body of the cancel_download and cancel_import commands.
void cancel_operation(std::string_view id);

/// Registers an operation for the lifetime of this object and unregisters its own entry when
/// destroyed, also when the operation ends by an exception.
class CancelRegistration {
 public:
  explicit CancelRegistration(std::string id)
      : id_(std::move(id)), token_(register_cancellation(id_)) {}
  ~CancelRegistration() { unregister_cancellation(id_, token_); }
  CancelRegistration(const CancelRegistration&) = delete;
  CancelRegistration& operator=(const CancelRegistration&) = delete;

  /// The operation's token.
  CancelToken& token() { return token_; }

 private:
  std::string id_;
  CancelToken token_;
};

}  // namespace fernwick::cancellation
