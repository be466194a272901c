#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/fakes/fake_social_services.h"

namespace fernwick::test {

/// The social service, the server catalogue and the news server as a new user meets them, on
/// one `FakeSocialServices`, with state: a feed of `post_count` posts paged by a cursor
/// (`page_size` a page) whose first posts are hostile (markup, script and data links, a 1 MB
/// text, right-to-left and emoji names), posting, deleting, likes, bookmarks, comments, follows,
/// reports, one's own profile, suggested profiles and trending tags; a catalogue of one server
/// whose description and rules carry the same hostile markup; and a page of news with a picture.
/// The signed-in user is `kMe`.
class FakeSocialWorld {
 public:
  static constexpr const char* kMe = "newcomer";
  /// A text that sets `window.__pwned` if any part of it ever runs as a script.
  static const std::string& hostile_markdown();

  explicit FakeSocialWorld(std::size_t post_count = 30, std::size_t page_size = 10);

  [[nodiscard]] std::string social_base() const { return services_.social_base(); }
  [[nodiscard]] std::string servers_base() const { return services_.servers_base(); }
  [[nodiscard]] std::string news_host_map() const { return services_.news_host_map(); }

  /// The report bodies filed so far, each with its path.
  [[nodiscard]] std::vector<nlohmann::json> reports() const;
  /// The nicknames `kMe` follows now.
  [[nodiscard]] std::vector<std::string> followed() const;
  /// The posts of the feed now, newest first.
  [[nodiscard]] std::vector<nlohmann::json> posts() const;
  /// Answers every feed page `delay` after the request, with the posts as they were when it came.
  void delay_feed(std::chrono::milliseconds delay) { feed_delay_ = delay; }

 private:
  void script();
  nlohmann::json page_of(const std::vector<nlohmann::json>& posts, const std::string& cursor) const;

  FakeSocialServices services_;
  std::size_t page_size_;
  mutable std::mutex mutex_;
  std::vector<nlohmann::json> posts_;
  std::vector<std::string> bookmarked_;
  std::vector<std::string> liked_;
  std::vector<std::string> followed_;
  std::vector<nlohmann::json> comments_;
  std::vector<nlohmann::json> reports_;
  nlohmann::json me_;
  int next_id_ = 1;
  std::atomic<std::chrono::milliseconds> feed_delay_{std::chrono::milliseconds(0)};
};

}  // namespace fernwick::test
