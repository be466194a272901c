#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "content/store/snapshot_records.h"

namespace fernwick::game::launch::steps {

/// How long after a modpack update a crash still counts as the update's failure: 72 hours.
inline constexpr std::uint64_t kRollbackWindowMillis = 259'200'000;

/// The pending modpack rollbacks of the installations, kept beside their snapshots. Blocking.
struct PendingRollbacks {
  std::function<std::optional<content::store::PendingRollback>(const std::string& id)> read;
  std::function<void(const content::store::PendingRollback&)> record;
  std::function<void(const std::string& id)> clear;
  /// Keeps the installation's newest snapshots and drops the others.
  std::function<void(const std::string& id)> prune;
};

/// Settles the installation's pending rollback once its game has ended: a crash within the
/// window after the update (the update's time in the future counts as now) marks the update as
/// failed, with the crash's time and `failure`, and answers the record to announce; a clean end,
/// or a crash after the window, clears the record and prunes the snapshots. Nothing without a
/// record or without `rollbacks.read`.
std::optional<content::store::PendingRollback> settle_pending_rollback(
    const PendingRollbacks& rollbacks, const std::string& id, bool crashed,
    const std::optional<std::string>& failure, std::uint64_t now_millis);

}  // namespace fernwick::game::launch::steps
