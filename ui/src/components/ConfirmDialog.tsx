// A modal question before a step that loses something: the safe answer has the focus.
import { useId, type ReactNode } from "react";
import { useT } from "../i18n/i18n";
import { Dialog } from "./Dialog";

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
  const titleId = useId();
  const textId = useId();
  return (
    <Dialog
      role="alertdialog"
      labelledBy={titleId}
      describedBy={textId}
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
    >
      <h2 id={titleId}>{title}</h2>
      <div id={textId} className="dialog-text">
        {text}
      </div>
    </Dialog>
  );
}
