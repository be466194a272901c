// A modal that asks or tells one thing: a heading, its text, and the buttons that answer it.
import { useId, type ReactNode } from "react";
import { Dialog } from "./Dialog";

export function AlertDialog({
  title,
  text,
  actions,
  onClose,
}: {
  title: string;
  text: ReactNode;
  actions: ReactNode;
  onClose: () => void;
}) {
  const titleId = useId();
  const textId = useId();
  return (
    <Dialog role="alertdialog" labelledBy={titleId} describedBy={textId} onClose={onClose} actions={actions}>
      <h2 id={titleId}>{title}</h2>
      <div id={textId} className="dialog-text">
        {text}
      </div>
    </Dialog>
  );
}
