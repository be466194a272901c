// One post of the feed: its author, its text (as text), its tags, and what the reader can do
// with it: like, bookmark, comment, report, or delete one's own.
import { memo, useState } from "react";
import { useI18n } from "../i18n/i18n";
import { bookmarkPost, likePost, viewPost } from "../commands/feed";
import { ErrorNotice } from "../components/Field";
import type { Post, Profile } from "./records";
import { LongText } from "./LongText";
import { Comments } from "./Comments";
import { remoteDate } from "./dates";

/** Drawn again only when its post or its handlers change, not on every frame of a scroll. */
export const PostCard = memo(function PostCard({
  post,
  me,
  onChange,
  onDelete,
  onReport,
  onTag,
  position,
  total,
}: {
  post: Post;
  me: Profile | null;
  onChange: (post: Post) => void;
  onDelete: (post: Post) => void;
  onReport: (post: Post) => void;
  onTag: (tag: string) => void;
  position: number;
  total: number;
}) {
  const { t, language } = useI18n();
  const [open, setOpen] = useState(false);
  const [error, setError] = useState<unknown>(null);
  const titleId = `post-${post.id}`;

  const flip = async (change: Partial<Post>, work: () => Promise<unknown>) => {
    setError(null);
    const before = post;
    onChange({ ...post, ...change });
    try {
      await work();
    } catch (failure) {
      onChange(before);
      setError(failure);
    }
  };
  const like = () => void flip({ liked: !post.liked, likes: Math.max(0, post.likes + (post.liked ? -1 : 1)) }, () => likePost(post.id, !post.liked));
  const bookmark = () => void flip({ bookmarked: !post.bookmarked }, () => bookmarkPost(post.id, !post.bookmarked));
  const toggleComments = () => {
    if (!open && me) void viewPost(post.id).catch(() => {});
    setOpen(!open);
  };
  const mine = me !== null && me.nickname === post.author.nickname;

  return (
    <article className="card post" aria-labelledby={titleId} aria-posinset={position} aria-setsize={total}>
      <header className="row post-head">
        <a id={titleId} className="author" href={`#/profile/${encodeURIComponent(post.author.nickname)}`} dir="auto">
          <bdi>{post.author.displayName || t("feed.unknownAuthor")}</bdi>
        </a>
        <span className="muted">{remoteDate(post.createdAt, language)}</span>
      </header>
      <LongText text={post.text} />
      {post.tags.length > 0 && (
        <div className="row tags">
          {post.tags.map((tag) => (
            <button key={tag} type="button" className="tag" onClick={() => onTag(tag)}>
              #{tag}
            </button>
          ))}
        </div>
      )}
      <div className="row post-actions">
        <button type="button" aria-pressed={post.liked} onClick={like}>
          {t(post.liked ? "feed.unlike" : "feed.like")} · {post.likes}
        </button>
        <button type="button" aria-pressed={post.bookmarked} onClick={bookmark}>
          {t(post.bookmarked ? "feed.unbookmark" : "feed.bookmark")}
        </button>
        <button type="button" aria-expanded={open} onClick={toggleComments}>
          {t("feed.comments")} · {post.comments}
        </button>
        {mine ? (
          <button type="button" className="danger" onClick={() => onDelete(post)}>
            {t("common.delete")}
          </button>
        ) : (
          <button type="button" className="ghost" onClick={() => onReport(post)}>
            {t("feed.report")}
          </button>
        )}
      </div>
      <ErrorNotice error={error} fallback="feed.failed" onClose={() => setError(null)} />
      {open && <Comments postId={post.id} me={me} onCount={(change) => onChange({ ...post, comments: Math.max(0, post.comments + change) })} />}
    </article>
  );
});
