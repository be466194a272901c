// The social service through the launcher: the feed, posts, comments, profiles, follows and
// reports. The shapes of posts and profiles are the service's; the page reads them defensively
// (`social/records.ts`), since they come from outside.
import { call } from "../bridge/client";

export interface FeedQuery {
  cursor?: string | null;
  author?: string | null;
  tag?: string | null;
  query?: string | null;
  mode?: string | null;
}

/** One page of posts as the launcher answers it. */
export interface RawPage {
  items: unknown[];
  nextCursor: string | null;
}

export type ReportTarget = "post" | "comment" | "profile";

export const feed = (query: FeedQuery) => call<RawPage>("social_feed", { query });
export const bookmarks = (cursor: string | null) => call<RawPage>("social_bookmarks", { cursor });
export const trendingPosts = (period: string | null) => call<unknown>("social_trending_posts", { period });
export const trendingTags = (period: string | null) => call<unknown>("social_trending_tags", { period });
export const createPost = (text: string, tags: string[]) => call<unknown>("social_create_post", { post: { text, tags } });
export const deletePost = (id: string) => call<null>("social_delete_post", { id });
export const viewPost = (id: string) => call<null>("social_view_post", { id });
export const likePost = (id: string, liked: boolean) => call<null>("social_like_post", { id, liked });
export const bookmarkPost = (id: string, bookmarked: boolean) => call<null>("social_bookmark_post", { id, bookmarked });

export const comments = (id: string, cursor: string | null) => call<unknown>("social_comments", { id, cursor });
export const addComment = (id: string, text: string) => call<unknown>("social_add_comment", { id, text });
export const deleteComment = (id: string) => call<null>("social_delete_comment", { id });

export const profile = (nickname: string) => call<unknown>("social_profile", { nickname });
export const myProfile = () => call<unknown>("social_my_profile");
export const updateProfile = (changes: { displayName: string; bio: string }) => call<unknown>("social_update_profile", { profile: changes });
export const follow = (nickname: string, following: boolean) => call<null>("social_follow", { nickname, following });
export const followers = (nickname: string, cursor: string | null) => call<unknown>("social_followers", { nickname, cursor });
export const following = (nickname: string, cursor: string | null) => call<unknown>("social_following", { nickname, cursor });
export const suggestedProfiles = () => call<unknown>("social_suggested_profiles", {});

export const report = (target: ReportTarget, id: string, reasons: string[], comment: string | null) =>
  call<unknown>("social_report", { target, id, reasons, comment });
