#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>

#include "skins/mojang/textures.h"

namespace fernwick::skins::mojang {

/// A lookup whose answer was that the player has no skin.
struct NotFound {};

/// What a cached lookup answered: the textures, or that there are none.
using LookupOutcome = std::variant<Textures, NotFound>;

/// The answers of player-name lookups, kept in memory under the name lower-cased: a found
/// answer for an hour, a not-found one for five minutes. A stale entry is not served; it stays
/// until it is replaced or removed. Every call takes the lock only briefly.
class ProfileLookupCache {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  static constexpr std::chrono::seconds kFoundLifetime{3600};
  static constexpr std::chrono::seconds kNotFoundLifetime{300};

  explicit ProfileLookupCache(Clock clock = &std::chrono::steady_clock::now);

  /// The fresh outcome kept for the name, if any.
  std::optional<LookupOutcome> find(std::string_view user) const;
  /// Keeps the outcome for the name, replacing an older one.
  void store(std::string_view user, LookupOutcome outcome);
  /// Forgets the name's entry.
  void remove(std::string_view user);

  /// The key of a name: its lower-case form.
  static std::string key_of(std::string_view user);

 private:
  struct Entry {
    LookupOutcome outcome;
    std::chrono::steady_clock::time_point stored_at;
  };

  Clock clock_;
  mutable std::mutex mutex_;
  std::unordered_map<std::string, Entry> entries_;
};

/// The cache of the running launcher (PROFILE_LOOKUP_CACHE), empty at every start.
ProfileLookupCache& profile_lookup_cache();

}  // namespace fernwick::skins::mojang
