// A link to an outside page, opened in the system's browser through the shell. Only http and
// https addresses are links; anything else (a "javascript:" or "data:" address from a source)
// is shown as plain text.
import type { ReactNode } from "react";
import { isWebAddress, openInBrowser } from "../opener";

export function WebLink({ href, children, className = "link" }: { href: string | null | undefined; children: ReactNode; className?: string }) {
  if (!isWebAddress(href)) return <span>{children}</span>;
  return (
    <a
      className={className}
      href={href}
      rel="noopener noreferrer"
      onClick={(event) => {
        event.preventDefault();
        void openInBrowser(href);
      }}
    >
      {children}
    </a>
  );
}
