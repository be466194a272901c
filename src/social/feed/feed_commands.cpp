/*
 * Binds the social commands of the page to the feed, profile, comment, report and discovery
 * functions. For a command with arguments, the serde layer fills an argument struct through its
 * Record, and the coroutine of the command moves the members into the matching function, together
 * with the one shared client. The coroutines hold no logic of their own beyond building the report
 * body, so rules about tokens, paths and fallbacks live in the functions they call. The table at
 * the end ties each command name to its coroutine.
 */
#include "social/feed/feed_commands.h"

#include "command/frame.h"
#include "social/feed/comments.h"
#include "social/feed/discovery.h"
#include "social/feed/posts.h"
#include "social/feed/profiles.h"
#include "social/feed/reports.h"

namespace fernwick::social::feed {

// The argument structs sit outside the unnamed namespace and so have external linkage. A struct of
// the same name but different content in this namespace, in another source file, would break the
// one-definition rule; keep the names unique.
struct FeedArgs {
  FeedQuery query;
};

}  // namespace fernwick::social::feed

// Written at global scope because a specialisation must be declared in a namespace that encloses
// serde. It also has to come before the first use that would instantiate Record for this type.
// Inside it, `field` needs no qualification, since the specialisation belongs to fernwick::serde.
// The same holds for the Records below.
template <>
struct fernwick::serde::Record<fernwick::social::feed::FeedArgs> {
  using T = fernwick::social::feed::FeedArgs;
  static constexpr std::string_view name = "FeedArgs";
  static constexpr auto fields = std::tuple{field("query", &T::query)};
};

namespace fernwick::social::feed {

// Shared by four commands. The id is a post's for social_post, social_delete_post and
// social_view_post, but a comment's for social_delete_comment, so a field added here appears in
// all of them.
struct IdArgs {
  std::string id;
};

}  // namespace fernwick::social::feed

template <>
struct fernwick::serde::Record<fernwick::social::feed::IdArgs> {
  using T = fernwick::social::feed::IdArgs;
  static constexpr std::string_view name = "IdArgs";
  static constexpr auto fields = std::tuple{field("id", &T::id)};
};

namespace fernwick::social::feed {

// The post is kept as a whole JSON value and not split into members, so a key this code does not
// know still reaches create_post.
struct PostArgs {
  serde::OrderedValue post;  ///< passed on with the page's key order
};

}  // namespace fernwick::social::feed

template <>
struct fernwick::serde::Record<fernwick::social::feed::PostArgs> {
  using T = fernwick::social::feed::PostArgs;
  static constexpr std::string_view name = "PostArgs";
  static constexpr auto fields = std::tuple{field("post", &T::post)};
};

namespace fernwick::social::feed {

struct LikeArgs {
  std::string id;
  // The state is named outright and handed to like_post as it is; this layer does not look up the
  // present state or flip it.
  bool liked = false;
};

}  // namespace fernwick::social::feed

template <>
struct fernwick::serde::Record<fernwick::social::feed::LikeArgs> {
  using T = fernwick::social::feed::LikeArgs;
  static constexpr std::string_view name = "LikeArgs";
  static constexpr auto fields = std::tuple{field("id", &T::id), field("liked", &T::liked)};
};

namespace fernwick::social::feed {

struct BookmarkArgs {
  std::string id;
  bool bookmarked = false;
};

}  // namespace fernwick::social::feed

template <>
struct fernwick::serde::Record<fernwick::social::feed::BookmarkArgs> {
  using T = fernwick::social::feed::BookmarkArgs;
  static constexpr std::string_view name = "BookmarkArgs";
  static constexpr auto fields =
      std::tuple{field("id", &T::id), field("bookmarked", &T::bookmarked)};
};

namespace fernwick::social::feed {

struct CursorArgs {
  // The cursor comes from an earlier reply; nullopt is handed on as nullopt and not as an empty
  // string.
  std::optional<std::string> cursor;
};

}  // namespace fernwick::social::feed

template <>
struct fernwick::serde::Record<fernwick::social::feed::CursorArgs> {
  using T = fernwick::social::feed::CursorArgs;
  static constexpr std::string_view name = "CursorArgs";
  static constexpr auto fields = std::tuple{field("cursor", &T::cursor)};
};

namespace fernwick::social::feed {

struct NicknameArgs {
  std::string nickname;
};

}  // namespace fernwick::social::feed

