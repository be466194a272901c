// A modal dialog: focus moves in when it opens, Tab and Shift+Tab stay inside it, Escape
// closes it, and the focus goes back where it was when it closes. Its content scrolls while its
// actions stay in a footer below it, in view however long the content grows.
import { useEffect, useRef, type FormEvent, type ReactNode } from "react";

const FOCUSABLE = 'a[href], button:not([disabled]), input:not([disabled]), select:not([disabled]), textarea:not([disabled]), summary, [tabindex]:not([tabindex="-1"])';

function focusables(root: HTMLElement): HTMLElement[] {
  return [...root.querySelectorAll<HTMLElement>(FOCUSABLE)].filter((element) => element.offsetParent !== null || element === document.activeElement);
}

export function Dialog({
  labelledBy,
  describedBy,
  role = "dialog",
  onClose,
  onSubmit,
  className = "dialog",
  actions,
  children,
}: {
  labelledBy: string;
  describedBy?: string;
  role?: "dialog" | "alertdialog";
  /** Escape's answer; without it Escape does nothing. */
  onClose?: () => void;
  /** Makes the dialog a form whose submit runs this. */
  onSubmit?: () => void;
  className?: string;
  /** The dialog's buttons, in its footer. */
  actions: ReactNode;
  children: ReactNode;
}) {
  const box = useRef<HTMLElement | null>(null);
  useEffect(() => {
    const before = document.activeElement as HTMLElement | null;
    const root = box.current;
    // A control that asked for the focus (autoFocus) keeps it; otherwise the first one gets it.
    if (root && !root.contains(document.activeElement)) (focusables(root)[0] ?? root).focus();
    return () => {
      if (before && document.contains(before)) before.focus();
    };
  }, []);
  const onKeyDown = (event: React.KeyboardEvent) => {
    if (event.key === "Escape" && onClose) {
      event.stopPropagation();
      onClose();
      return;
    }
    if (event.key !== "Tab" || !box.current) return;
    const items = focusables(box.current);
    if (!items.length) return;
    const first = items[0];
    const last = items[items.length - 1];
    if (event.shiftKey && (document.activeElement === first || !box.current.contains(document.activeElement))) {
      event.preventDefault();
      last.focus();
    } else if (!event.shiftKey && document.activeElement === last) {
      event.preventDefault();
      first.focus();
    }
  };
  const common = {
    className,
    role,
    "aria-modal": true,
    "aria-labelledby": labelledBy,
    "aria-describedby": describedBy,
    tabIndex: -1,
  } as const;
  const content = (
    <>
      <div className="dialog-body">{children}</div>
      <div className="dialog-buttons">{actions}</div>
    </>
  );
  return (
    <div className="dialog-backdrop" onKeyDown={onKeyDown}>
      {onSubmit ? (
        <form
          {...common}
          ref={(element) => void (box.current = element)}
          onSubmit={(event: FormEvent) => {
            event.preventDefault();
            onSubmit();
          }}
        >
          {content}
        </form>
      ) : (
        <div {...common} ref={(element) => void (box.current = element)}>
          {content}
        </div>
      )}
    </div>
  );
}
