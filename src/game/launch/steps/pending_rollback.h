#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "store/snapshot_records.h"

namespace fernwick::game::launch::steps {

/// How long after a modpack update a crash still counts as the update's failure: 72 hours.
inline constexpr std::uint64_t kRollbackWindowMillis = 259'200'000;

/// The pending modpack rollbacks of the installations, kept beside their snapshots. Blocking;
/// with nothing overridden there are none.
class PendingRollbacks {
 public:
  virtual ~PendingRollbacks() = default;
  virtual std::optional<store::PendingRollback> read(const std::string& /*id*/) const {
    return std::nullopt;
  }
  virtual void record(const store::PendingRollback& /*record*/) const {}
  virtual void clear(const std::string& /*id*/) const {}
  /// Keeps the installation's newest snapshots and drops the others.
  virtual void prune(const std::string& /*id*/) const {}
};

/// Settles the installation's pending rollback once its game has ended: a crash within the
/// window after the update (the update's time in the future counts as now) marks the update as
/// failed, with the crash's time and `failure`, and answers the record to announce; a clean end,
/// or a crash after the window, clears the record and prunes the snapshots. Nothing without a
/// record.
std::optional<store::PendingRollback> settle_pending_rollback(
    const PendingRollbacks& rollbacks, const std::string& id, bool crashed,
    const std::optional<std::string>& failure, std::uint64_t now_millis);

}  // namespace fernwick::game::launch::steps
