// The posts as a virtualised list: only the posts near the visible part are in the page, each
// measured once drawn, and the next page is asked for when the end comes near.
import { useEffect, useRef } from "react";
import { useVirtualizer } from "@tanstack/react-virtual";
import { useT } from "../i18n/i18n";
import type { Post, Profile } from "./records";
import { PostCard } from "./PostCard";

/** How close to the end (in posts) the next page is asked for. */
const PREFETCH = 5;

export function PostList({
  posts,
  me,
  hasMore,
  loading,
  onMore,
  onChange,
  onDelete,
  onReport,
  onTag,
}: {
  posts: Post[];
  me: Profile | null;
  hasMore: boolean;
  loading: boolean;
  onMore: () => void;
  onChange: (post: Post) => void;
  onDelete: (post: Post) => void;
  onReport: (post: Post) => void;
  onTag: (tag: string) => void;
}) {
  const t = useT();
  const scroller = useRef<HTMLDivElement>(null);
  const virtualizer = useVirtualizer({
    count: posts.length,
    getScrollElement: () => scroller.current,
    estimateSize: () => 180,
    overscan: 4,
    getItemKey: (index) => posts[index].id,
  });
  const shown = virtualizer.getVirtualItems();
  const last = shown.length ? shown[shown.length - 1].index : -1;
  useEffect(() => {
    if (hasMore && !loading && last >= posts.length - PREFETCH) onMore();
  }, [hasMore, loading, last, posts.length, onMore]);

  return (
    <div className="feed-scroll" ref={scroller} data-testid="feed-scroll">
      {/* A feed holds articles; an empty one is no feed yet (nothing for a reader to move through). */}
      <div {...(posts.length > 0 ? { role: "feed", "aria-busy": loading, "aria-label": t("feed.posts") } : {})} style={{ height: virtualizer.getTotalSize(), position: "relative" }}>
        {shown.map((row) => (
          <div key={row.key} data-index={row.index} ref={virtualizer.measureElement} className="feed-row" style={{ transform: `translateY(${row.start}px)` }}>
            <PostCard post={posts[row.index]} me={me} position={row.index + 1} total={hasMore ? -1 : posts.length} onChange={onChange} onDelete={onDelete} onReport={onReport} onTag={onTag} />
          </div>
        ))}
      </div>
      {loading && (
        <p className="muted" role="status">
          {t("common.loading")}
        </p>
      )}
    </div>
  );
}
