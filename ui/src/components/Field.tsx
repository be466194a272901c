import { useId, type ReactNode } from "react";
import { useT } from "../i18n/i18n";
import type { MessageKey } from "../i18n/locales/ru-RU";
import { describeError, needsProductSignIn } from "../errors";
import { rememberSignInReturn } from "../router";

export function Field({ label, hint, children }: { label: string; hint?: ReactNode; children: ReactNode }) {
  return (
    <label className="field">
      <span className="field-label">{label}</span>
      {children}
      {hint && <span className="field-hint">{hint}</span>}
    </label>
  );
}

export function Toggle({ label, checked, onChange, hint }: { label: string; checked: boolean; onChange: (checked: boolean) => void; hint?: string }) {
  const hintId = useId();
  return (
    <div className="toggle-field">
      <label className="toggle">
        <input type="checkbox" role="switch" checked={checked} aria-describedby={hint ? hintId : undefined} onChange={(e) => onChange(e.target.checked)} />
        <span>{label}</span>
      </label>
      {hint && (
        <span id={hintId} className="field-hint">
          {hint}
        </span>
      )}
    </div>
  );
}

export function Notice({ kind, children, onClose, closeLabel }: { kind: "error" | "info" | "warning"; children: ReactNode; onClose?: () => void; closeLabel?: string }) {
  return (
    <div className={`notice notice-${kind}`} role={kind === "info" ? "status" : "alert"}>
      <div className="notice-text">{children}</div>
      {onClose && (
        <button type="button" className="ghost" onClick={onClose} aria-label={closeLabel}>
          ✕
        </button>
      )}
    </div>
  );
}

/** The backend's own words behind a sentence, folded away until asked for. */
export function ErrorDetail({ detail }: { detail: string | null }) {
  const t = useT();
  if (!detail) return null;
  return (
    <details className="error-detail">
      <summary>{t("errors.details")}</summary>
      <pre>{detail}</pre>
    </details>
  );
}

/** A failure as a sentence in the page's language, with the backend's words folded below. */
export function ErrorText({ error, fallback }: { error: unknown; fallback?: MessageKey }) {
  const t = useT();
  const described = describeError(error, t, fallback);
  return (
    <>
      <span className="error-sentence">{described.text}</span>
      {needsProductSignIn(error) && (
        <>
          {" "}
          <a className="link" href="#/accounts" onClick={rememberSignInReturn}>
            {t("accounts.fernwickGoSignIn")}
          </a>
        </>
      )}
      <ErrorDetail detail={described.detail} />
    </>
  );
}

/** An action's outcome as shown to the user: a translated text, or a failure (after `lead`, what
 * did not happen, when the failure's own sentence would not say it). */
export type Status = { kind: "info" | "warning"; text: string } | { kind: "error"; error: unknown; fallback?: MessageKey; lead?: string };

/** An outcome, closable when `onClose` is given; nothing when there is none. */
export function StatusNotice({ status, onClose }: { status: Status | null; onClose?: () => void }) {
  const t = useT();
  if (!status) return null;
  return (
    <Notice kind={status.kind} onClose={onClose} closeLabel={t("common.close")}>
      {status.kind === "error" ? (
        <>
          {status.lead && <span className="error-lead">{status.lead} </span>}
          <ErrorText error={status.error} fallback={status.fallback} />
        </>
      ) : (
        status.text
      )}
    </Notice>
  );
}

/** A failure, closable when `onClose` is given; nothing when there is none. */
export function ErrorNotice({ error, fallback, onClose }: { error: unknown; fallback?: MessageKey; onClose?: () => void }) {
  if (error === null || error === undefined) return null;
  return <StatusNotice status={{ kind: "error", error, fallback }} onClose={onClose} />;
}
