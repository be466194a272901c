// The comments of a post, page by page, with a field to add one; one's own comments can be
// deleted and anyone's reported.
import { useCallback, useEffect, useState } from "react";
import { useI18n } from "../i18n/i18n";
import { addComment, comments as fetchComments, deleteComment } from "../commands/feed";
import { ErrorNotice, Notice } from "../components/Field";
import { entries, nextCursor, readComment, type Comment, type Profile } from "./records";
import { ReportDialog } from "./ReportDialog";
import { remoteDate } from "./dates";

export function Comments({ postId, me, onCount }: { postId: string; me: Profile | null; onCount: (change: number) => void }) {
  const { t, language } = useI18n();
  const [items, setItems] = useState<Comment[] | null>(null);
  const [cursor, setCursor] = useState<string | null>(null);
  const [text, setText] = useState("");
  const [error, setError] = useState<unknown>(null);
  const [reporting, setReporting] = useState<string | null>(null);
  const [reported, setReported] = useState(false);

  const load = useCallback(
    async (from: string | null) => {
      try {
        const answer = await fetchComments(postId, from);
        const page = entries(answer)
          .map(readComment)
          .filter((c): c is Comment => c !== null);
        setItems((current) => (from && current ? [...current, ...page] : page));
        setCursor(nextCursor(answer));
      } catch (failure) {
        setError(failure);
        setItems((current) => current ?? []);
      }
    },
    [postId],
  );
  useEffect(() => void load(null), [load]);

  const send = async () => {
    setError(null);
    try {
      const answer = await addComment(postId, text);
      const added = readComment(answer);
      setText("");
      onCount(1);
      if (added) setItems((current) => [...(current ?? []), added]);
      else await load(null);
    } catch (failure) {
      setError(failure);
    }
  };
  const remove = async (id: string) => {
    setError(null);
    try {
      await deleteComment(id);
      onCount(-1);
      setItems((current) => (current ?? []).filter((c) => c.id !== id));
    } catch (failure) {
      setError(failure);
    }
  };

  return (
    <div className="comments">
      {items === null ? (
        <p className="muted">{t("common.loading")}</p>
      ) : items.length === 0 ? (
        <p className="muted">{t("feed.noComments")}</p>
      ) : (
        <ul className="comment-list" aria-label={t("feed.comments")}>
          {items.map((comment) => (
            <li key={comment.id} className="comment">
              <a href={`#/profile/${encodeURIComponent(comment.author.nickname)}`} className="author" dir="auto">
                <bdi>{comment.author.displayName}</bdi>
              </a>
              <span className="muted"> · {remoteDate(comment.createdAt, language)}</span>
              <p dir="auto">{comment.text}</p>
              <div className="row">
                {me && me.nickname === comment.author.nickname ? (
                  <button type="button" className="ghost small" onClick={() => void remove(comment.id)}>
                    {t("common.delete")}
                  </button>
                ) : (
                  <button type="button" className="ghost small" onClick={() => setReporting(comment.id)}>
                    {t("feed.report")}
                  </button>
                )}
              </div>
            </li>
          ))}
        </ul>
      )}
      {cursor && (
        <button type="button" className="link" onClick={() => void load(cursor)}>
          {t("feed.moreComments")}
        </button>
      )}
      {reported && <Notice kind="info">{t("feed.report.sent")}</Notice>}
      <ErrorNotice error={error} fallback="feed.failed" onClose={() => setError(null)} />
      <form
        className="row comment-form"
        onSubmit={(event) => {
          event.preventDefault();
          if (text.trim()) void send();
        }}
      >
        <input className="grow" aria-label={t("feed.commentLabel")} placeholder={t("feed.commentPlaceholder")} value={text} onChange={(event) => setText(event.target.value)} />
        <button type="submit" disabled={!text.trim()}>
          {t("feed.commentSend")}
        </button>
      </form>
      {reporting && (
        <ReportDialog
          target="comment"
          id={reporting}
          onCancel={() => setReporting(null)}
          onDone={() => {
            setReporting(null);
            setReported(true);
          }}
        />
      )}
    </div>
  );
}
