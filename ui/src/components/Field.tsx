import { useT } from "../i18n/i18n";
import type { ReactNode } from "react";

export function Field({ label, hint, children }: { label: string; hint?: string; children: ReactNode }) {
  return (
    <label className="field">
      <span className="field-label">{label}</span>
      {children}
      {hint && <span className="field-hint">{hint}</span>}
    </label>
  );
}

export function Toggle({ label, checked, onChange }: { label: string; checked: boolean; onChange: (checked: boolean) => void }) {
  return (
    <label className="toggle">
      <input type="checkbox" role="switch" checked={checked} onChange={(e) => onChange(e.target.checked)} />
      <span>{label}</span>
    </label>
  );
}

export function Notice({ kind, children, onClose, closeLabel }: { kind: "error" | "info"; children: ReactNode; onClose?: () => void; closeLabel?: string }) {
  return (
    <div className={`notice notice-${kind}`} role={kind === "error" ? "alert" : "status"}>
      <div className="notice-text">{children}</div>
      {onClose && (
        <button type="button" className="ghost" onClick={onClose} aria-label={closeLabel}>
          ✕
        </button>
      )}
    </div>
  );
}

/** An action's outcome as shown to the user. */
export type Status = { kind: "error" | "info"; text: string };

/** A closable outcome text; nothing when there is none. */
export function StatusNotice({ status, onClose }: { status: Status | null; onClose: () => void }) {
  const t = useT();
  if (!status) return null;
  return (
    <Notice kind={status.kind} onClose={onClose} closeLabel={t("common.close")}>
      {status.text}
    </Notice>
  );
}

/** A closable error text; nothing when there is none. */
export function ErrorNotice({ text, onClose }: { text: string | null; onClose: () => void }) {
  return <StatusNotice status={text ? { kind: "error", text } : null} onClose={onClose} />;
}
