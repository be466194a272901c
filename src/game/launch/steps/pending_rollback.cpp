#include "game/launch/steps/pending_rollback.h"

#include "core/log.h"

namespace fernwick::game::launch::steps {
namespace {

/// Runs one call on the records; its failure is logged and changes nothing else.
template <class Call>
void logged(const std::string& id, const char* what, Call call) {
  try {
    call();
  } catch (const std::exception& failure) {
    log::logger("game").warn("Failed to {} the pending rollback of {}: {}", what, id,
                             failure.what());
  }
}

}  // namespace

std::optional<store::PendingRollback> settle_pending_rollback(
    const PendingRollbacks& rollbacks, const std::string& id, bool crashed,
    const std::optional<std::string>& failure, std::uint64_t now_millis) {
  std::optional<store::PendingRollback> pending;
  logged(id, "read", [&] { pending = rollbacks.read(id); });
  if (!pending) return std::nullopt;
  const std::uint64_t since_update =
      now_millis > pending->applied_at ? now_millis - pending->applied_at : 0;
  if (crashed && since_update <= kRollbackWindowMillis) {
    pending->crashed_at = now_millis;
    pending->failure = failure;
    // The page hears of the failed update even when it could not be recorded.
    logged(id, "record", [&] { rollbacks.record(*pending); });
    return pending;
  }
  logged(id, "clear", [&] { rollbacks.clear(id); });
  logged(id, "prune the snapshots of", [&] { rollbacks.prune(id); });
  return std::nullopt;
}

}  // namespace fernwick::game::launch::steps
