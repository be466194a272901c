// The social, catalogue and news commands through the bridge of the built launcher, signed in,
// signed out and with a product account whose session is gone, against one loopback fake of the
// three services.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/fakes/fake_social_services.h"
#include "support/files.h"
#include "support/launcher_process.h"

namespace fernwick::test {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// Used in `seed()` both as the account's `unique_id` and as `current_profile`, so the two must
// stay equal for the seeded account to be the selected one.
constexpr std::string_view kAccountId = "11111111-2222-4333-8444-555555555555";
// Written into the seeded session and expected back from the launcher as `Bearer svc-access`.
constexpr std::string_view kToken = "svc-access";

// The three states differ in what `seed()` puts on disk. `kSignedIn` stores an account with
// tokens, `kSignedOut` stores no `profiles.json`, and `kGone` stores the same account with an
// empty session object.
enum class Session { kSignedIn, kSignedOut, kGone };

/// How a command treats the product session.
enum class Kind {
  kRequired,    ///< without a usable session: the message key, nothing sent
  kOptional,    ///< the token when there is one
  kPublic,      ///< never the token
  kStatusRead,  ///< the report status: without a token null, nothing sent
};

// One request the fake should receive. The table fills it by position, so a new field belongs at
// the end with a default, or the existing `{"GET", target, ""}` entries change meaning.
struct Sent {
  std::string method;
  std::string target;  ///< raw path and query as the service receives them
  std::string body;
  // Cleared by `expected_requests()` for sessions without a token. `Kind::kPublic` rows may leave
  // it true, because `drive_every_row()` also looks at the kind before it expects a header.
  bool with_token = true;       ///< carries the token whenever the session has one
  // Looked at just for `Kind::kOptional` rows in a session without a token, where such an entry is
  // dropped from the expected list.
  bool signed_in_only = false;  ///< only sent when the session has a token
};

// One bridge call with the service's reply and the expected outcome. Rows are written for the
// signed-in session; `expected_requests()` and `expected_answer()` derive the other two sessions
// from `kind`, so a wrong kind breaks the signed-out and session-gone runs even when the signed-in
// one passes.
struct Row {
  std::string command;
  std::string payload;
  Kind kind;
  // Plays two parts: it names the routes to set up on the fake, and it lists the expected requests
  // in the order they must arrive. An empty list means that the command must fail before anything
  // is sent.
  std::vector<Sent> sent;  ///< as signed in
  FakeResponse reply;
  // Compared as text, not as parsed JSON, so key order and spacing count.
  std::string answer;  ///< the page's answer (a JSON text) as signed in
  unsigned status = 200;
  // When set, it answers in place of `reply` on each route of the row. It is needed where the
  // reply depends on the request.
  std::function<FakeResponse(const RecordedRequest&)> handler = {};
};

std::string social(std::string_view path) { return FakeSocialServices::social(path); }
std::string servers(std::string_view path) { return FakeSocialServices::servers(path); }
std::string news(std::string_view path) { return FakeSocialServices::news(path); }
// Constructing `json` from a string makes a JSON string value and does not parse it. `dump()` then
// adds the outer quotes and escapes inner ones, so `identifier ".."` becomes `identifier \"..\"`,
// which is the form the bridge answers errors in.
std::string error_text(const std::string& text) { return json(text).dump(); }

// Without a `?`, `find` gives `npos` and the whole target is kept. An escaped `%3F` is not a
// separator, so `posts/a%3Fb/view` stays whole while `posts?cursor=c%2F1` is cut to `posts`.
std::string path_of(const std::string& target) { return target.substr(0, target.find('?')); }

// The query for page 1 with four posts and no search text, shared by the `get_news` rows that ask
// for exactly that. A blank search such as `"  "` must give the same query as an empty one, with
// no filter added.
const std::string kNewsQuery =
    "locale=en&populate=page%2Cthumbnail&pagination%5BpageSize%5D=4&pagination%5Bpage%5D=1"
    "&sort=creationDate%3Adesc";

// Builds the table afresh on each call. The first row shows the query rules: `kind` is sent as
// `type`, `query` as `q`, the unknown `x` is dropped, and the order is fixed with `cursor` first
// although the page put it third. Values are escaped once, so `c/1` becomes `c%2F1` and an
// identifier already reading `%2F` becomes `%252F`. An absent cursor is left out, but an empty one
// is sent as `cursor=`. The identifier `..` is refused with nothing sent, while `../me/profile`
// goes out as a single escaped segment.
std::vector<Row> rows() {
  // Served to the first `social_feed` row. The second row replies without `items` and expects the
  // launcher to fill in an empty list, so the page can rely on the key being there.
  const std::string feed_page(FakeSocialServices::kFeedPage);
  return {
      // Posts and the feed.
      {"social_feed",
       R"({"query":{"kind":"video","query":"a b","cursor":"c/1","mode":"new","x":1}})",
       Kind::kOptional,
       {{"GET", social("posts?cursor=c%2F1&type=video&q=a%20b&mode=new"), ""}},
       FakeResponse::json(feed_page),
       // The posts as the service wrote them, keys in its order.
       R"({"items":[{"id":"p1","text":"hi","author":{"nickname":"ann"}}],"nextCursor":"c2"})"},
      {"social_feed",
       R"({"query":{}})",
       Kind::kOptional,
       {{"GET", social("posts"), ""}},
       FakeResponse::json(R"({"nextCursor":null})"),
       R"({"items":[],"nextCursor":null})"},
      {"social_post",
       R"({"id":"p1"})",
       Kind::kOptional,
       {{"GET", social("posts/p1"), ""}},
       FakeResponse::json(R"({"likes":2,"id":"p1","author":{"nickname":"ann","avatar":null}})"),
       R"({"likes":2,"id":"p1","author":{"nickname":"ann","avatar":null}})"},
      // The page's objects reach the service with their keys in the page's order.
      {"social_create_post",
       R"({"post":{"text":"hi","tags":["a"],"media":{"url":"u","kind":"image"},"author":null}})",
       Kind::kRequired,
       {{"POST", social("posts"),
         R"({"text":"hi","tags":["a"],"media":{"url":"u","kind":"image"},"author":null})"}},
       FakeResponse::json(R"({"id":"new"})", 201),
       R"({"id":"new"})"},
      {"social_delete_post",
       R"({"id":"../me/profile"})",
       Kind::kRequired,
       {{"DELETE", social("posts/..%2Fme%2Fprofile"), ""}},
       FakeResponse::status_only(204),
       "null"},
      {"social_delete_post",
       R"({"id":".."})",
       Kind::kRequired,
       {},
       FakeResponse::status_only(204),
       error_text("social: delete post: invalid identifier \"..\""),
       422},
      {"social_view_post",
       R"({"id":"a?b"})",
       Kind::kRequired,
       {{"POST", social("posts/a%3Fb/view"), "{}"}},
       FakeResponse::text(200, "seen"),
       "null"},
      {"social_like_post",
       R"({"id":"%2F","liked":true})",
       Kind::kRequired,
       {{"POST", social("posts/%252F/like"), "{}"}},
       FakeResponse::json("{}"),
       "null"},
      {"social_like_post",
       R"({"id":"p1","liked":false})",
       Kind::kRequired,
       {{"DELETE", social("posts/p1/like"), ""}},
       FakeResponse::status_only(204),
       "null"},
      {"social_bookmark_post",
       R"({"id":"p\u0000x","bookmarked":true})",
       Kind::kRequired,
       {{"POST", social("posts/p%00x/bookmark"), "{}"}},
       FakeResponse::status_only(204),
       "null"},
      {"social_bookmark_post",
       R"({"id":"p1","bookmarked":false})",
       Kind::kRequired,
       {{"DELETE", social("posts/p1/bookmark"), ""}},
       FakeResponse::status_only(204),
       "null"},
      {"social_bookmarks",
       R"({"cursor":"a=b&c"})",
       Kind::kRequired,
       {{"GET", social("me/bookmarks?cursor=a%3Db%26c"), ""}},
       FakeResponse::json(R"({"next_cursor":"n"})"),
       R"({"items":[],"nextCursor":"n"})"},
      // Profiles.
      {"social_profile",
       R"({"nickname":"../me/profile"})",
       Kind::kOptional,
       {{"GET", social("profiles/..%2Fme%2Fprofile"), ""}},
       FakeResponse::json(R"({"nickname":"x"})"),
       R"({"nickname":"x"})"},
      {"social_my_profile",
       "{}",
       Kind::kRequired,
       {{"GET", social("me/profile"), ""}},
       FakeResponse::json(R"({"nickname":"nick"})"),
       R"({"nickname":"nick"})"},
      {"social_update_profile",
       R"({"profile":{"nickname":"nick","bio":"hi","links":[{"url":"u","title":"t"}]}})",
       Kind::kRequired,
       {{"PUT", social("me/profile"),
         R"({"nickname":"nick","bio":"hi","links":[{"url":"u","title":"t"}]})"}},
       FakeResponse::json(R"({"nickname":"nick","bio":"hi"})"),
       R"({"nickname":"nick","bio":"hi"})"},
      // Comments and follows.
      {"social_comments",
       R"({"id":"p1","cursor":"c d"})",
       Kind::kOptional,
       {{"GET", social("posts/p1/comments?cursor=c%20d"), ""}},
       FakeResponse::json(R"({"items":[]})"),
       R"({"items":[]})"},
      {"social_add_comment",
       R"({"id":"p 1","text":" hi "})",
       Kind::kRequired,
       {{"POST", social("posts/p%201/comments"), R"({"text":" hi "})"}},
       FakeResponse::json(R"({"id":"c1"})", 201),
       R"({"id":"c1"})"},
      {"social_delete_comment",
       R"({"id":"c1"})",
       Kind::kRequired,
       {{"DELETE", social("comments/c1"), ""}},
       FakeResponse::status_only(204),
       "null"},
      {"social_follow",
       R"({"nickname":"a?b","following":true})",
       Kind::kRequired,
       {{"POST", social("profiles/a%3Fb/follow"), "{}"}},
       FakeResponse::status_only(204),
       "null"},
      {"social_follow",
       R"({"nickname":"ann","following":false})",
       Kind::kRequired,
       {{"DELETE", social("profiles/ann/follow"), ""}},
       FakeResponse::status_only(204),
       "null"},
      {"social_followers",
       R"({"nickname":"ann"})",
       Kind::kOptional,
       {{"GET", social("profiles/ann/followers"), ""}},
       FakeResponse::json(R"({"items":[{"nickname":"bob"}]})"),
       R"({"items":[{"nickname":"bob"}]})"},
      {"social_following",
       R"({"nickname":"ann","cursor":""})",
       Kind::kOptional,
       {{"GET", social("profiles/ann/following?cursor="), ""}},
       FakeResponse::json("[]"),
       "[]"},
      // Reports and discovery.
      {"social_report",
       R"({"target":"post","id":"p1","reasons":["no_credit","other"],"stolenFrom":"   ","comment":"  see  "})",
       Kind::kRequired,
       {{"PUT", social("posts/p1/report"),
         R"({"comment":"  see  ","reasons":["no_credit","other"]})"}},
       FakeResponse::json(R"({"ok":true})"),
       R"({"ok":true})"},
      {"social_report_status",
       R"({"target":"comment","id":"c1"})",
       Kind::kStatusRead,
       {{"GET", social("comments/c1/report"), ""}},
       FakeResponse::text(404, "none"),
       "null"},
      {"social_report_status",
       R"({"target":"profile","id":"ann"})",
       Kind::kStatusRead,
       {{"GET", social("profiles/ann/report"), ""}},
       FakeResponse::json(R"({"reasons":["spam"],"stolenFrom":null,"comment":null})"),
       R"({"reasons":["spam"],"stolenFrom":null,"comment":null})"},
      {"social_retract_report",
       R"({"target":"post","id":"p1"})",
       Kind::kRequired,
       {{"DELETE", social("posts/p1/report"), ""}},
       FakeResponse::status_only(204),
       "null"},
      {"social_search_profiles",
       R"({"q":"a&b c","limit":5})",
       Kind::kOptional,
       {{"GET", social("profiles?q=a%26b%20c&limit=5"), ""}},
       FakeResponse::json(R"({"items":[]})"),
       R"({"items":[]})"},
      {"social_suggested_profiles",
       R"({"limit":8})",
       Kind::kOptional,
       {{"GET", social("suggested-profiles?limit=8"), "", true, true},
        {"GET", social("suggested-profiles?limit=8"), "", false}},
       FakeResponse::json("[]"),
       R"([{"nickname":"pub"}])",
       200,
       [](const RecordedRequest& r) {
         // Both expected requests share one method and path, so the reply has to depend on the
         // header. With the token the list is empty, and the launcher must ask again without it
         // and answer with `pub`. Signed out, the first request already carries no token and gets
         // `pub`, so one request is enough.
         return FakeResponse::json(r.header("Authorization") ? "[]" : R"([{"nickname":"pub"}])");
       }},
      {"social_trending_posts",
       R"({"period":"7d","limit":5})",
       Kind::kOptional,
       {{"GET", social("posts/trending?period=7d&limit=5"), ""}},
       FakeResponse::json(R"({"items":[]})"),
       R"({"items":[]})"},
      {"social_trending_tags",
       R"({"period":"30d","limit":12})",
       Kind::kPublic,
       {{"GET", social("tags/trending?period=30d&limit=12"), ""}},
       FakeResponse::json(R"([{"tag":"mods"}])"),
       R"([{"tag":"mods"}])"},
      // The server catalogue.
      {"servers_catalog",
       "{}",
       Kind::kOptional,
       {{"GET", servers("catalog?page=0&size=20"), ""}},
       FakeResponse::json(
           R"({"content":[{"name":"S","id":"s1"}],"page":{"size":20,"number":0},"extra":1})"),
       R"({"content":[{"name":"S","id":"s1"}],"page":{"size":20,"number":0}})"},
      {"servers_catalog",
       R"({"page":3,"size":50})",
       Kind::kOptional,
       {{"GET", servers("catalog?page=3&size=50"), ""}},
       FakeResponse::json("{}"),
       R"({"content":[],"page":null})"},
      {"server_details",
       R"({"id":"s/1"})",
       Kind::kOptional,
       {{"GET", servers("catalog/s%2F1"), ""}},
       FakeResponse::json("[1,2]"),
       "[1,2]"},
      {"server_rules",
       R"({"id":"s1"})",
       Kind::kPublic,
       {{"GET", servers("catalog/s1/rules"), ""}},
       FakeResponse::json(R"({"rules":[]})"),
       error_text("Failed to parse servers: rules response (HTTP 200 OK): invalid type: map, "
                  "expected a sequence at line 1 column 0 | body: {\"rules\":[]}"),
       422},
      {"server_rules",
       R"({"id":"s2"})",
       Kind::kPublic,
       {{"GET", servers("catalog/s2/rules"), ""}},
       FakeResponse::json(R"(["be nice"])"),
       R"(["be nice"])"},
      // The news.
      {"get_news",
       R"({"page":2,"pageSize":12,"locale":"en","search":"patch notes","categories":["version","news"]})",
       Kind::kPublic,
       {{"GET",
         news("/api/post/categories/version,news?locale=en&populate=page%2Cthumbnail"
              "&pagination%5BpageSize%5D=12&pagination%5Bpage%5D=2&sort=creationDate%3Adesc"
              "&filters%5Bpage%5D%5Btitle%5D%5B%24containsi%5D=patch+notes"),
         ""}},
       FakeResponse::json(std::string(FakeSocialServices::kNewsPage)),
       R"({"items":[{"id":7,"slug":"patch-1","title":"Patch","description":"Fixes",)"
       R"("body":"# Patch","category":"version","creation_date":"2025-01-02T03:04:05.000Z",)"
       R"("image":"https://cms.fernwick.app/uploads/patch.png"},)"
       R"({"id":8,"slug":"bare","title":"","description":"","body":"","category":"news",)"
       R"("creation_date":"soon","image":null}],"page":2,"page_count":5,"total":50})"},
      {"get_news",
       R"({"page":1,"pageSize":4,"locale":"en","search":"  ","categories":[]})",
       Kind::kPublic,
       {{"GET", news("/api/posts?" + kNewsQuery), ""}},
       FakeResponse::json("{}"),
       R"({"items":[],"page":0,"page_count":0,"total":0})"},
      {"get_news",
       R"({"page":1,"pageSize":4,"locale":"en","search":"","categories":["../x"]})",
       Kind::kPublic,
       {{"GET", news("/api/post/categories/..%2Fx?" + kNewsQuery), ""}},
       FakeResponse::text(500, "<html>down</html>"),
       error_text("news failed: HTTP 500 Internal Server Error — <html>down</html>"),
       422},
      {"get_news",
       R"({"page":1,"pageSize":4,"locale":"en","search":"","categories":[]})",
       Kind::kPublic,
       {{"GET", news("/api/posts?" + kNewsQuery), ""}},
       FakeResponse::json(R"({"data":null})"),
       error_text("invalid type: null, expected a sequence at line 1 column 12"),
       422},
  };
}

// Each test seeds files under a temporary home, starts the launcher on them, calls commands
// through its bridge client, and then compares both the bridge's answer and what the fake
// recorded. The temporary home must exist before `launch()`, because seeding resolves the data
// directory at that moment.
class SocialE2eTest : public ::testing::Test {
 protected:
  // Reads `HOME` on each call instead of keeping a path, so it follows the home of the running
  // test. `HOME` must be set, since a path cannot be built from a null pointer.
  static fs::path data_dir() { return fs::path(std::getenv("HOME")) / ".fernwick"; }

