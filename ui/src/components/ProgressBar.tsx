import { useT } from "../i18n/i18n";
import type { MessageKey } from "../i18n/locales/ru-RU";
import type { Progress } from "../state/types";

const PHASE_KEYS: Record<string, MessageKey> = {
  verifying: "play.phase.verifying",
  downloading: "play.phase.downloading",
  unpacking: "play.phase.unpacking",
  installing: "play.phase.installing",
};

/** An install's progress; a phase without a known total (`max_value` 0) shows no percentage. */
export function ProgressBar({ progress }: { progress: Progress }) {
  const t = useT();
  const phase = PHASE_KEYS[progress.phase] ? t(PHASE_KEYS[progress.phase]) : progress.phase;
  const known = progress.max_value > 0;
  const percent = known ? Math.min(100, Math.round((progress.current_value / progress.max_value) * 100)) : 0;
  return (
    <div className="progress" data-testid="install-progress">
      <div className="progress-label">
        <span>{known ? t("play.progress", { phase, percent }) : phase}</span>
        {progress.current_item && <span className="muted">{progress.current_item}</span>}
      </div>
      <div
        className="progress-track"
        role="progressbar"
        aria-label={phase}
        aria-valuemin={0}
        aria-valuemax={100}
        aria-valuenow={known ? percent : undefined}
      >
        <div className={known ? "progress-fill" : "progress-fill unknown"} style={{ width: `${known ? percent : 100}%` }} />
      </div>
    </div>
  );
}
