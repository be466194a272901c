// A modal question before a step that loses something: the safe answer has the focus.
import type { ReactNode } from "react";
import { useT } from "../i18n/i18n";
import { AlertDialog } from "./AlertDialog";

export function ConfirmDialog({
  title,
  text,
  confirmLabel,
  onConfirm,
  onCancel,
  danger = true,
}: {
  title: string;
  text: ReactNode;
  confirmLabel: string;
  onConfirm: () => void;
  onCancel: () => void;
  /** The confirmed step loses something (the default); false for a plain choice. */
  danger?: boolean;
}) {
  const t = useT();
  return (
    <AlertDialog
      title={title}
      text={text}
      onClose={onCancel}
      actions={
        <>
          <button type="button" autoFocus onClick={onCancel}>
            {t("common.cancel")}
          </button>
          <button type="button" className={danger ? "danger" : "primary"} onClick={onConfirm}>
            {confirmLabel}
          </button>
        </>
      }
    />
  );
}