  // Writes the files that the launcher is started with, and so must run before the process exists.
  void seed(Session session) {
    // Both trailing slashes of the configured social base go.
    const json config = {{"network_settings",
                          {{"social_base_url", fake_.social_base() + "//"},
                           {"servers_base_url", fake_.servers_base()}}}};
    // Written for each session, signed out included, because optional and public commands still
    // have to reach the fake.
    write_file(data_dir() / "common.json", config.dump());
    // Stopping here leaves no `profiles.json`, which is what signed out means in these tests.
    if (session == Session::kSignedOut) return;
    // The far expiry dates keep both tokens valid, so no renewal request should disturb the exact
    // request counts. A session that is gone is an empty object, not a missing key or null.
    const json tokens = session == Session::kSignedIn
                            ? json{{"access_token", kToken},
                                   {"access_token_expires_at", "2099-01-01T00:00:00Z"},
                                   {"refresh_token", "svc-refresh"},
                                   {"refresh_token_expires_at", "2099-01-01T00:00:00Z"}}
                            : json::object();
    // The brace depth matters: nlohmann/json turns a list of string-keyed pairs into an object,
    // and the extra level around it makes `accounts` an array holding one such object.
    const json profiles = {{"accounts",
                            {{{"type", "Fernwick"},
                              {"username", "nick"},
                              {"unique_id", kAccountId},
                              {"played_time", 0},
                              {"created_at", "2025-01-01T00:00:00Z"},
                              {"last_played", nullptr},
                              {"email", nullptr},
                              {"session", tokens}}}},
                           {"current_profile", kAccountId}};
    write_file(data_dir() / "profiles.json", profiles.dump());
  }

