#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "content/providers/provider_records.h"

namespace fernwick::content::search {

/// The cache key of a search: SipHash-1-3 (zero key) over the source's name and every field of
/// the request, each text followed by 0xFF, numbers and the presence of each optional text as 8
/// little-endian bytes, each list led by its length. An absent text and an empty one differ,
/// and so do lists in another order.
std::uint64_t search_cache_key(std::string_view provider_name,
                               const providers::ModificationSearchRequest& request);

/// What a page costs the cache: the length of its JSON text, which grows with every text and
/// list the page holds.
std::size_t search_page_bytes(const providers::ModificationSearchPage& page);

/// The search pages of the process, unfiltered, as the sources delivered them: at most
/// `capacity` pages of together at most `byte_budget` bytes (search_page_bytes), the oldest
/// insertion dropped first. A page larger than an eighth of the budget is not kept, so that one
/// hostile answer cannot take the place of many ordinary pages. A page never expires and a
/// lookup does not refresh its place. Safe from any thread; the lock is held only for a lookup
/// or a store.
class SearchPageCache {
 public:
  static constexpr std::size_t kCapacity = 64;
  static constexpr std::size_t kByteBudget = std::size_t{32} << 20;

  explicit SearchPageCache(std::size_t capacity = kCapacity, std::size_t byte_budget = kByteBudget)
      : capacity_(capacity), byte_budget_(byte_budget) {}

  /// A copy of the page stored under the key.
  std::optional<providers::ModificationSearchPage> find(std::uint64_t key) const;
  /// Stores a copy of the page. A key already there keeps its place and gets the new page; a
  /// page too large to keep removes what the key held.
  void store(std::uint64_t key, const providers::ModificationSearchPage& page);
  /// The bytes the kept pages cost together.
  [[nodiscard]] std::size_t bytes() const;

 private:
  struct Entry {
    providers::ModificationSearchPage page;
    std::size_t bytes = 0;
  };
  void evict_front();

  std::size_t capacity_;
  std::size_t byte_budget_;
  mutable std::mutex mutex_;
  std::unordered_map<std::uint64_t, Entry> pages_;
  std::deque<std::uint64_t> order_;
  std::size_t bytes_ = 0;
};

/// The process's cache, made on first use.
SearchPageCache& search_page_cache();

}  // namespace fernwick::content::search
