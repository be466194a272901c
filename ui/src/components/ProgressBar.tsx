import { useT } from "../i18n/i18n";
import type { Progress } from "../state/types";

export function ProgressBar({ progress }: { progress: Progress }) {
  const t = useT();
  const percent = progress.max_value > 0 ? Math.min(100, Math.round((progress.current_value / progress.max_value) * 100)) : 0;
  return (
    <div className="progress" data-testid="install-progress">
      <div className="progress-label">
        <span>{t("play.progress", { phase: progress.phase, percent })}</span>
        {progress.current_item && <span className="muted">{progress.current_item}</span>}
      </div>
      <div className="progress-track" role="progressbar" aria-valuemin={0} aria-valuemax={100} aria-valuenow={percent}>
        <div className="progress-fill" style={{ width: `${percent}%` }} />
      </div>
    </div>
  );
}