  // The social and servers addresses come from the seeded settings, but news has no entry there.
  // Its host is redirected to the fake through `FERNWICK_HOST_MAP`, appended to the offline map.
  LauncherProcess launch(Session session) {
    seed(session);
    return LauncherProcess(
        {}, {{"FERNWICK_HOST_MAP", LauncherProcess::offline_host_map() + fake_.news_host_map()}});
  }

  // What the row should send and answer in this session.
  static std::vector<Sent> expected_requests(const Row& row, Session session) {
    // Public commands do not depend on the session, so their list stands unchanged in all three.
    if (session == Session::kSignedIn || row.kind == Kind::kPublic) return row.sent;
    // What passes here is a required command or a status read without a token, and neither may
    // send anything.
    if (row.kind != Kind::kOptional) return {};
    std::vector<Sent> sent;
    // Taken by value because `with_token` is changed below and the row must stay as written.
    for (Sent s : row.sent) {
      // For `social_suggested_profiles` this drops the first of two entries, leaving the single
      // request without a token.
      if (s.signed_in_only) continue;
      s.with_token = false;
      sent.push_back(s);
    }
    return sent;
  }

  // Gives the HTTP status of the bridge's reply and its body text. Required commands check the
  // session before their arguments: the row with the identifier `..` expects the session message
  // when signed out, not the identifier error.
  static std::pair<unsigned, std::string> expected_answer(const Row& row, Session session) {
    if (session == Session::kSignedIn) return {row.status, row.answer};
    // Has to come before the next test, which would otherwise give a status read its signed-in
    // answer. For the profile `ann` that would be the stored reasons instead of `null`.
    if (row.kind == Kind::kStatusRead) return {200, "null"};
    // Optional and public commands answer the same with or without a token, errors included.
    if (row.kind != Kind::kRequired) return {row.status, row.answer};
    // The message tells an account whose session is lost from having no account at all, so the
    // page can word the two differently.
    return {422, session == Session::kGone ? R"("social.error.accountUnavailable")"
                                           : R"("social.error.signInRequired")"};
  }

