// Routing on the fragment of the page's address, so route paths never reach the file lookup.
// A form with unsaved edits holds the route: leaving it asks first (useLeaveQuestion), or, while
// its save is on its way, waits for the save.
import { useEffect, useLayoutEffect, useRef, useState, useSyncExternalStore } from "react";

function currentPath() {
  const hash = window.location.hash.replace(/^#/, "");
  return hash.startsWith("/") ? hash : "/" + hash;
}

let shown = currentPath();
let pending: string | null = null;
const holders = new Set<symbol>();
/** The holds whose save is on its way: once it lands they go, and a route waiting goes on. */
const saving = new Set<symbol>();
const listeners = new Set<() => void>();

function notify() {
  for (const listener of listeners) listener();
}

window.addEventListener("hashchange", () => {
  const next = currentPath();
  if (next === shown) return;
  if (holders.size > 0) {
    // The address goes back to the shown screen until the question is answered.
    pending = next;
    history.replaceState(null, "", "#" + shown);
  } else {
    shown = next;
  }
  notify();
});

// Closing or reloading the page with unsaved edits asks the browser's own question.
window.addEventListener("beforeunload", (event) => {
  if (holders.size > 0) event.preventDefault();
});

function subscribe(listener: () => void) {
  listeners.add(listener);
  return () => void listeners.delete(listener);
}

export function useRoute(): string {
  return useSyncExternalStore(subscribe, () => shown);
}

export function navigate(path: string) {
  window.location.hash = path;
}

/** Lets go of one hold. A question still waiting when the last hold goes (the form was saved
 * after the player asked to leave) is moot: nothing would be lost, so the route goes on. */
function release(token: symbol) {
  holders.delete(token);
  if (holders.size > 0 || pending === null) return;
  shown = pending;
  pending = null;
  history.replaceState(null, "", "#" + shown);
  notify();
}

/** Holds the route while `unsaved` is true: leaving the screen then asks first, unless the
 * form's save is on its way (`saved`), when the route waits for it instead. */
export function useUnsavedChanges(unsaved: boolean, saved = false) {
  const [token] = useState(() => Symbol("unsaved"));
  // Held and let go in the commit that shows it: the hold is never a render behind the screen.
  useLayoutEffect(() => {
    if (!unsaved) return;
    holders.add(token);
    return () => release(token);
  }, [token, unsaved]);
  useLayoutEffect(() => {
    if (!unsaved || !saved) return;
    saving.add(token);
    notify();
    return () => {
      saving.delete(token);
      notify();
    };
  }, [token, unsaved, saved]);
}

/** The route waiting for an answer, whether a save it waits for is on its way (then nothing
 * would be lost, and the route goes on once it lands), and the two answers. */
export function useLeaveQuestion(): { pending: string | null; saving: boolean; leave: () => void; stay: () => void } {
  const waiting = useSyncExternalStore(subscribe, () => pending);
  const onItsWay = useSyncExternalStore(subscribe, () => saving.size > 0);
  return {
    pending: waiting,
    saving: onItsWay,
    leave: () => {
      if (pending === null) return;
      holders.clear();
      saving.clear();
      shown = pending;
      pending = null;
      history.replaceState(null, "", "#" + shown);
      notify();
    },
    stay: () => {
      pending = null;
      notify();
    },
  };
}

// The screen a "sign in first" link was followed from: the product sign-in goes back to it, and
// what the player had typed there (its drafts, by name) is there again.
let signInReturn: string | null = null;
const liveDrafts = new Map<string, () => string>();
let keptDrafts = new Map<string, string>();

/** Remembers the shown screen as the one to come back to after the product sign-in, with the
 * drafts of its forms. */
export function rememberSignInReturn() {
  signInReturn = shown;
  keptDrafts = new Map([...liveDrafts].map(([name, read]) => [name, read()]));
}

/** A text a form keeps through the detour to the product sign-in: when the sign-in brings the
 * player back to its screen, it starts from what was typed before. */
export function useSignInDraft(name: string): [string, (text: string) => void] {
  const [text, setText] = useState(() => keptDrafts.get(name) ?? "");
  const latest = useRef(text);
  latest.current = text;
  useEffect(() => {
    liveDrafts.set(name, () => latest.current);
    return () => void liveDrafts.delete(name);
  }, [name]);
  return [text, setText];
}

/** The screen to come back to after the product sign-in; null when none. */
export function signInReturnRoute(): string | null {
  return signInReturn;
}

/** Forgets that screen and its drafts: the accounts screen it led to has gone (a screen shown
 * in its place has read them already). */
export function forgetSignInReturn() {
  signInReturn = null;
  keptDrafts = new Map();
}

/** Matches a route pattern with `:name` parts against a path; answers the parts or null. */
export function match(pattern: string, path: string): Record<string, string> | null {
  const want = pattern.split("/").filter(Boolean);
  const have = path.split("/").filter(Boolean);
  if (want.length !== have.length) return null;
  const params: Record<string, string> = {};
  for (let i = 0; i < want.length; i++) {
    if (want[i].startsWith(":")) params[want[i].slice(1)] = decodeURIComponent(have[i]);
    else if (want[i] !== have[i]) return null;
  }
  return params;
}
