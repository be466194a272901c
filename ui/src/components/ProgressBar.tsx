// An install's progress: the phase, how much of how much (bytes while downloading, files
// otherwise), the speed and the time left while downloading, and the file being worked on by
// its name rather than its address. A phase without a known total shows no amounts.
import { useEffect, useRef, useState } from "react";
import { useI18n } from "../i18n/i18n";
import type { MessageKey } from "../i18n/locales/ru-RU";
import type { Progress } from "../state/types";
import { formatBytes } from "../format";

const PHASE_KEYS: Record<string, MessageKey> = {
  verifying: "play.phase.verifying",
  downloading: "play.phase.downloading",
  unpacking: "play.phase.unpacking",
  installing: "play.phase.installing",
  downloading_pack: "play.phase.downloadingPack",
  installing_mods: "play.phase.installingMods",
  dependencies: "play.phase.dependencies",
  checking_updates: "play.phase.checkingUpdates",
  reading: "play.phase.reading",
  extracting: "play.phase.extracting",
  copying: "play.phase.copying",
};

/** The last part of an address or a path, without its query, decoded; an asset's content hash
 * names nothing a player knows. */
export function itemName(item: string | null, asset: string): string | null {
  if (!item) return null;
  const path = item.replace(/[?#].*$/, "");
  const last = path.split(/[\\/]/).filter(Boolean).pop() ?? path;
  let name = last;
  try {
    name = decodeURIComponent(last);
  } catch {
    // a name that is not percent-encoded text stays as it is
  }
  return /^[0-9a-f]{40}$/i.test(name) ? asset : name;
}

const WINDOW_MS = 3000;

/** Bytes per second over the last few seconds of one phase; null until it can be told. */
function useSpeed(progress: Progress): number | null {
  const samples = useRef<{ at: number; value: number; phase: string }[]>([]);
  const [speed, setSpeed] = useState<number | null>(null);
  useEffect(() => {
    const now = performance.now();
    let kept = samples.current.filter((s) => s.phase === progress.phase && now - s.at <= WINDOW_MS && s.value <= progress.current_value);
    kept = [...kept, { at: now, value: progress.current_value, phase: progress.phase }];
    samples.current = kept;
    const first = kept[0];
    const elapsed = (now - first.at) / 1000;
    setSpeed(elapsed >= 0.5 ? (progress.current_value - first.value) / elapsed : null);
  }, [progress.current_value, progress.phase]);
  return speed;
}

function formatSeconds(seconds: number, language: string): string {
  const whole = Math.max(1, Math.round(seconds));
  if (whole < 60) return whole.toLocaleString(language, { style: "unit", unit: "second", unitDisplay: "short" });
  const minutes = Math.round(whole / 60);
  return minutes.toLocaleString(language, { style: "unit", unit: "minute", unitDisplay: "short" });
}

export function ProgressBar({ progress }: { progress: Progress }) {
  const { t, language } = useI18n();
  const phase = PHASE_KEYS[progress.phase] ? t(PHASE_KEYS[progress.phase]) : t("play.phase.working");
  const known = progress.max_value > 0;
  const bytes = progress.phase === "downloading";
  const speed = useSpeed(progress);
  const percent = known ? Math.min(100, Math.round((progress.current_value / progress.max_value) * 100)) : 0;
  const parts: string[] = [];
  if (known) {
    parts.push(
      bytes
        ? t("play.amount", { done: formatBytes(progress.current_value, language), total: formatBytes(progress.max_value, language) })
        : t("play.files", { done: progress.current_value.toLocaleString(language), total: progress.max_value.toLocaleString(language) }),
    );
  }
  if (bytes && speed !== null && speed > 0) {
    parts.push(t("play.speed", { speed: formatBytes(speed, language) }));
    if (known) parts.push(t("play.left", { time: formatSeconds((progress.max_value - progress.current_value) / speed, language) }));
  }
  const item = itemName(progress.current_item, t("play.item.asset"));
  return (
    <div className="progress" data-testid="install-progress">
      <div className="progress-label">
        <span className="progress-phase">{phase}</span>
        <span className="progress-amounts" data-testid="progress-amounts">
          {parts.join(" · ")}
        </span>
      </div>
      <div
        className="progress-track"
        role="progressbar"
        aria-label={phase}
        aria-valuemin={0}
        aria-valuemax={100}
        aria-valuenow={known ? percent : undefined}
        aria-valuetext={parts.join(", ") || phase}
      >
        <div className={known ? "progress-fill" : "progress-fill unknown"} style={{ width: `${known ? percent : 100}%` }} />
      </div>
      {item && (
        <span className="muted progress-item" data-testid="progress-item" title={item}>
          {item}
        </span>
      )}
    </div>
  );
}