template <>
struct fernwick::serde::Record<fernwick::social::feed::NicknameArgs> {
  using T = fernwick::social::feed::NicknameArgs;
  static constexpr std::string_view name = "NicknameArgs";
  static constexpr auto fields = std::tuple{field("nickname", &T::nickname)};
};

namespace fernwick::social::feed {

// Like the post in PostArgs, the profile stays one JSON value, so its keys need no matching
// members here.
struct ProfileArgs {
  serde::OrderedValue profile;  ///< passed on with the page's key order
};

}  // namespace fernwick::social::feed

template <>
struct fernwick::serde::Record<fernwick::social::feed::ProfileArgs> {
  using T = fernwick::social::feed::ProfileArgs;
  static constexpr std::string_view name = "ProfileArgs";
  static constexpr auto fields = std::tuple{field("profile", &T::profile)};
};

namespace fernwick::social::feed {

// The arguments of social_comments: the id names the post whose comments are listed, not a
// comment.
struct IdCursorArgs {
  std::string id;
  std::optional<std::string> cursor;
};

}  // namespace fernwick::social::feed

template <>
struct fernwick::serde::Record<fernwick::social::feed::IdCursorArgs> {
  using T = fernwick::social::feed::IdCursorArgs;
  static constexpr std::string_view name = "IdCursorArgs";
  static constexpr auto fields = std::tuple{field("id", &T::id), field("cursor", &T::cursor)};
};

namespace fernwick::social::feed {

// The id is again the post's: add_comment takes it as post_id and puts it in the path, while the
// text goes into the request body.
struct AddCommentArgs {
  std::string id;
  std::string text;
};

}  // namespace fernwick::social::feed

template <>
struct fernwick::serde::Record<fernwick::social::feed::AddCommentArgs> {
  using T = fernwick::social::feed::AddCommentArgs;
  static constexpr std::string_view name = "AddCommentArgs";
  static constexpr auto fields = std::tuple{field("id", &T::id), field("text", &T::text)};
};

namespace fernwick::social::feed {

struct FollowArgs {
  std::string nickname;
  // The wanted state: true makes follow send a POST, false a DELETE on the same path.
  bool following = false;
};

}  // namespace fernwick::social::feed

template <>
struct fernwick::serde::Record<fernwick::social::feed::FollowArgs> {
  using T = fernwick::social::feed::FollowArgs;
  static constexpr std::string_view name = "FollowArgs";
  static constexpr auto fields =
      std::tuple{field("nickname", &T::nickname), field("following", &T::following)};
};

namespace fernwick::social::feed {

// Serves both social_followers and social_following, which differ only in the function they call,
// so a change here alters the two commands together.
struct NicknameCursorArgs {
  std::string nickname;
  std::optional<std::string> cursor;
};

}  // namespace fernwick::social::feed

template <>
struct fernwick::serde::Record<fernwick::social::feed::NicknameCursorArgs> {
  using T = fernwick::social::feed::NicknameCursorArgs;
  static constexpr std::string_view name = "NicknameCursorArgs";
  static constexpr auto fields =
      std::tuple{field("nickname", &T::nickname), field("cursor", &T::cursor)};
};

namespace fernwick::social::feed {

// The target and the id say what is reported and go to file_report as they are; the other three
// members are first combined into a ReportBody by report_body.
struct ReportArgs {
  ReportTarget target = ReportTarget::Post;
  std::string id;
  std::vector<std::string> reasons;
  std::optional<std::string> stolen_from;
  std::optional<std::string> comment;
};

}  // namespace fernwick::social::feed

template <>
struct fernwick::serde::Record<fernwick::social::feed::ReportArgs> {
  using T = fernwick::social::feed::ReportArgs;
  static constexpr std::string_view name = "ReportArgs";
  // "stolenFrom" is the one key in these Records that differs from its member's name. The strings
  // are the contract with the page, so a member can be renamed freely while its key must stay.
  static constexpr auto fields =
      std::tuple{field("target", &T::target), field("id", &T::id), field("reasons", &T::reasons),
                 field("stolenFrom", &T::stolen_from), field("comment", &T::comment)};
};

namespace fernwick::social::feed {

// Names a report by the same pair of target and id that ReportArgs carries, without the body.
// Asking for the status and retracting both need just this pair.
struct ReportTargetArgs {
  ReportTarget target = ReportTarget::Post;
  std::string id;
};

}  // namespace fernwick::social::feed

