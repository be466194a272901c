// Whether the launcher ended because its setting asked it to close once the game is over
// (`after_launch_behavior` "close"): it ends its process when the game exits, and a tab left open
// then loses it. The page knows the setting and that a game ran when the launcher went away; it
// says so instead of its screens, which the launcher can no longer answer, until it is back.
import { useSyncExternalStore } from "react";
import { onConnection } from "../bridge/client";

let closeSetting = false;
let gameOn = false;
// A game's process started since this launcher answered: the launcher ends when it exits, and may
// still answer the page's last reads first, which then say that no game is on.
let gameStarted = false;
let closed = false;
const listeners = new Set<() => void>();

function setClosed(next: boolean) {
  if (next === closed) return;
  closed = next;
  for (const listener of listeners) listener();
}

onConnection((state) => {
  if (state === "connected") {
    gameStarted = false;
    setClosed(false);
  } else if (state === "disconnected" && closeSetting && (gameOn || gameStarted)) setClosed(true);
});

/** What the launcher's end after the game depends on: the setting says close (`closing`), and
 * whether a game is being prepared or runs (`on`). */
export function expectCloseAfterGame(closing: boolean, on: boolean) {
  closeSetting = closing;
  gameOn = on;
}

/** A game's process has started ("Running"). */
export function noteGameStarted() {
  gameStarted = true;
}

function subscribe(listener: () => void) {
  listeners.add(listener);
  return () => void listeners.delete(listener);
}

/** Whether the launcher went away as its setting asked, after the game it ran. */
export function useClosedAfterGame(): boolean {
  return useSyncExternalStore(subscribe, () => closed);
}