  // Runs the whole table against one launcher process, so anything the launcher keeps in memory or
  // on disk carries over from row to row. `name` serves just to label failures.
  void drive_every_row(Session session, const char* name) {
    // Declared before the launcher so that it is destroyed after it, and the process does not
    // outlive its home directory.
    TempHome home;
    LauncherProcess launcher = launch(session);
    const auto client = launcher.client();
    for (const Row& row : rows()) {
      SCOPED_TRACE(std::string(name) + " " + row.command + " " + row.payload);
      // Drops what earlier rows sent, so that the count and the indexes below belong to this row
      // alone.
      fake_.server.clear_records();
      // Goes through the signed-in list even when fewer requests are expected. A request that
      // should not have been sent then gets an ordinary reply and shows up as a wrong count.
      for (const Sent& s : row.sent) {
        // Registered without the query, so a wrong query still gets its reply and fails on the
        // `target` comparison, which shows the difference. Several rows share a method and path,
        // for example both `social_feed` rows, so the reply is set again for each row.
        auto& route = fake_.server.on(s.method, path_of(s.target));
        if (row.handler) {
          route.reply_with(row.handler);
        } else {
          // Captures a copy of the reply, because `row` refers into a table that ends with this
          // function while `fake_` lives until the fixture is destroyed.
          route.reply_with([reply = row.reply](const RecordedRequest&) { return reply; });
        }
      }
      // The records are read after this returns, so a command must have made its requests by the
      // time it answers.
      const BridgeReply reply = client.call(row.command, row.payload);
      const auto [status, answer] = expected_answer(row, session);
      EXPECT_EQ(reply.status, status);
      EXPECT_EQ(reply.body, answer);
      const auto received = fake_.server.requests();
      const auto wanted = expected_requests(row, session);
      // Must be a fatal check, since the loop indexes `received` by positions of `wanted`. A
      // mismatch ends the function and the remaining rows are not run.
      ASSERT_EQ(received.size(), wanted.size());
      for (std::size_t i = 0; i < wanted.size(); ++i) {
        EXPECT_EQ(received[i].method, wanted[i].method);
        EXPECT_EQ(received[i].target, wanted[i].target);
        EXPECT_EQ(received[i].body, wanted[i].body);
        // Public rows keep the default `with_token`, so the kind is what rules the token out for
        // them, even when signed in.
        const bool token = wanted[i].with_token && row.kind != Kind::kPublic;
        // Comparing with `nullopt` demands that the header is absent; an empty one would fail.
        EXPECT_EQ(received[i].header("Authorization"),
                  token ? std::optional("Bearer " + std::string(kToken)) : std::nullopt);
        // An empty JSON object counts as a body: `social_like_post` sends `{}` and must label it
        // as JSON, while a GET or DELETE here has no body and its type is not checked.
        if (!wanted[i].body.empty()) {
          EXPECT_EQ(received[i].header("Content-Type"), "application/json");
        }
      }
    }
    launcher.terminate();
  }

