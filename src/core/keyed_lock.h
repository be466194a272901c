#pragma once

#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "core/async_lock.h"

namespace fernwick {

/// Takes the process-wide AsyncLock of `key`, made on first use, so that the operations on one
/// thing (an installation's modpack, a project in a content folder) run one at a time. Callers
/// give their keys a prefix of their own. The locks live as long as the process: one may still
/// be held by a task that ends after static objects are destroyed.
boost::asio::awaitable<AsyncLock::Guard> lock_keyed(std::string key);
/// The lock of `key` when nobody holds it; nothing (at once) when somebody does.
std::optional<AsyncLock::Guard> try_lock_keyed(std::string key);

}  // namespace fernwick
