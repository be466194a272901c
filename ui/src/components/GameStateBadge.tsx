// An installation's launch state in the page's language. A game that has loaded has no state
// of its own any more (the launcher says Idle) but still runs.
import { useT } from "../i18n/i18n";
import type { MessageKey } from "../i18n/locales/ru-RU";

const STATE_KEYS: Record<string, MessageKey> = {
  downloading: "play.state.downloading",
  processing: "play.state.processing",
  running: "play.state.running",
};

/** The label of a state name as the launcher sends it ("Downloading", ...); undefined: running. */
export function useStateLabel(): (state: string | undefined) => string {
  const t = useT();
  return (state) => (state === undefined ? t("play.state.running") : STATE_KEYS[state.toLowerCase()] ? t(STATE_KEYS[state.toLowerCase()]) : t("play.state.other"));
}

export function GameStateBadge({ state }: { state: string | undefined }) {
  const label = useStateLabel();
  return (
    <span className="badge" data-testid="game-state" data-state={state ?? "running"}>
      {label(state)}
    </span>
  );
}