template <>
struct fernwick::serde::Record<fernwick::social::feed::ReportTargetArgs> {
  using T = fernwick::social::feed::ReportTargetArgs;
  static constexpr std::string_view name = "ReportTargetArgs";
  static constexpr auto fields = std::tuple{field("target", &T::target), field("id", &T::id)};
};

namespace fernwick::social::feed {

struct SearchArgs {
  std::string q;
  // A number here, turned into decimal text only when search_profiles builds the query; a limit of
  // 0 is a value and differs from nullopt.
  std::optional<std::uint32_t> limit;
};

}  // namespace fernwick::social::feed

template <>
struct fernwick::serde::Record<fernwick::social::feed::SearchArgs> {
  using T = fernwick::social::feed::SearchArgs;
  static constexpr std::string_view name = "SearchArgs";
  static constexpr auto fields = std::tuple{field("q", &T::q), field("limit", &T::limit)};
};

namespace fernwick::social::feed {

struct LimitArgs {
  std::optional<std::uint32_t> limit;
};

}  // namespace fernwick::social::feed

template <>
struct fernwick::serde::Record<fernwick::social::feed::LimitArgs> {
  using T = fernwick::social::feed::LimitArgs;
  static constexpr std::string_view name = "LimitArgs";
  static constexpr auto fields = std::tuple{field("limit", &T::limit)};
};

namespace fernwick::social::feed {

// Shared by trending posts and trending tags. The period is free text at this layer: it is neither
// checked nor given a default before it enters the query.
struct TrendingArgs {
  std::optional<std::string> period;
  std::optional<std::uint32_t> limit;
};

}  // namespace fernwick::social::feed

template <>
struct fernwick::serde::Record<fernwick::social::feed::TrendingArgs> {
  using T = fernwick::social::feed::TrendingArgs;
  static constexpr std::string_view name = "TrendingArgs";
  static constexpr auto fields = std::tuple{field("period", &T::period), field("limit", &T::limit)};
};

