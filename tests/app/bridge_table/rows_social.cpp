/*
 * Builds the table rows for the social feed, the server catalogue and the news. Arguments are
 * fixed JSON written against the ids the fake service offers, so nothing is taken from the world
 * and no row waits for an earlier answer. Nearly all rows expect a value; the profile search
 * expects a refusal.
 */
#include "app/bridge_table/bridge_table.h"

namespace fernwick::test::bridge {

using nlohmann::json;

// The feed of the fake social service (support/fakes/social_world.h): posts "p1".., the hostile
// "p-script", comment "c1", the catalogue server "north" and a page of news with a picture. The
// signed-in product account is the seeded one.
Rows social_rows(const BridgeWorld&) {
  // Nested braces of two items with a string first turn into object members, and other lists into
  // arrays: `{{"query", {{"mode", "new"}}}}` is sent as `{"query":{"mode":"new"}}`, and
  // `{"reasons", {"spam"}}` as an array of one. A `nullptr` cursor is sent as JSON null. The
  // report on `p-script` comes before its status and its retraction, and the post deleted is `p2`,
  // so the rows about `p1` don't depend on where the deletion stands.
  return {
      value("social_feed", {{"query", {{"mode", "new"}}}}),
      value("social_post", {{"id", "p-script"}}),
      value("social_create_post",
            {{"post", {{"text", "First build of the season"}, {"tags", {"build"}}}}}),
      value("social_view_post", {{"id", "p1"}}),
      value("social_like_post", {{"id", "p1"}, {"liked", true}}),
      value("social_bookmark_post", {{"id", "p1"}, {"bookmarked", true}}),
      value("social_bookmarks", {{"cursor", nullptr}}),
      value("social_comments", {{"id", "p1"}, {"cursor", nullptr}}),
      value("social_add_comment", {{"id", "p1"}, {"text", "Nice!"}}),
      value("social_delete_comment", {{"id", "c1"}}),
      value("social_profile", {{"nickname", "newcomer"}}),
      value("social_my_profile", json::object()),
      value("social_update_profile", {{"profile", {{"bio", "Builder"}}}}),
      value("social_follow", {{"nickname", "ann"}, {"following", true}}),
      value("social_followers", {{"nickname", "ann"}, {"cursor", nullptr}}),
      value("social_following", {{"nickname", "newcomer"}, {"cursor", nullptr}}),
      value("social_report", {{"target", "post"},
                              {"id", "p-script"},
                              {"reasons", {"spam"}},
                              {"stolenFrom", nullptr},
                              {"comment", "script in the text"}}),
      value("social_report_status", {{"target", "post"}, {"id", "p-script"}}),
      value("social_retract_report", {{"target", "post"}, {"id", "p-script"}}),
      refusal("social_search_profiles", {{"q", "ann"}, {"limit", 5}},
              "the fake social service has no profile search", "404"),
      value("social_suggested_profiles", {{"limit", 8}}),
      value("social_trending_posts", {{"period", "7d"}, {"limit", 5}}),
      value("social_trending_tags", {{"period", "30d"}, {"limit", 12}}),
      value("social_delete_post", {{"id", "p2"}}),

      value("servers_catalog", {{"page", 1}, {"size", 20}}),
      value("server_details", {{"id", "north"}}),
      value("server_rules", {{"id", "north"}}),

      value("get_news", {{"page", 1},
                         {"pageSize", 12},
                         {"locale", "en"},
                         {"search", ""},
                         {"categories", json::array()}}),
      value("get_news_image", {{"url", "https://cms.fernwick.app/uploads/first.png"}}),
  };
}

}  // namespace fernwick::test::bridge
