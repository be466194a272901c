// A modal dialog: focus moves in when it opens, Tab and Shift+Tab stay inside it, Escape
// closes it, and the focus goes back to what opened it when it closes (or to what the dialog
// made, `returnTo`). Its content scrolls while its actions stay in a footer below it, in view
// however long the content grows.
import { useEffect, useRef, useState, type FormEvent, type ReactNode } from "react";

const FOCUSABLE = 'a[href], button:not([disabled]), input:not([disabled]), select:not([disabled]), textarea:not([disabled]), summary, [tabindex]:not([tabindex="-1"])';

function focusables(root: HTMLElement): HTMLElement[] {
  return [...root.querySelectorAll<HTMLElement>(FOCUSABLE)].filter((element) => element.offsetParent !== null || element === document.activeElement);
}

/** How long a closed dialog waits for the element `returnTo` names to be drawn. */
const RETURN_WAIT_MS = 2000;

/** Focuses what `selector` names, now or once it is drawn, unless the focus went elsewhere
 * meanwhile; `fallback` holds the focus until then. */
function giveFocusBack(selector: string | null, fallback: HTMLElement | null) {
  const wanted = () => (selector ? document.querySelector<HTMLElement>(selector) : null);
  const now = wanted();
  if (now) return now.focus();
  if (fallback && document.contains(fallback)) fallback.focus();
  if (!selector) return;
  const observer = new MutationObserver(() => {
    const found = wanted();
    if (!found) return;
    stop();
    const active = document.activeElement;
    if (active === null || active === document.body || active === fallback) found.focus();
  });
  const timer = window.setTimeout(() => stop(), RETURN_WAIT_MS);
  const stop = () => {
    observer.disconnect();
    window.clearTimeout(timer);
  };
  observer.observe(document.body, { childList: true, subtree: true });
}

export function Dialog({
  labelledBy,
  describedBy,
  role = "dialog",
  onClose,
  onSubmit,
  returnTo,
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
  /** Asked when the dialog closes: a selector of what takes the focus then (what the dialog
   * made); without it, or while it names nothing, the element that opened the dialog does. */
  returnTo?: () => string | null;
  className?: string;
  /** The dialog's buttons, in its footer. */
  actions: ReactNode;
  children: ReactNode;
}) {
  const box = useRef<HTMLElement | null>(null);
  // Taken while the dialog is first drawn: by the time its effects run, a field's autoFocus has
  // already moved the focus inside.
  const [opener] = useState(() => document.activeElement as HTMLElement | null);
  const returnSelector = useRef(returnTo);
  returnSelector.current = returnTo;
  useEffect(() => {
    const root = box.current;
    // A control that asked for the focus (autoFocus) keeps it; otherwise the first one gets it.
    if (root && !root.contains(document.activeElement)) (focusables(root)[0] ?? root).focus();
    return () => giveFocusBack(returnSelector.current?.() ?? null, opener);
  }, [opener]);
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
  // A form may not take the dialog's role, so a form dialog is a form inside the dialog.
  return (
    <div className="dialog-backdrop" onKeyDown={onKeyDown}>
      <div {...common} ref={(element) => void (box.current = element)}>
        {onSubmit ? (
          <form
            className="dialog-form"
            onSubmit={(event: FormEvent) => {
              event.preventDefault();
              onSubmit();
            }}
          >
            {content}
          </form>
        ) : (
          content
        )}
      </div>
    </div>
  );
}
