/*
 * Keeps a small social network in memory and serves it through the fake social, catalogue and news
 * services. The constructor fills in the posts and comments and then registers the request
 * handlers, which work on that shared state under one mutex, so a like, follow or new post shows
 * up in later answers. Catalogue, tag and news answers are fixed when they are registered. Many
 * seeded texts carry markup that sets window.__pwned if a page runs it instead of showing it.
 * Tests read the outcome through accessors that return copies.
 */
#include "support/fakes/social_world.h"

#include <algorithm>
#include <utility>

#include "support/png_pictures.h"

namespace fernwick::test {
namespace {

using json = nlohmann::json;

json author(const std::string& nickname, const std::string& display_name) {
  return {{"nickname", nickname}, {"displayName", display_name}};
}

bool contains(const std::vector<std::string>& list, const std::string& value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// Erases before adding, so switching the same value on twice leaves one entry, and switching off
// an absent one changes nothing.
void toggle(std::vector<std::string>& list, const std::string& value, bool on) {
  std::erase(list, value);
  if (on) list.push_back(value);
}

// Turns "%41" into "A". A "%" with fewer than two characters after it is copied as it is, and "+"
// is not turned into a space. The two characters after "%" have to be hex digits, as std::stoi
// throws when it finds no number.
std::string percent_decoded(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      out.push_back(static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16)));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

// "a/b/c" of the path below `prefix`, split at "/", each part percent-decoded.
std::vector<std::string> parts(const std::string& path, const std::string& prefix) {
  // The path has to begin with `prefix`. The loop runs at least once even when nothing follows it,
  // so the result has a first element, possibly empty, and handlers may use at[0] unchecked.
  std::vector<std::string> out;
  std::string rest = path.substr(prefix.size());
  std::size_t start = 0;
  while (start <= rest.size()) {
    const std::size_t slash = rest.find('/', start);
    // Decoding comes after the split, so an encoded slash (%2F) stays inside its part.
    out.push_back(percent_decoded(
        rest.substr(start, slash == std::string::npos ? std::string::npos : slash - start)));
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return out;
}

// Returns the raw value, still percent-encoded; a missing key and an empty value both give "". For
// "author=ann&cursor=20" and "cursor", the first pair ends at 10, the second starts at 11, and the
// 2 characters from 18 are "20".
std::string query_value(const std::string& query, const std::string& key) {
  const std::string wanted = key + "=";
  std::size_t at = 0;
  while (at < query.size()) {
    const std::size_t end = std::min(query.find('&', at), query.size());
    // Compared at the start of a pair only, so a longer key that merely ends in `key` does not
    // match.
    if (query.compare(at, wanted.size(), wanted) == 0)
      return query.substr(at + wanted.size(), end - at - wanted.size());
    at = end + 1;
  }
  return "";
}

// Two news posts in the CMS's nested shape: one with a relative thumbnail address and a hostile
// body, one with markup in its title and no thumbnail.
json news_page() {
  const json thumbnail = {{"data", {{"id", 3}, {"attributes", {{"url", "/uploads/first.png"}}}}}};
  json data = json::array();
  data.push_back({{"id", 1},
                  {"attributes",
                   {{"slug", "season"},
                    {"creationDate", "2026-12-01T10:00:00.000Z"},
                    {"category", "launcher"},
                    {"page",
                     {{"title", "Зимний сезон"},
                      {"description", "Что нового в лаунчере"},
                      {"body", FakeSocialWorld::hostile_markdown()}}},
                    {"thumbnail", thumbnail}}}});
  data.push_back({{"id", 2},
                  {"attributes",
                   {{"slug", "plain"},
                    {"creationDate", "2026-11-20T10:00:00.000Z"},
                    {"category", "version"},
                    {"page",
                     {{"title", "<img src=x onerror=\"window.__pwned='title'\">Версия 1.21.1"},
                      {"description", "Исправления"},
                      {"body", "Просто **текст**."}}},
                    {"thumbnail", {{"data", nullptr}}}}}});
  return {
      {"data", data},
      {"meta", {{"pagination", {{"page", 1}, {"pageSize", 12}, {"pageCount", 1}, {"total", 2}}}}}};
}

}  // namespace

// The script, the image, the javascript link and the raw anchor each write a different word into
// window.__pwned, so a failing test shows which one ran. The ordinary link and the outside picture
// are there to see how harmless-looking addresses are handled.
const std::string& FakeSocialWorld::hostile_markdown() {
  static const std::string text =
      "# Заголовок\n\n"
      "## Подробнее\n\n"
      "<script>window.__pwned = 'script'</script>\n\n"
      "<img src=x onerror=\"window.__pwned = 'img'\">\n\n"
      "[script link](javascript:window.__pwned='link') and "
      "[data link](data:text/html;base64,PHNjcmlwdD53aW5kb3cuX19wd25lZD0nZGF0YSc8L3NjcmlwdD4=) and "
      "[the site](https://example.org/page)\n\n"
      "<a href=\"javascript:window.__pwned='anchor'\">raw anchor</a>\n\n"
      "![picture](https://tracker.example/pixel.png)\n";
  return text;
}

// The handlers registered at the end capture `this`, so the object has to stay at its address
// while the server can call them.
FakeSocialWorld::FakeSocialWorld(std::size_t post_count, std::size_t page_size)
    : page_size_(page_size) {
  me_ = {{"nickname", kMe},
         {"displayName", "Новичок"},
         {"bio", "Только пришёл"},
         {"followers", 0},
         {"following", 0}};
  // U+202E forces right-to-left display and U+202C ends it, so this name can disturb the text
  // around it if it is not isolated.
  const json rtl = author("مستخدم", "\u202Eevil\u202C مرحبا بالعالم");
  const json emoji = author("frog🐸", "🐸🔥 Лягушка");
  posts_.push_back({{"id", "p-script"},
                    {"text", "<script>window.__pwned='post'</script> привет"},
                    {"author", rtl},
                    {"createdAt", "2026-12-10T10:00:00Z"},
                    {"likes", 3},
                    {"comments", 1},
                    {"tags", {"news"}}});
  // Leaves out "comments" and "tags", and the next post leaves out "likes" too, so readers meet
  // posts with keys missing.
  posts_.push_back({{"id", "p-img"},
                    {"text",
                     "<img src=x onerror=\"window.__pwned='post-img'\"> "
                     "[link](javascript:window.__pwned='post-link') data:text/html,x"},
                    {"author", emoji},
                    {"createdAt", "2026-12-09T10:00:00Z"},
                    {"likes", 0}});
  // 1 << 20 adds 1,048,576 characters without a space to break at.
  posts_.push_back({{"id", "p-huge"},
                    {"text", "Огромный пост " + std::string(1 << 20, 'x')},
                    {"author", author("writer", "Писатель")},
                    {"createdAt", "2026-12-08T10:00:00Z"}});
  // Starts after the three fixed posts, so `post_count` is the total; with 3 or less only the
  // fixed ones exist. For i = 7 the post is "p7" by "player2" with 7 likes.
  for (std::size_t i = posts_.size(); i < post_count; ++i) {
    posts_.push_back(
        {{"id", "p" + std::to_string(i)},
         {"text", "Обычный пост номер " + std::to_string(i)},
         {"author", author("player" + std::to_string(i % 5), "Игрок " + std::to_string(i % 5))},
         {"createdAt", "2026-12-01T10:00:00Z"},
         {"likes", static_cast<int>(i)}});
  }
  comments_.push_back({{"id", "c1"},
                       {"post", "p-script"},
                       {"text", "<b onmouseover=\"window.__pwned='comment'\">коммент</b>"},
                       {"author", emoji}});
  // Comes last, so that no request is answered from half-filled lists.
  script();
}

// The cursor is an offset into `posts`, written in decimal. With 25 posts and a page size of 10,
// an empty cursor gives posts 0 to 9 and next "10"; cursor "20" gives 20 to 24 and a null next,
// since 30 is not below 25. An offset past the end gives an empty page. The caller holds mutex_.
json FakeSocialWorld::page_of(const std::vector<json>& posts, const std::string& cursor) const {
  const std::size_t from = cursor.empty() ? 0 : std::stoul(cursor);
  json items = json::array();
  for (std::size_t i = from; i < std::min(posts.size(), from + page_size_); ++i) {
    // Works on a copy: the liked and bookmarked flags are worked out for each answer and not
    // stored in the post.
    json post = posts[i];
    const std::string id = post["id"];
    post["liked"] = contains(liked_, id);
    post["bookmarked"] = contains(bookmarked_, id);
    items.push_back(std::move(post));
  }
  const std::size_t next = from + page_size_;
  return {{"items", items},
          {"next_cursor", next < posts.size() ? json(std::to_string(next)) : json(nullptr)}};
}

void FakeSocialWorld::script() {
  auto& server = services_.server;
  // Handlers capture this by value, since they outlive script().
  const std::string social = FakeSocialServices::social("");

  server.on("GET", FakeSocialServices::social("posts"))
      .reply_with([this](const RecordedRequest& r) {
        const std::lock_guard lock(mutex_);
        // Decoded because nicknames may hold characters outside ASCII, such as the emoji author's.
        const std::string author_filter = percent_decoded(query_value(r.query, "author"));
        std::vector<json> shown;
        for (const auto& post : posts_)
          if (author_filter.empty() || post["author"]["nickname"] == author_filter)
            shown.push_back(post);
        // The delay is read on each request, so a test can change it between two pages.
        return FakeResponse::json(page_of(shown, query_value(r.query, "cursor")).dump())
            .after(feed_delay_.load());
      });
  server.on("POST", FakeSocialServices::social("posts"))
      .reply_with([this](const RecordedRequest& r) {
        const std::lock_guard lock(mutex_);
        const json body = json::parse(r.body);
        json post = {{"id", "new-" + std::to_string(next_id_++)},
                     {"text", body.value("text", "")},
                     {"tags", body.value("tags", json::array())},
                     {"author", author(kMe, me_["displayName"])},
                     {"createdAt", "2026-12-18T06:00:00Z"},
                     {"likes", 0}};
        // Goes to the front, so the first feed page and the trending list show it at once.
        posts_.insert(posts_.begin(), post);
        return FakeResponse::json(post.dump(), 201);
      });
  server.on("GET", FakeSocialServices::social("posts/trending"))
      .reply_with([this](const RecordedRequest&) {
        const std::lock_guard lock(mutex_);
        json items = json::array();
        for (std::size_t i = 0; i < std::min<std::size_t>(3, posts_.size()); ++i)
          items.push_back(posts_[i]);
        return FakeResponse::json(items.dump());
      });
  // Handles everything below one post: the first part is the id, the second the action. What no
  // branch answers, a plain GET of a post included, gets an empty object.
  server.on("*", FakeSocialServices::social("posts/*"))
      .reply_with([this, social](const RecordedRequest& r) {
        const std::lock_guard lock(mutex_);
        const auto at = parts(r.path, social + "posts/");
        const std::string& id = at[0];
        const std::string what = at.size() > 1 ? at[1] : "";
        if (what.empty() && r.method == "DELETE") {
          // Removes the post only if kMe wrote it; the answer is 204 either way.
          std::erase_if(posts_, [&](const json& p) {
            return p["id"] == id && p["author"]["nickname"] == kMe;
          });
          return FakeResponse::status_only(204);
        }
        // POST switches on and any other method switches off. The id is not checked against the
        // posts, and both actions fall through to the empty object at the end.
        if (what == "like") toggle(liked_, id, r.method == "POST");
        if (what == "bookmark") toggle(bookmarked_, id, r.method == "POST");
        if (what == "comments" && r.method == "GET") {
          json items = json::array();
          for (const auto& c : comments_)
            if (c["post"] == id) items.push_back(c);
          // The cursor key is "nextCursor" here but "next_cursor" in the feed, so a client has to
          // cope with both spellings.
          return FakeResponse::json(json{{"items", items}, {"nextCursor", nullptr}}.dump());
        }
        if (what == "comments" && r.method == "POST") {
          json comment = {{"id", "c" + std::to_string(next_id_++)},
                          {"post", id},
                          {"text", json::parse(r.body).value("text", "")},
                          {"author", author(kMe, me_["displayName"])}};
          comments_.push_back(comment);
          return FakeResponse::json(comment.dump(), 201);
        }
        // Needs PUT, unlike the reports on comments and profiles, which are recorded whatever the
        // method. The path is kept as received, still encoded, so a test can see what was
        // reported.
        if (what == "report" && r.method == "PUT") {
          reports_.push_back({{"path", r.path}, {"body", json::parse(r.body)}});
          return FakeResponse::json(R"({"status":"received"})");
        }
        return FakeResponse::json("{}");
      });
  server.on("*", FakeSocialServices::social("comments/*"))
      .reply_with([this, social](const RecordedRequest& r) {
        const std::lock_guard lock(mutex_);
        const auto at = parts(r.path, social + "comments/");
        if (at.size() > 1 && at[1] == "report") {
          reports_.push_back({{"path", r.path}, {"body", json::parse(r.body)}});
          return FakeResponse::json(R"({"status":"received"})");
        }
        // Any request that is not a report counts as a deletion, and only comments by kMe are
        // removed.
        std::erase_if(comments_, [&](const json& c) {
          return c["id"] == at[0] && c["author"]["nickname"] == kMe;
        });
        return FakeResponse::status_only(204);
      });
  server.on("GET", FakeSocialServices::social("me/bookmarks"))
      .reply_with([this](const RecordedRequest& r) {
        const std::lock_guard lock(mutex_);
        std::vector<json> shown;
        // Walks the posts, so bookmarks come in feed order and not in the order they were added; a
        // bookmarked id without a post is left out.
        for (const auto& post : posts_)
          if (contains(bookmarked_, post["id"])) shown.push_back(post);
        return FakeResponse::json(page_of(shown, query_value(r.query, "cursor")).dump());
      });
  server.on("*", FakeSocialServices::social("me/profile"))
      .reply_with([this](const RecordedRequest& r) {
        const std::lock_guard lock(mutex_);
        // A PUT changes only the keys it brings and keeps the rest; every method then answers with
        // the resulting profile.
        if (r.method == "PUT") {
          const json body = json::parse(r.body);
          me_["displayName"] = body.value("displayName", me_["displayName"].get<std::string>());
          me_["bio"] = body.value("bio", me_["bio"].get<std::string>());
        }
        json shown = me_;
        // Replaces the stored number with the actual count of followed profiles, in the copy only.
        shown["following"] = followed_.size();
        return FakeResponse::json(shown.dump());
      });
  server.on("*", FakeSocialServices::social("profiles/*"))
      .reply_with([this, social](const RecordedRequest& r) {
        const std::lock_guard lock(mutex_);
        const auto at = parts(r.path, social + "profiles/");
        const std::string& nickname = at[0];
        const std::string what = at.size() > 1 ? at[1] : "";
        if (what == "follow") {
          toggle(followed_, nickname, r.method == "POST");
          return FakeResponse::status_only(204);
        }
        if (what == "report") {
          reports_.push_back({{"path", r.path}, {"body", json::parse(r.body)}});
          return FakeResponse::json(R"({"status":"received"})");
        }
        // The only follower anyone can have is kMe, listed while that profile is followed.
        if (what == "followers") {
          json items = json::array();
          if (contains(followed_, nickname)) items.push_back(author(kMe, me_["displayName"]));
          return FakeResponse::json(json{{"items", items}, {"nextCursor", nullptr}}.dump());
        }
        if (what == "following") return FakeResponse::json(R"({"items":[],"nextCursor":null})");
        // Profiles are not stored: one is made from the author of the first post with that
        // nickname, so a nickname without posts gets 404.
        for (const auto& post : posts_) {
          if (post["author"]["nickname"] != nickname) continue;
          json profile = post["author"];
          profile["bio"] = "<script>window.__pwned='bio'</script> о себе";
          profile["followers"] = contains(followed_, nickname) ? 1 : 0;
          profile["following"] = 2;
          profile["isFollowing"] = contains(followed_, nickname);
          return FakeResponse::json(profile.dump());
        }
        return FakeResponse::text(404, "no such profile");
      });
  server.on("GET", FakeSocialServices::social("suggested-profiles"))
      .reply_with([this](const RecordedRequest&) {
        const std::lock_guard lock(mutex_);
        json list = json::array();
        for (const auto* nickname : {"player1", "player2"}) {
          // Index 6 is the digit after "player", which gives the same display names as the
          // generated posts. Both nicknames have a profile only from a `post_count` of 8, as i = 6
          // is the first post by player1 and i = 7 the first by player2.
          json profile = author(nickname, std::string("Игрок ") + nickname[6]);
          profile["isFollowing"] = contains(followed_, nickname);
          list.push_back(profile);
        }
        return FakeResponse::json(list.dump());
      });
  server.on("GET", FakeSocialServices::social("tags/trending"))
      .reply(FakeResponse::json(R"([{"tag":"news","count":5},{"tag":"<b>bold</b>","count":1}])"));

  server.on("GET", FakeSocialServices::servers("catalog"))
      .reply(FakeResponse::json(
          R"({"content":[{"id":"north","name":"Северный","address":"north.example.org","players":{"online":12,"max":100},"version":"1.21.1"}],"page":{"number":0,"totalPages":1}})"));
  server.on("GET", FakeSocialServices::servers("catalog/north"))
      .reply(FakeResponse::json(json{{"id", "north"},
                                     {"name", "Северный"},
                                     {"address", "north.example.org"},
                                     {"description", hostile_markdown()},
                                     {"players", {{"online", 12}, {"max", 100}}}}
                                    .dump()));
  server.on("GET", FakeSocialServices::servers("catalog/north/rules"))
      .reply(FakeResponse::json(
          json::array(
              {{{"title", "Без гриферства"}, {"text", "Не ломайте чужое."}},
               {{"title", "<script>window.__pwned='rule'</script>"}, {"text", hostile_markdown()}}})
              .dump()));

  // The wildcard covers the list and single posts alike; each gets the same two-post page.
  server.on("GET", FakeSocialServices::news("/api/post*"))
      .reply(FakeResponse::json(news_page().dump()));
  // The picture behind the first news post's thumbnail. The third channel rises with x up to 31 *
  // 8 = 248, which still fits in a byte.
  Picture picture(32, 20);
  for (unsigned y = 0; y < 20; ++y)
    for (unsigned x = 0; x < 32; ++x)
      picture.set(x, y, {40, 120, static_cast<std::uint8_t>(x * 8), 255});
  server.on("GET", FakeSocialServices::news("/uploads/first.png"))
      .reply(FakeResponse::text(200, png_file(picture)));
}

// Returns a copy made under the lock, so a test can inspect it while requests are still coming in.
std::vector<json> FakeSocialWorld::reports() const {
  const std::lock_guard lock(mutex_);
  return reports_;
}

std::vector<std::string> FakeSocialWorld::followed() const {
  const std::lock_guard lock(mutex_);
  return followed_;
}

// Posts as stored, newest additions first, without the per-answer liked and bookmarked flags.
std::vector<json> FakeSocialWorld::posts() const {
  const std::lock_guard lock(mutex_);
  return posts_;
}

}  // namespace fernwick::test
