import { useT } from "../../i18n/i18n";
import { ErrorText, Notice } from "../../components/Field";

/** The outcome of a save: a failure, or `text` null for "saved" in the language now shown. */
export type SaveStatus = { kind: "error"; error: unknown } | { kind: "info"; text: null };

/** `onCancel`, where given, is a Cancel beside Save that drops the unsaved edits. */
export function SaveBar({ status, clear, onCancel }: { status: SaveStatus | null; clear: () => void; onCancel?: () => void }) {
  const t = useT();
  return (
    <>
      {status && (
        <Notice kind={status.kind} onClose={clear} closeLabel={t("common.close")}>
          {status.kind === "error" ? <ErrorText error={status.error} fallback="errors.saveFailed" /> : t("common.saved")}
        </Notice>
      )}
      <div className="row">
        <button type="submit" className="primary">
          {t("common.save")}
        </button>
        {onCancel && (
          <button type="button" onClick={onCancel}>
            {t("common.cancel")}
          </button>
        )}
      </div>
    </>
  );
}
