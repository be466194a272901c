/*
 * Keeps lookup outcomes in a map keyed by lower-cased name, each with the time it was stored. Age
 * is judged on reading, and the mutex guards the map alone: keys and clock readings are made
 * before it is taken.
 */
#include "skins/mojang/profile_lookup_cache.h"

#include "util/text/unicode_case.h"

namespace fernwick::skins::mojang {

ProfileLookupCache::ProfileLookupCache(Clock clock) : clock_(std::move(clock)) {}

std::string ProfileLookupCache::key_of(std::string_view user) {
  return util::text::unicode_lower(user);
}

std::optional<LookupOutcome> ProfileLookupCache::find(std::string_view user) const {
  const std::string key = key_of(user);
  const auto now = clock_();
  std::lock_guard lock(mutex_);
  const auto found = entries_.find(key);
  if (found == entries_.end()) return std::nullopt;
  const Entry& entry = found->second;
  const auto lifetime =
      std::holds_alternative<NotFound>(entry.outcome) ? kNotFoundLifetime : kFoundLifetime;
  // The age is cut to whole seconds: a not-found answer 299.9 seconds old counts as 299 and is
  // served, while at 300 it is stale.
  if (std::chrono::duration_cast<std::chrono::seconds>(now - entry.stored_at) >= lifetime) {
    return std::nullopt;
  }
  return entry.outcome;
}

void ProfileLookupCache::store(std::string_view user, LookupOutcome outcome) {
  std::string key = key_of(user);
  Entry entry{std::move(outcome), clock_()};
  std::lock_guard lock(mutex_);
  // Replacing an entry also restarts its age.
  entries_.insert_or_assign(std::move(key), std::move(entry));
}

void ProfileLookupCache::remove(std::string_view user) {
  const std::string key = key_of(user);
  std::lock_guard lock(mutex_);
  entries_.erase(key);
}

// Built on the first call; the language makes that initialisation thread-safe.
ProfileLookupCache& profile_lookup_cache() {
  static ProfileLookupCache cache;
  return cache;
}

}  // namespace fernwick::skins::mojang
