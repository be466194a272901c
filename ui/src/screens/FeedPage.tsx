// The social feed: the latest posts (searched, or under one tag), the trending ones and one's
// bookmarks, page by page by the service's cursor; writing a post; suggested profiles and
// trending tags beside.
import { useCallback, useEffect, useRef, useState } from "react";
import { useT } from "../i18n/i18n";
import { bookmarks, createPost, deletePost, feed, trendingPosts, trendingTags } from "../commands/feed";
import { Tabs } from "../components/Tabs";
import { ErrorNotice, Field, Notice } from "../components/Field";
import { ConfirmDialog } from "../components/ConfirmDialog";
import { nextCursor, readPost, readPosts, readTags, type Post } from "../social/records";
import { PostList } from "../social/PostList";
import { ReportDialog } from "../social/ReportDialog";
import { SuggestedProfiles } from "../social/SuggestedProfiles";
import { useMe } from "../social/useMe";

export type FeedTab = "latest" | "trending" | "bookmarks";

/** The tags of a new post: its #words, each once. */
export function tagsOf(text: string): string[] {
  return [...new Set([...text.matchAll(/(?:^|\s)#([\p{L}\p{N}_]{1,32})/gu)].map((m) => m[1].toLowerCase()))];
}

/** Writing a post. The draft is its own state, so typing draws only this form, not the feed. */
function Composer({ onPublish }: { onPublish: (text: string) => Promise<boolean> }) {
  const t = useT();
  const [draft, setDraft] = useState("");
  return (
    <form
      className="card stack composer"
      onSubmit={(event) => {
        event.preventDefault();
        if (draft.trim()) void onPublish(draft).then((published) => published && setDraft(""));
      }}
    >
      <Field label={t("feed.compose")}>
        <textarea value={draft} rows={3} maxLength={5000} onChange={(event) => setDraft(event.target.value)} placeholder={t("feed.composePlaceholder")} />
      </Field>
      <div className="row">
        <button type="submit" className="primary" disabled={!draft.trim()}>
          {t("feed.publish")}
        </button>
      </div>
    </form>
  );
}

async function fetchPage(tab: FeedTab, cursor: string | null, tag: string | null, search: string) {
  if (tab === "trending") return { posts: readPosts(await trendingPosts(null)), cursor: null };
  const answer = tab === "bookmarks" ? await bookmarks(cursor) : await feed({ cursor, tag, query: search.trim() || null });
  return { posts: readPosts(answer), cursor: nextCursor(answer) };
}

export default function FeedPage({ tab }: { tab: FeedTab }) {
  const t = useT();
  const me = useMe();
  const [posts, setPosts] = useState<Post[]>([]);
  const [cursor, setCursor] = useState<string | null>(null);
  const [loading, setLoading] = useState(true);
  const [error, setError] = useState<unknown>(null);
  const [tag, setTag] = useState<string | null>(null);
  const [search, setSearch] = useState("");
  // What was said on one tab (published, deleted, reported) is no news on another: a notice
  // belongs to the tab it was said on and shows there only.
  const [said, setSaid] = useState<{ tab: FeedTab; text: string } | null>(null);
  const notice = said?.tab === tab ? said.text : null;
  const setNotice = (text: string | null) => setSaid(text === null ? null : { tab, text });
  const [deleting, setDeleting] = useState<Post | null>(null);
  const [reporting, setReporting] = useState<Post | null>(null);
  const [tags, setTags] = useState<string[]>([]);
  // Answers of an older filter are dropped.
  const generation = useRef(0);
  // Posts published on this list: a first page that was on its way when one went out does not
  // know it yet, and must not push it out.
  const published = useRef<Post[]>([]);

  const load = useCallback(
    async (from: string | null) => {
      const mine = ++generation.current;
      setLoading(true);
      setError(null);
      try {
        const page = await fetchPage(tab, from, tag, search);
        if (mine !== generation.current) return;
        setPosts((current) => {
          if (!from) {
            const known = new Set(page.posts.map((p) => p.id));
            return [...published.current.filter((p) => !known.has(p.id)), ...page.posts];
          }
          const known = new Set(current.map((p) => p.id));
          return [...current, ...page.posts.filter((p) => !known.has(p.id))];
        });
        setCursor(page.cursor);
      } catch (failure) {
        if (mine === generation.current) setError(failure);
      } finally {
        if (mine === generation.current) setLoading(false);
      }
    },
    [tab, tag, search],
  );
  useEffect(() => {
    published.current = [];
    setPosts([]);
    setCursor(null);
    void load(null);
  }, [load]);
  useEffect(() => {
    let live = true;
    trendingTags(null).then(
      (answer) => live && setTags(readTags(answer).slice(0, 12)),
      () => {},
    );
    return () => {
      live = false;
    };
  }, []);

  const more = useCallback(() => {
    if (cursor) void load(cursor);
  }, [cursor, load]);
  const change = useCallback((post: Post) => setPosts((current) => current.map((p) => (p.id === post.id ? post : p))), []);

  /** Answers whether the post was published. */
  const publish = async (draft: string) => {
    setError(null);
    try {
      const created = readPost(await createPost(draft, tagsOf(draft)));
      setNotice(t("feed.published"));
      if (created && tab === "latest") {
        published.current = [created, ...published.current];
        setPosts((current) => [created, ...current]);
      }
      else void load(null);
      return true;
    } catch (failure) {
      setError(failure);
      return false;
    }
  };
  const remove = async (post: Post) => {
    setDeleting(null);
    setError(null);
    try {
      await deletePost(post.id);
      published.current = published.current.filter((p) => p.id !== post.id);
      setPosts((current) => current.filter((p) => p.id !== post.id));
      setNotice(t("feed.deleted"));
    } catch (failure) {
      setError(failure);
    }
  };

  return (
    <section className="page feed-page">
      <h1>{t("feed.title")}</h1>
      <Tabs
        label={t("feed.title")}
        tabs={[
          { href: "#/feed", label: "feed.tab.latest", active: tab === "latest" },
          { href: "#/feed/trending", label: "feed.tab.trending", active: tab === "trending" },
          { href: "#/feed/bookmarks", label: "feed.tab.bookmarks", active: tab === "bookmarks" },
        ]}
      />
      <div className="feed-layout">
        <div className={tab === "latest" ? "stack feed-main" : "stack feed-main no-composer"}>
          {tab === "latest" && <Composer onPublish={publish} />}
          {tab === "latest" && (
            <div className="row">
              <Field label={t("feed.search")}>
                <input type="search" value={search} onChange={(event) => setSearch(event.target.value)} />
              </Field>
              {tag && (
                <button type="button" className="tag active" onClick={() => setTag(null)} aria-label={t("feed.clearTag", { tag })}>
                  #{tag} ✕
                </button>
              )}
            </div>
          )}
          {notice && (
            <Notice kind="info" onClose={() => setNotice(null)} closeLabel={t("common.close")}>
              {notice}
            </Notice>
          )}
          <ErrorNotice error={error} fallback="feed.failed" onClose={() => setError(null)} />
          {!loading && posts.length === 0 && error === null ? (
            <p className="empty muted">{t(tab === "bookmarks" ? "feed.noBookmarks" : "feed.empty")}</p>
          ) : (
            <PostList posts={posts} me={me} hasMore={cursor !== null} loading={loading} onMore={more} onChange={change} onDelete={setDeleting} onReport={setReporting} onTag={setTag} />
          )}
        </div>
        <aside className="stack feed-aside" aria-label={t("feed.aside")}>
          <SuggestedProfiles />
          {tags.length > 0 && (
            <div className="card">
              <h2>{t("feed.trendingTags")}</h2>
              <div className="row tags">
                {tags.map((name) => (
                  <a key={name} className="tag" href="#/feed" onClick={() => setTag(name)}>
                    #{name}
                  </a>
                ))}
              </div>
            </div>
          )}
        </aside>
      </div>
      {deleting && (
        <ConfirmDialog title={t("feed.deleteTitle")} text={t("feed.deleteText")} confirmLabel={t("common.delete")} onConfirm={() => void remove(deleting)} onCancel={() => setDeleting(null)} />
      )}
      {reporting && (
        <ReportDialog
          target="post"
          id={reporting.id}
          onCancel={() => setReporting(null)}
          onDone={() => {
            setReporting(null);
            setNotice(t("feed.report.sent"));
          }}
        />
      )}
    </section>
  );
}
