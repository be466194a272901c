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

/// The search pages of the process, unfiltered, as the sources delivered them: at most
/// `capacity` pages, the oldest insertion dropped first. A page never expires and a lookup does
/// not refresh its place. Safe from any thread; the lock is held only for a lookup or a store.
class SearchPageCache {
 public:
  static constexpr std::size_t kCapacity = 64;

  explicit SearchPageCache(std::size_t capacity = kCapacity) : capacity_(capacity) {}

  /// A copy of the page stored under the key.
  std::optional<providers::ModificationSearchPage> find(std::uint64_t key) const;
  /// Stores a copy of the page. A key already there keeps its place and gets the new page.
  void store(std::uint64_t key, const providers::ModificationSearchPage& page);

 private:
  std::size_t capacity_;
  mutable std::mutex mutex_;
  std::unordered_map<std::uint64_t, providers::ModificationSearchPage> pages_;
  std::deque<std::uint64_t> order_;
};

/// The process's cache, made on first use.
SearchPageCache& search_page_cache();

}  // namespace fernwick::content::search
