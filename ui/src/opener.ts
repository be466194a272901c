import { shellAnswer, shellCall, shellHas } from "./bridge/client";

/** Whether a text is an absolute http or https address: the only ones the page opens or links to. */
export function isWebAddress(text: string | null | undefined): text is string {
  if (!text) return false;
  try {
    const url = new URL(text);
    return url.protocol === "http:" || url.protocol === "https:";
  } catch {
    return false;
  }
}

/** Opens an http or https address in the system's browser through the shell; a page that is itself
 * in a browser (a shell without the operation) opens it in a new tab. Any other address (a
 * "javascript:", "file:" or "data:" one from outside) is never opened. */
export async function openInBrowser(url: string): Promise<void> {
  if (!isWebAddress(url)) return;
  // The window's new tab would go to the same opener: a failure there is not tried twice.
  if (shellHas("shell|open")) {
    await shellAnswer("shell|open", { path: url });
    return;
  }
  window.open(url, "_blank", "noopener,noreferrer");
}

/** How opening an address from the page went: in a new tab of the browser the page is in, handed
 * to the system's browser by the launcher's window, refused by the browser (a blocked tab), or
 * failed with the shell's reason. */
export type Opened = { kind: "tab" } | { kind: "system" } | { kind: "blocked" } | { kind: "failed"; error: unknown };

/** Opens an http or https address from the page's own context and says how it went: the window's
 * shell hands it to the system's browser and answers whether that browser took it; a page in a
 * browser opens a new tab, which the browser may refuse. */
export async function openAddress(url: string): Promise<Opened> {
  if (!isWebAddress(url)) return { kind: "failed", error: new Error(url) };
  if (shellHas("shell|open")) {
    try {
      await shellCall("shell|open", { path: url });
      return { kind: "system" };
    } catch (error) {
      return { kind: "failed", error };
    }
  }
  // Without "noopener", whose window.open answers null either way, a refused tab is told apart.
  const tab = window.open(url, "_blank");
  if (!tab) return { kind: "blocked" };
  try {
    tab.opener = null;
  } catch {
    // A browser that does not let go of the opener still opened the page.
  }
  return { kind: "tab" };
}
