// Whether the launcher ended because its setting asked it to close once the game is over
// (`after_launch_behavior` "close"): it ends its process when the game exits, and a tab left open
// then loses it. The page knows the setting and that a game ran when the launcher went away; it
// says so instead of its screens, which the launcher can no longer answer, until it is back.
import { useSyncExternalStore } from "react";
import { onConnection } from "../bridge/client";

let closeExpected = false;
let closed = false;
const listeners = new Set<() => void>();

function setClosed(next: boolean) {
  if (next === closed) return;
  closed = next;
  for (const listener of listeners) listener();
}

onConnection((state) => {
  if (state === "connected") setClosed(false);
  else if (state === "disconnected" && closeExpected) setClosed(true);
});

/** Whether the launcher would end now on its own: the setting says close and a game runs. */
export function expectCloseAfterGame(expected: boolean) {
  closeExpected = expected;
}

function subscribe(listener: () => void) {
  listeners.add(listener);
  return () => void listeners.delete(listener);
}

/** Whether the launcher went away as its setting asked, after the game it ran. */
export function useClosedAfterGame(): boolean {
  return useSyncExternalStore(subscribe, () => closed);
}
