// Reporting a post, a comment or a profile: the reasons ticked and an optional remark.
import { useId, useState } from "react";
import { useT } from "../i18n/i18n";
import type { MessageKey } from "../i18n/locales/ru-RU";
import { report, type ReportTarget } from "../commands/feed";
import { Dialog } from "../components/Dialog";
import { ErrorNotice, Field } from "../components/Field";

export const REPORT_REASONS = ["spam", "abuse", "nsfw", "stolen", "other"] as const;

export function ReportDialog({ target, id, onDone, onCancel }: { target: ReportTarget; id: string; onDone: () => void; onCancel: () => void }) {
  const t = useT();
  const titleId = useId();
  const [reasons, setReasons] = useState<string[]>([]);
  const [remark, setRemark] = useState("");
  const [error, setError] = useState<unknown>(null);
  const [sending, setSending] = useState(false);
  const send = async () => {
    setSending(true);
    setError(null);
    try {
      await report(target, id, reasons, remark.trim() ? remark : null);
      onDone();
    } catch (failure) {
      setError(failure);
    } finally {
      setSending(false);
    }
  };
  return (
    <Dialog
      labelledBy={titleId}
      onClose={onCancel}
      onSubmit={() => void send()}
      actions={
        <>
          <button type="button" onClick={onCancel}>
            {t("common.cancel")}
          </button>
          <button type="submit" className="primary" disabled={sending || reasons.length === 0}>
            {t("feed.report.send")}
          </button>
        </>
      }
    >
      <h2 id={titleId}>{t(`feed.report.title.${target}` as MessageKey)}</h2>
      <fieldset className="choices">
        <legend className="field-label">{t("feed.report.reasons")}</legend>
        {REPORT_REASONS.map((reason) => (
          <label key={reason} className="toggle">
            <input
              type="checkbox"
              checked={reasons.includes(reason)}
              onChange={() => setReasons((current) => (current.includes(reason) ? current.filter((r) => r !== reason) : [...current, reason]))}
            />
            <span>{t(`feed.report.reason.${reason}` as MessageKey)}</span>
          </label>
        ))}
      </fieldset>
      <Field label={t("feed.report.remark")}>
        <textarea value={remark} onChange={(event) => setRemark(event.target.value)} rows={3} />
      </Field>
      <ErrorNotice error={error} fallback="feed.failed" />
    </Dialog>
  );
}