namespace fernwick::social::feed {
namespace {

namespace asio = boost::asio;

// Everything the client reads (the base, the session) it reads anew at every request.
const SocialClient& social() {
  // Initialised by the first command that runs; the language makes this happen once even when
  // threads race, and tries again on the next call if the initialiser throws. Living until exit,
  // the client can be passed by reference to coroutines that suspend.
  static const SocialClient client = launcher_social_client();
  return client;
}

// Arguments are taken by value here and below because a coroutine moves such parameters into its
// own frame. They therefore survive every suspension, and their members can be moved on to the
// next function without a copy.
asio::awaitable<FeedPage> social_feed(FeedArgs args) {
  co_return co_await feed(social(), std::move(args.query));
}
asio::awaitable<serde::OrderedValue> social_post(IdArgs args) {
  co_return co_await post(social(), std::move(args.id));
}
asio::awaitable<serde::OrderedValue> social_create_post(PostArgs args) {
  co_return co_await create_post(social(), std::move(args.post));
}
asio::awaitable<void> social_delete_post(IdArgs args) {
  co_await delete_post(social(), std::move(args.id));
}
asio::awaitable<void> social_view_post(IdArgs args) {
  co_await view_post(social(), std::move(args.id));
}
asio::awaitable<void> social_like_post(LikeArgs args) {
  co_await like_post(social(), std::move(args.id), args.liked);
}
asio::awaitable<void> social_bookmark_post(BookmarkArgs args) {
  co_await bookmark_post(social(), std::move(args.id), args.bookmarked);
}
asio::awaitable<FeedPage> social_bookmarks(CursorArgs args) {
  co_return co_await bookmarks(social(), std::move(args.cursor));
}

asio::awaitable<serde::OrderedValue> social_profile(NicknameArgs args) {
  co_return co_await profile(social(), std::move(args.nickname));
}
// The one command without an argument struct: nothing from the page selects the profile, only the
// client is passed on.
asio::awaitable<serde::OrderedValue> social_my_profile() {
  co_return co_await my_profile(social());
}
asio::awaitable<serde::OrderedValue> social_update_profile(ProfileArgs args) {
  co_return co_await update_profile(social(), std::move(args.profile));
}

asio::awaitable<serde::OrderedValue> social_comments(IdCursorArgs args) {
  co_return co_await comments(social(), std::move(args.id), std::move(args.cursor));
}
asio::awaitable<serde::OrderedValue> social_add_comment(AddCommentArgs args) {
  co_return co_await add_comment(social(), std::move(args.id), std::move(args.text));
}
asio::awaitable<void> social_delete_comment(IdArgs args) {
  co_await delete_comment(social(), std::move(args.id));
}
// The nickname is moved while the flag is simply copied; follow picks the HTTP method from that
// flag.
asio::awaitable<void> social_follow(FollowArgs args) {
  co_await follow(social(), std::move(args.nickname), args.following);
}
asio::awaitable<serde::OrderedValue> social_followers(NicknameCursorArgs args) {
  co_return co_await followers(social(), std::move(args.nickname), std::move(args.cursor));
}
asio::awaitable<serde::OrderedValue> social_following(NicknameCursorArgs args) {
  co_return co_await following(social(), std::move(args.nickname), std::move(args.cursor));
}

asio::awaitable<serde::OrderedValue> social_report(ReportArgs args) {
  // The three moves empty only these members, so target and id are still intact for the call
  // below. If report_body throws, the command ends here and file_report is never called.
  ReportBody body =
      report_body(std::move(args.reasons), std::move(args.stolen_from), std::move(args.comment));
  co_return co_await file_report(social(), args.target, std::move(args.id), std::move(body));
}
// The optional is returned untouched, so an absent status reaches the page as a result of its own
// and not as an exception.
asio::awaitable<std::optional<serde::OrderedValue>> social_report_status(ReportTargetArgs args) {
  co_return co_await report_status(social(), args.target, std::move(args.id));
}
asio::awaitable<void> social_retract_report(ReportTargetArgs args) {
  co_await retract_report(social(), args.target, std::move(args.id));
}
asio::awaitable<serde::OrderedValue> social_search_profiles(SearchArgs args) {
  co_return co_await search_profiles(social(), std::move(args.q), args.limit);
}
// One call may cost two requests: signed in, suggested_profiles tries the personal list and then
// the public one if the first fails or is empty.
asio::awaitable<serde::OrderedValue> social_suggested_profiles(LimitArgs args) {
  co_return co_await suggested_profiles(social(), args.limit);
}
asio::awaitable<serde::OrderedValue> social_trending_posts(TrendingArgs args) {
  co_return co_await trending_posts(social(), std::move(args.period), args.limit);
}
// Takes the same arguments as social_trending_posts, but the function behind it sends no token, so
// signing in makes no difference to the request.
asio::awaitable<serde::OrderedValue> social_trending_tags(TrendingArgs args) {
  co_return co_await trending_tags(social(), std::move(args.period), args.limit);
}

}  // namespace

// A coroutine above can be reached only through its entry here, since the unnamed namespace hides
// it from other source files. A new command needs its argument struct, the Record, the coroutine
// and a line in this table.
command::CommandTable feed_commands() {
  return {
      command::task_command("social_feed", &social_feed),
      command::task_command("social_post", &social_post),
      command::task_command("social_create_post", &social_create_post),
      command::task_command("social_delete_post", &social_delete_post),
      command::task_command("social_view_post", &social_view_post),
      command::task_command("social_like_post", &social_like_post),
      command::task_command("social_bookmark_post", &social_bookmark_post),
      command::task_command("social_bookmarks", &social_bookmarks),
      command::task_command("social_profile", &social_profile),
      command::task_command("social_my_profile", &social_my_profile),
      command::task_command("social_update_profile", &social_update_profile),
      command::task_command("social_comments", &social_comments),
      command::task_command("social_add_comment", &social_add_comment),
      command::task_command("social_delete_comment", &social_delete_comment),
      command::task_command("social_follow", &social_follow),
      command::task_command("social_followers", &social_followers),
      command::task_command("social_following", &social_following),
      command::task_command("social_report", &social_report),
      command::task_command("social_report_status", &social_report_status),
      command::task_command("social_retract_report", &social_retract_report),
      command::task_command("social_search_profiles", &social_search_profiles),
      command::task_command("social_suggested_profiles", &social_suggested_profiles),
      command::task_command("social_trending_posts", &social_trending_posts),
      command::task_command("social_trending_tags", &social_trending_tags),
  };
}

}  // namespace fernwick::social::feed