  // GoogleTest builds a new fixture for each test, so routes and records do not leak between
  // tests. As a member it also outlives the launcher, which is local to the test body.
  FakeSocialServices fake_;
};

TEST_F(SocialE2eTest, EveryCommandSignedIn) { drive_every_row(Session::kSignedIn, "signed in"); }

TEST_F(SocialE2eTest, EveryCommandSignedOut) { drive_every_row(Session::kSignedOut, "signed out"); }

// The account is still selected but holds no tokens, so required commands must give
// `social.error.accountUnavailable` and optional ones must go out without a header.
TEST_F(SocialE2eTest, EveryCommandWithTheSessionGone) {
  drive_every_row(Session::kGone, "session gone");
}

// Pictures are fetched by the launcher and handed over as raw bytes. The test covers the cache, an
// HTTP failure and a refused scheme, and runs signed out because pictures need no account.
TEST_F(SocialE2eTest, NewsPicturesAreFetchedOnceAndOnlyFromTheWeb) {
  TempHome home;
  // The length is given by hand and must match the text: eight bytes of PNG signature plus the
  // four of `fake`. The bytes are not a real picture, so the launcher must pass them on without
  // decoding them.
  const std::string png("\x89PNG\r\n\x1a\nfake", 12);
  fake_.server.on("GET", news("/uploads/patch.png")).reply(FakeResponse::text(200, png));
  fake_.server.on("GET", news("/uploads/missing.png")).reply(FakeResponse::text(404, "no"));
  LauncherProcess launcher = launch(Session::kSignedOut);
  const auto client = launcher.client();
  const std::string url = "https://cms.fernwick.app/uploads/patch.png";
  // The second round must return the same bytes from the cache, which the count of one request
  // below confirms.
  for (int i = 0; i < 2; ++i) {
    const BridgeReply reply = client.call("get_news_image", json{{"url", url}}.dump());
    EXPECT_EQ(reply.status, 200u);
    EXPECT_EQ(reply.content_type, "application/octet-stream");
    EXPECT_EQ(reply.body, png);
  }
  EXPECT_EQ(fake_.server.count(news("/uploads/patch.png")), 1u);
  // The cache lies in the game directory, not in the `.fernwick` directory that `data_dir()`
  // names.
  const fs::path cache = home.path() / ".minecraft" / "cache" / "news";
  // Pins the file name for this address as well as the content, so a change in how cache names are
  // made fails here and would also leave existing cached pictures unused.
  EXPECT_EQ(read_file(cache / "b94527e586e8dad4"), png);

  // The answers are JSON strings, hence the quotes inside the raw literals. The first address
  // reaches the fake and gets its 404; the second is turned down for its scheme.
  const std::pair<std::string, std::string> refused[] = {
      {"https://cms.fernwick.app/uploads/missing.png", R"("HTTP 404 Not Found")"},
      {"file:///etc/passwd", R"("Only http and https pictures can be fetched")"},
  };
  for (const auto& [address, answer] : refused) {
    const BridgeReply reply = client.call("get_news_image", json{{"url", address}}.dump());
    EXPECT_EQ(reply.status, 422u);
    EXPECT_EQ(reply.body, answer);
  }
  // Counts the directory's entries. Just the good picture may be there, so neither refused address
  // may leave a file behind, not even an empty or partial one.
  EXPECT_EQ(std::distance(fs::directory_iterator(cache), fs::directory_iterator()), 1);
  launcher.terminate();
}

}  // namespace
}  // namespace fernwick::test
