// Says when the page has lost the launcher: while it does not answer (the page keeps trying and
// comes back by itself), or when it answers but no longer knows this page, as after a restart,
// so the page must be opened again from the address the launcher printed.
import { useSyncExternalStore } from "react";
import { connectionState, onConnection } from "../bridge/client";
import { useT } from "../i18n/i18n";
import { useClosedAfterGame } from "../state/closedAfterGame";

export function ConnectionBanner() {
  const t = useT();
  const state = useSyncExternalStore(onConnection, connectionState);
  // A launcher that closed as its setting asks is not lost: the screen says so in its place.
  const closedAfterGame = useClosedAfterGame();
  if (state === "connected" || closedAfterGame) return null;
  return (
    <div className={`connection-banner ${state}`} role="alert" data-testid="connection" data-state={state}>
      <strong>{t(state === "session-gone" ? "connection.sessionGone" : "connection.lost")}</strong>{" "}
      <span>{t(state === "session-gone" ? "connection.sessionGoneHint" : "connection.lostHint")}</span>
    </div>
  );
}
